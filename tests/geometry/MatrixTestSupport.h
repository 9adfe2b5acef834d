#pragma once
// Values and helpers shared by the matrix, rotation, quaternion and
// transform tests.

#include "geometry/MatrixBlock.h"

#include <gtest/gtest.h>

#include <cstring>

namespace geometry_test {

// The float cosine of the float radians of 90 degrees (not 0) and the float
// sine of the float radians of 180 degrees (not 0).
constexpr double kCos90 = -4.371138828673793e-08;
constexpr double kSin180 = -8.742277657347586e-08;

inline bool BitEqual(const MatrixBlock& a, const MatrixBlock& b) {
  return std::memcmp(&a, &b, sizeof(MatrixBlock)) == 0;
}

// A block whose entries are all different: entry i holds i + 1.
inline MatrixBlock Counting() {
  MatrixBlock m;
  for (int i = 0; i < 16; ++i) m[i] = static_cast<float>(i + 1);
  return m;
}

inline void ExpectColumn(const MatrixBlock& m, int c, double r0, double r1, double r2,
                         double r3) {
  EXPECT_EQ(m(0, c), r0) << "column " << c;
  EXPECT_EQ(m(1, c), r1) << "column " << c;
  EXPECT_EQ(m(2, c), r2) << "column " << c;
  EXPECT_EQ(m(3, c), r3) << "column " << c;
}

}  // namespace geometry_test
