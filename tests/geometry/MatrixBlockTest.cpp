#include "geometry/MatrixBlock.h"

#include "MatrixTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

using namespace OpenGLModule;
using geometry_test::BitEqual;
using geometry_test::Counting;

namespace {

// The float stored at a byte offset of the block.
float AtByte(const MatrixBlock& m, int byte) {
  float f;
  std::memcpy(&f, reinterpret_cast<const unsigned char*>(&m) + byte, 4);
  return f;
}

MatrixBlock Filled(float value) {
  MatrixBlock m;
  for (int i = 0; i < 16; ++i) m[i] = value;
  return m;
}

MatrixBlock Identity() {
  MatrixBlock m;
  IdentityMatrix(m);
  return m;
}

MatrixBlock Translation(float x, float y, float z) {
  MatrixBlock m = Identity();
  m(0, 3) = x;
  m(1, 3) = y;
  m(2, 3) = z;
  return m;
}

void ExpectBlock(const MatrixBlock& m, const float (&rows)[4][4]) {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_EQ(m(r, c), rows[r][c]) << "row " << r << " col " << c;
}

}  // namespace

TEST(MatrixBlockLayout, ColumnMajorSixtyFourBytes) {
  MatrixBlock m;
  for (int i = 0; i < 16; ++i) EXPECT_EQ(m[i], 0.0f) << "a new block holds zeros";
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) m(r, c) = static_cast<float>(10 * r + c);
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_EQ(AtByte(m, 16 * c + 4 * r), 10 * r + c);
  EXPECT_EQ(m.data()[13], m(1, 3));
  MatrixBlock t = Translation(1, 2, 3);
  EXPECT_EQ(AtByte(t, 48), 1.0f);
  EXPECT_EQ(AtByte(t, 52), 2.0f);
  EXPECT_EQ(AtByte(t, 56), 3.0f);
  EXPECT_EQ(AtByte(t, 60), 1.0f);
}

TEST(MatrixHelpers, IdentityOverwritesEverything) {
  MatrixBlock m = Filled(9.0f);
  IdentityMatrix(m);
  for (int byte = 0; byte < 64; byte += 4) {
    const bool diagonal = byte == 0 || byte == 20 || byte == 40 || byte == 60;
    EXPECT_EQ(AtByte(m, byte), diagonal ? 1.0f : 0.0f) << byte;
  }
}

TEST(MatrixHelpers, CopyMatrixIsExact) {
  MatrixBlock src = Counting();
  src[5] = std::nextafter(1.0f, 2.0f);
  src[7] = -0.0f;
  MatrixBlock dst = Filled(3.0f);
  CopyMatrix(src, dst);
  EXPECT_TRUE(BitEqual(src, dst));
  CopyMatrix(dst, dst);
  EXPECT_TRUE(BitEqual(src, dst));
}

TEST(MatrixHelpers, CopyMatrix3x3KeepsRowAndColumnThree) {
  const MatrixBlock src = Counting();
  MatrixBlock dst = Filled(-1.0f);
  CopyMatrix3x3(src, dst);
  for (int byte : {0, 4, 8, 16, 20, 24, 32, 36, 40}) EXPECT_EQ(AtByte(dst, byte), AtByte(src, byte));
  for (int byte : {12, 28, 44, 48, 52, 56, 60}) EXPECT_EQ(AtByte(dst, byte), -1.0f) << byte;
}

TEST(MatrixHelpers, MultMatrixProducts) {
  MatrixBlock r;
  MultMatrix(Translation(5, 0, 0), Translation(-5, 0, 0), r);
  EXPECT_TRUE(BitEqual(r, Identity()));

  // A quarter turn about z after a translation by (1, 2, 3).
  MatrixBlock rot = Identity();
  rot(0, 0) = 0; rot(0, 1) = -1;
  rot(1, 0) = 1; rot(1, 1) = 0;
  MultMatrix(rot, Translation(1, 2, 3), r);
  ExpectBlock(r, {{0, -1, 0, -2}, {1, 0, 0, 1}, {0, 0, 1, 3}, {0, 0, 0, 1}});

  // result(r, k) = sum_j a(r, j) b(j, k), checked on a general pair.
  const MatrixBlock a = Counting();
  MatrixBlock b = Counting();
  for (int i = 0; i < 16; ++i) b[i] = static_cast<float>(16 - i);
  MultMatrix(a, b, r);
  for (int row = 0; row < 4; ++row)
    for (int k = 0; k < 4; ++k) {
      double sum = 0;
      for (int j = 0; j < 4; ++j) sum += a(row, j) * b(j, k);
      EXPECT_EQ(r(row, k), sum);
    }
}

