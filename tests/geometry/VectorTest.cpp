/*
 * Tests Vector, which keeps three coordinates as floats but takes and returns doubles, and the
 * free functions Crossproduct, NormalizeVector and Normalize. Setters round to float, while
 * Length, IncY and IncZ work in double before the result is stored. The two normalisers differ.
 * NormalizeVector divides by the length rounded to float and silently yields NaN for a zero
 * vector. Normalize divides a CoordBlock by the double length and, on zero, reports a message and
 * leaves the block. FakeMessages collects whatever would be shown.
 */
#include "geometry/Vector.h"

#include "FakeMessages.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

using OpenGLModule::Crossproduct;
using OpenGLModule::Normalize;
using OpenGLModule::NormalizeVector;

namespace {

void ExpectXYZ(const Vector& v, double x, double y, double z) {
  EXPECT_EQ(v.X(), x);
  EXPECT_EQ(v.Y(), y);
  EXPECT_EQ(v.Z(), z);
}

}  // namespace

// The first twelve bytes of a CoordBlock read back as x, y, z in order, so its layout is a
// float[3]. data() and operator[] index the same floats.
TEST(CoordBlockLayout, ThreeFloatsInTwelveBytes) {
  CoordBlock b;
  b.x = 1.5f;
  b.y = -2.0f;
  b.z = 0.25f;
  unsigned char bytes[12];
  std::memcpy(bytes, &b, 12);
  float f[3];
  std::memcpy(f, bytes, 12);
  EXPECT_EQ(f[0], 1.5f);
  EXPECT_EQ(f[1], -2.0f);
  EXPECT_EQ(f[2], 0.25f);
  EXPECT_EQ(b.data()[2], 0.25f);
  EXPECT_EQ(b[1], -2.0f);
}

TEST(VectorConstruct, DefaultIsZeroWithZeroLength) {
  Vector v;
  ExpectXYZ(v, 0, 0, 0);
  EXPECT_EQ(v.Length(), 0.0);
}

// 0.1 is kept as 0.1f, which is 0.100000001490116... Setting X afterwards rounds in the same way.
TEST(VectorConstruct, ValuesAreRoundedToSingle) {
  Vector v(0.1, -1e-3, 3.0);
  ExpectXYZ(v, static_cast<double>(0.1f), static_cast<double>(-1e-3f), 3.0);
  Vector w;
  w.X(0.1);
  EXPECT_EQ(w.X(), 0.100000001490116119384765625);
  EXPECT_NE(w.X(), 0.1);
}

// The block constructor, the copy constructor, GetAsBlock and Copy each make an independent copy.
TEST(VectorConstruct, CopiesAreIndependent) {
  CoordBlock b{1.0f, 2.0f, 3.0f};
  Vector fromBlock(b);
  b.x = 99.0f;
  ExpectXYZ(fromBlock, 1, 2, 3);

  Vector source(4, 5, 6);
  Vector copy(source);
  source.X(-1);
  ExpectXYZ(copy, 4, 5, 6);

  CoordBlock out = copy.GetAsBlock();
  out.y = 77.0f;
  EXPECT_EQ(out.y, 77.0f);
  ExpectXYZ(copy, 4, 5, 6);

  Vector target;
  target.Copy(copy);
  copy.Z(0);
  ExpectXYZ(target, 4, 5, 6);
}

TEST(VectorAccess, SetAsBlockAndXYZ) {
  Vector v;
  v.SetAsBlock(CoordBlock{7.0f, 8.0f, 9.0f});
  ExpectXYZ(v, 7, 8, 9);
  v.XYZ(0.1, 0.2, 0.3);
  ExpectXYZ(v, static_cast<double>(0.1f), static_cast<double>(0.2f), static_cast<double>(0.3f));
  v.Y(-2.5);
  v.Z(1e-45);  // rounds to the smallest subnormal float
  EXPECT_EQ(v.Y(), -2.5);
  EXPECT_EQ(v.Z(), static_cast<double>(1e-45f));
}

// Compare looks at the stored floats. 0.1 and 0.1000000001 both round to 0.1f, while the next
// float up differs.
TEST(VectorCompare, ComparesStoredSingles) {
  EXPECT_TRUE(Vector(0.1, 0, 0).Compare(Vector(0.1000000001, 0, 0)));
  const float next = std::nextafter(0.1f, 1.0f);
  EXPECT_FALSE(Vector(0.1, 0, 0).Compare(Vector(next, 0, 0)));
  EXPECT_FALSE(Vector(1, 2, 3).Compare(Vector(1, 2, 4)));
  EXPECT_FALSE(Vector(1, 2, 3).Compare(Vector(1, 5, 3)));
  EXPECT_TRUE(Vector(1, 2, 3).Compare(Vector(1, 2, 3)));
}