TEST(MatrixHelpers, MultMatrixRoundsAfterEveryTerm) {
  // Row (1, 2^-24, 2^-24, 0) times column (1, 1, 1, 0): rounding after each
  // term keeps 1 (each 1 + 2^-24 is a tie to even); rounding once would
  // give 1 + 2^-23.
  const float tiny = std::ldexp(1.0f, -24);
  MatrixBlock a;
  a(0, 0) = 1; a(0, 1) = tiny; a(0, 2) = tiny;
  MatrixBlock b;
  b(0, 0) = 1; b(1, 0) = 1; b(2, 0) = 1;
  MatrixBlock r = Filled(5.0f);
  MultMatrix(a, b, r);
  EXPECT_EQ(r(0, 0), 1.0f);
  MultMatrix3x3(a, b, r);
  EXPECT_EQ(r(0, 0), 1.0f);
}

// The helpers compute the whole result before writing it, so a result block
// that is also an input still gets the right product.
TEST(MatrixHelpers, MultMatrixResultMayBeAnInput) {
  const MatrixBlock a0 = Counting();
  MatrixBlock b0;
  for (int i = 0; i < 16; ++i) b0[i] = static_cast<float>((i * 7) % 5 - 2);
  MatrixBlock expected;
  MultMatrix(a0, b0, expected);

  MatrixBlock a = a0;
  MultMatrix(a, b0, a);
  EXPECT_TRUE(BitEqual(a, expected));

  MatrixBlock b = b0;
  MultMatrix(a0, b, b);
  EXPECT_TRUE(BitEqual(b, expected));

  MatrixBlock square;
  MultMatrix(a0, a0, square);
  MatrixBlock s = a0;
  MultMatrix(s, s, s);
  EXPECT_TRUE(BitEqual(s, square));
}

TEST(MatrixHelpers, MultMatrix3x3KeepsResultRowAndColumnThree) {
  const MatrixBlock a = Counting();
  MatrixBlock b = Counting();
  b(0, 3) = 100;  // not read
  MatrixBlock r = Identity();
  r(0, 3) = 1; r(1, 3) = 2; r(2, 3) = 3; r(3, 3) = 7;
  r(3, 0) = 4; r(3, 1) = 5; r(3, 2) = 6;
  MultMatrix3x3(a, b, r);
  EXPECT_EQ(AtByte(r, 48), 1.0f);
  EXPECT_EQ(AtByte(r, 52), 2.0f);
  EXPECT_EQ(AtByte(r, 56), 3.0f);
  EXPECT_EQ(AtByte(r, 60), 7.0f);
  EXPECT_EQ(AtByte(r, 12), 4.0f);
  EXPECT_EQ(AtByte(r, 28), 5.0f);
  EXPECT_EQ(AtByte(r, 44), 6.0f);
  for (int row = 0; row < 3; ++row)
    for (int k = 0; k < 3; ++k) {
      double sum = 0;
      for (int j = 0; j < 3; ++j) sum += a(row, j) * b(j, k);
      EXPECT_EQ(r(row, k), sum);
    }

  // Also with the result as an input.
  MatrixBlock expected = a;
  MultMatrix3x3(a, b, expected);
  MatrixBlock alias = a;
  MultMatrix3x3(alias, b, alias);
  EXPECT_TRUE(BitEqual(alias, expected));
}

TEST(MatrixHelpers, MultMatrixVect) {
  struct Case { Vec4Block v; Vec4Block expected; };
  const MatrixBlock t = Translation(1, 2, 3);
  const Case cases[] = {
      {{0, 0, 0, 1}, {1, 2, 3, 1}},
      {{1, 0, 0, 0}, {1, 0, 0, 0}},
      {{1, 1, 1, 1}, {2, 3, 4, 1}},
      {{-1, 0, 2, 0}, {-1, 0, 2, 0}},
  };
  for (const auto& c : cases) {
    Vec4Block r{9, 9, 9, 9};
    MultMatrixVect(t, c.v, r);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(r[i], c.expected[i]) << i;
    // The result block may be the vector block itself.
    Vec4Block same = c.v;
    MultMatrixVect(t, same, same);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(same[i], c.expected[i]) << i;
  }

  // Each row is summed in double and rounded once.
  const float tiny = std::ldexp(1.0f, -24);
  MatrixBlock m;
  m(0, 0) = 1; m(0, 1) = tiny; m(0, 2) = tiny;
  Vec4Block r;
  MultMatrixVect(m, Vec4Block{1, 1, 1, 0}, r);
  EXPECT_EQ(r.x, 1.0f + std::ldexp(1.0f, -23));

  // A general matrix, with the vector block reused as the result.
  const MatrixBlock g = Counting();
  Vec4Block v{1, -2, 3, 0.5f};
  MultMatrixVect(g, v, v);
  // Row r of Counting() is (r + 1, r + 5, r + 9, r + 13).
  for (int row = 0; row < 4; ++row)
    EXPECT_EQ(v[row], (row + 1) * 1.0 + (row + 5) * -2.0 + (row + 9) * 3.0 + (row + 13) * 0.5);
}

TEST(MatrixHelpers, TransposeMatrix3x3) {
  MatrixBlock src = Counting();
  src(0, 3) = 1; src(1, 3) = 2; src(2, 3) = 3; src(3, 3) = 7;
  MatrixBlock dst = Filled(5.0f);
  TransposeMatrix3x3(src, dst);
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) EXPECT_EQ(dst(r, c), src(c, r));
  for (int byte : {12, 28, 44, 48, 52, 56}) EXPECT_EQ(AtByte(dst, byte), 0.0f) << byte;
  EXPECT_EQ(AtByte(dst, 60), 1.0f);

  MatrixBlock same = src;
  TransposeMatrix3x3(same, same);
  EXPECT_TRUE(BitEqual(same, dst));
}

TEST(MatrixHelpers, CompareMatrixByStr) {
  const MatrixBlock a = Counting();
  EXPECT_TRUE(CompareMatrixByStr(a, a));
  MatrixBlock copy;
  CopyMatrix(a, copy);
  EXPECT_TRUE(CompareMatrixByStr(a, copy));

  MatrixBlock off = a;
  off[9] += 1.0f;
  EXPECT_FALSE(CompareMatrixByStr(a, off));
  EXPECT_FALSE(CompareMatrixByStr(off, a));

  // A difference in the last bit of 1 does not show in seven digits.
  MatrixBlock lastBit = Identity();
  lastBit(1, 1) = std::nextafter(1.0f, 2.0f);
  EXPECT_TRUE(CompareMatrixByStr(Identity(), lastBit));
  // 0.1234567 and 0.1234568 differ in the seventh digit.
  MatrixBlock x = Identity(), y = Identity();
  x(2, 3) = 0.1234567f;
  y(2, 3) = 0.1234568f;
  EXPECT_FALSE(CompareMatrixByStr(x, y));
  // Zero and negative zero are both written "0".
  MatrixBlock z = Identity();
  z(0, 1) = -0.0f;
  EXPECT_TRUE(CompareMatrixByStr(Identity(), z));
}

// Infinities and NaN pass through unchecked and compare by their texts like
// any other entry: a NaN entry equals itself although NaN != NaN as numbers.
TEST(MatrixHelpers, NonFiniteEntriesCompareByText) {
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  MatrixBlock a = Identity();
  a(0, 3) = nan;
  a(1, 3) = inf;
  MatrixBlock copy;
  CopyMatrix(a, copy);
  EXPECT_TRUE(CompareMatrixByStr(a, copy));
  EXPECT_TRUE(CompareMatrixByStr(a, a));
  MatrixBlock negInf = a;
  negInf(1, 3) = -inf;
  EXPECT_FALSE(CompareMatrixByStr(a, negInf));
  MatrixBlock finite = a;
  finite(0, 3) = 0;
  EXPECT_FALSE(CompareMatrixByStr(a, finite));

  // The translation carries the NaN and the infinity into a point.
  Vec4Block r;
  MultMatrixVect(a, Vec4Block{0, 0, 0, 1}, r);
  EXPECT_TRUE(std::isnan(r.x));
  EXPECT_EQ(r.y, inf);
  EXPECT_EQ(r.z, 0.0f);
  EXPECT_EQ(r.w, 1.0f);
}