TEST(VectorIncrement, IncXTakesSingleIncYAndIncZDouble) {
  // 2^-24 + 2^-50 rounds to 2^-24 as a float; 1 + 2^-24 is then a tie that
  // rounds to 1, while the double increment lands above the tie.
  const double d = std::ldexp(1.0, -24) + std::ldexp(1.0, -50);
  Vector v(1, 1, 1);
  // IncX takes a float, so the increment is already rounded to 2^-24 and the sum ties back to 1.
  v.IncX(static_cast<float>(d));
  v.IncY(d);
  v.IncZ(d);
  const double above = 1.0 + std::ldexp(1.0, -23);
  ExpectXYZ(v, 1.0, above, above);

  Vector w(1, 2, 3);
  w.IncX(0.5f);
  w.IncY(-2.0);
  w.IncZ(0.25);
  ExpectXYZ(w, 1.5, 0, 3.25);
}

// Length is the square root of the sum of squares, in double: (1, 2, 2) gives exactly 3.
TEST(VectorLength, EuclideanInDouble) {
  EXPECT_EQ(Vector(1, 2, 2).Length(), 3.0);
  EXPECT_EQ(Vector(3, 4, 0).Length(), 5.0);
  // Not rounded to float.
  EXPECT_EQ(Vector(1, 1, 0).Length(), std::sqrt(2.0));
  EXPECT_NE(Vector(1, 1, 0).Length(), static_cast<double>(static_cast<float>(std::sqrt(2.0))));
}

// Sum returns a new vector and leaves both operands alone. Each component is rounded to float, so
// 1 + 1e-8 stays 1.
TEST(VectorSum, NewVectorOperandsUnchanged) {
  const Vector a(1, 2, 3), b(0.5, -2, 10);
  const Vector s = a.Sum(b);
  ExpectXYZ(s, 1.5, 0, 13);
  ExpectXYZ(a, 1, 2, 3);
  ExpectXYZ(b, 0.5, -2, 10);
  // Each sum rounds to float.
  ExpectXYZ(Vector(1, 0, 0).Sum(Vector(1e-8, 0, 0)), 1, 0, 0);
}

// The product is right-handed: x times y is z. (1, 2, 3) x (4, 5, 6) = (2*6 - 3*5, 3*4 - 1*6, 1*5
// - 2*4) = (-3, 6, -3). Parallel vectors give zero.
TEST(VectorFunctions, Crossproduct) {
  struct Case { Vector a, b; double x, y, z; };
  const Case cases[] = {
      {Vector(1, 0, 0), Vector(0, 1, 0), 0, 0, 1},
      {Vector(0, 1, 0), Vector(0, 0, 1), 1, 0, 0},
      {Vector(0, 0, 1), Vector(1, 0, 0), 0, 1, 0},
      {Vector(0, 1, 0), Vector(1, 0, 0), 0, 0, -1},
      {Vector(1, 2, 3), Vector(1, 2, 3), 0, 0, 0},
      {Vector(1, 2, 3), Vector(4, 5, 6), -3, 6, -3},
  };
  for (const auto& c : cases) {
    const Vector a = c.a, b = c.b;
    ExpectXYZ(Crossproduct(a, b), c.x, c.y, c.z);
    EXPECT_TRUE(a.Compare(c.a));
    EXPECT_TRUE(b.Compare(c.b));
  }
}

// The float length sqrt(14) makes z 0.80178368, while Normalize below, using the double length,
// gives 0.80178374.
TEST(VectorFunctions, NormalizeVectorDividesBySingleLength) {
  const Vector v(1, 2, 3);
  const Vector n = NormalizeVector(v);
  EXPECT_EQ(n.Z(), 0.8017836809158325);
  ExpectXYZ(v, 1, 2, 3);
  ExpectXYZ(NormalizeVector(Vector(0, 0, 5)), 0, 0, 1);
}

// A zero length gives 0/0, which is NaN in every component, and no message is shown.
TEST(VectorFunctions, NormalizeVectorOfZeroGivesNaNSilently) {
  FakeMessages messages;
  const Vector n = NormalizeVector(Vector());
  EXPECT_TRUE(std::isnan(n.X()));
  EXPECT_TRUE(std::isnan(n.Y()));
  EXPECT_TRUE(std::isnan(n.Z()));
  EXPECT_TRUE(messages.shown.empty());
}

TEST(VectorFunctions, NormalizeBlockDividesByDoubleLength) {
  FakeMessages messages;
  CoordBlock b{1.0f, 2.0f, 3.0f};
  Normalize(b);
  EXPECT_EQ(static_cast<double>(b.z), 0.8017837405204773);
  EXPECT_EQ(b.x, static_cast<float>(1.0 / std::sqrt(14.0)));
  EXPECT_EQ(b.y, static_cast<float>(2.0 / std::sqrt(14.0)));
  EXPECT_TRUE(messages.shown.empty());
}

// A zero block produces exactly one message and stays all zero.
TEST(VectorFunctions, NormalizeZeroBlockReportsAndKeepsIt) {
  FakeMessages messages;
  CoordBlock b{0.0f, 0.0f, 0.0f};
  Normalize(b);
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0], "Vector normalization error");
  EXPECT_EQ(b.x, 0.0f);
  EXPECT_EQ(b.y, 0.0f);
  EXPECT_EQ(b.z, 0.0f);
}
