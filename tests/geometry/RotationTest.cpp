/*
 * Tests MatrixOpenGL, a rotation given by an angle in degrees and an axis, whose 4x4 block is
 * built lazily and cached under m_isGenerated. The constructor normalises the axis and leaves the
 * block zero. GenerateMatrix fills the block from the angle and axis only while the flag is clear,
 * then sets it, so edits to the angle have no effect until the flag is cleared. Copy, Compare,
 * MultiplyBy, Transpose and UnitMatrix are checked against exact float results, including the
 * rounding of float trigonometry.
 */
#include "geometry/Rotation.h"

#include "MatrixTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace OpenGLModule;
using namespace geometry_test;

namespace {

constexpr float kBelowOne = 0.99999994f;  // the float just below 1

}  // namespace

// Before any generation everything is zero, including the axis.
TEST(MatrixOpenGLConstruct, Defaults) {
  MatrixOpenGL m;
  EXPECT_EQ(m.m_dAngle, 0.0);
  EXPECT_FALSE(m.m_isGenerated);
  EXPECT_TRUE(m.m_vecAxis.Compare(Vector(0, 0, 0)));
  for (int i = 0; i < 16; ++i) EXPECT_EQ(m.m_mbMatrix[i], 0.0f);
}

// The axis is normalised in float: (3, 0, 4) becomes (0.6f, 0, 0.8f). The zero axis stays zero
// rather than becoming NaN. In every case the block stays zero and the flag stays clear.
TEST(MatrixOpenGLConstruct, AxisIsNormalised) {
  struct Case { float x, y, z; double ex, ey, ez; };
  const Case cases[] = {
      {0, 0, 2, 0, 0, 1},
      {3, 0, 4, 0.6f, 0, 0.8f},
      {0, -5, 0, 0, -1, 0},
      {0, 0, 0, 0, 0, 0},
      {1, 1, 1, static_cast<float>(1 / std::sqrt(3.0)), static_cast<float>(1 / std::sqrt(3.0)),
       static_cast<float>(1 / std::sqrt(3.0))},
  };
  for (const auto& c : cases) {
    MatrixOpenGL m(30, c.x, c.y, c.z);
    EXPECT_EQ(m.m_dAngle, 30.0);
    EXPECT_FALSE(m.m_isGenerated);
    EXPECT_EQ(m.m_vecAxis.X(), c.ex);
    EXPECT_EQ(m.m_vecAxis.Y(), c.ey);
    EXPECT_EQ(m.m_vecAxis.Z(), c.ez);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(m.m_mbMatrix[i], 0.0f);
  }
}

// Building from a block copies entries 0 to 11, which are columns 0 to 2. It zeroes rows 0 to 2 of
// column 3 and keeps entry (3, 3), here 2.
TEST(MatrixOpenGLConstruct, FromBlockDropsTranslation) {
  MatrixBlock b = Counting();
  b(0, 3) = 5; b(1, 3) = 6; b(2, 3) = 7; b(3, 3) = 2;
  MatrixOpenGL m(b);
  // Built from a block, the matrix is already marked generated, with angle 0 and a zero axis.
  // GenerateMatrix therefore returns the copied entries instead of a rotation about an empty axis.
  EXPECT_TRUE(m.m_isGenerated);
  EXPECT_EQ(m.m_dAngle, 0.0);
  EXPECT_TRUE(m.m_vecAxis.Compare(Vector()));
  EXPECT_EQ(m.m_mbMatrix(0, 3), 0.0f);
  EXPECT_EQ(m.m_mbMatrix(1, 3), 0.0f);
  EXPECT_EQ(m.m_mbMatrix(2, 3), 0.0f);
  EXPECT_EQ(m.m_mbMatrix(3, 3), 2.0f);
  for (int i = 0; i < 12; ++i) EXPECT_EQ(m.m_mbMatrix[i], b[i]);
  // Generated already: GenerateMatrix keeps the block's entries.
  EXPECT_EQ(m.GenerateMatrix()(1, 1), b(1, 1));
}

TEST(MatrixOpenGLGenerate, QuarterTurnAboutZ) {
  // The axis (0, 0, 2) is normalised to (0, 0, 1) at construction.
  MatrixOpenGL m(90, 0, 0, 2);
  EXPECT_TRUE(m.m_vecAxis.Compare(Vector(0, 0, 1)));
  MatrixBlock& g = m.GenerateMatrix();
  // The block handed out is the member itself, so every later call returns the same address.
  EXPECT_EQ(&g, &m.m_mbMatrix) << "hands out its own block";
  EXPECT_TRUE(m.m_isGenerated);
  ExpectColumn(g, 0, kCos90, 1, 0, 0);
  ExpectColumn(g, 1, -1, kCos90, 0, 0);
  // The z entry is not exactly 1. The float cosine of 90 degrees is slightly negative, and the
  // float sum rounds to the float just below 1.
  ExpectColumn(g, 2, 0, 0, kBelowOne, 0);
  ExpectColumn(g, 3, 0, 0, 0, 1);
}

// A half turn about x: the y-z entries that would be 0 hold plus or minus the float sine of 180
// degrees.
TEST(MatrixOpenGLGenerate, HalfTurnAboutX) {
  MatrixOpenGL m(180, 1, 0, 0);
  const MatrixBlock& g = m.GenerateMatrix();
  ExpectColumn(g, 0, 1, 0, 0, 0);
  ExpectColumn(g, 1, 0, -1, kSin180, 0);
  ExpectColumn(g, 2, 0, -kSin180, -1, 0);
  ExpectColumn(g, 3, 0, 0, 0, 1);
}

// With a zero axis every axis term vanishes and only the cosine remains on the diagonal. With
// angle 0 as well the result is the identity, bit for bit equal to UnitMatrix.
TEST(MatrixOpenGLGenerate, ZeroAxisGivesCosineDiagonal) {
  MatrixOpenGL m(90, 0, 0, 0);
  const MatrixBlock& g = m.GenerateMatrix();
  ExpectColumn(g, 0, kCos90, 0, 0, 0);
  ExpectColumn(g, 1, 0, kCos90, 0, 0);
  ExpectColumn(g, 2, 0, 0, kCos90, 0);
  ExpectColumn(g, 3, 0, 0, 0, 1);

  MatrixOpenGL zero(0, 0, 0, 0);
  EXPECT_TRUE(BitEqual(zero.GenerateMatrix(), zero.UnitMatrix()));
}

// Entry (r, c) is 1 where r = (c + 1) mod 3. For example, column 0, the image of x, has its 1 in
// row 1, which is y.
TEST(MatrixOpenGLGenerate, TurnsCounterClockwiseAboutAGeneralAxis) {
  // 120 degrees about (1, 1, 1) carries x to y, y to z and z to x.
  MatrixOpenGL m(120, 1, 1, 1);
  const MatrixBlock& g = m.GenerateMatrix();
  for (int c = 0; c < 3; ++c)
    for (int r = 0; r < 3; ++r)
      EXPECT_NEAR(g(r, c), r == (c + 1) % 3 ? 1.0 : 0.0, 1e-6) << r << "," << c;
}

// While the flag is set, changing the angle to 180 leaves the quarter turn in place. Clearing the
// flag makes the next call rebuild in the same block, giving (0, 0) = -1 and (1, 0) = kSin180.
TEST(MatrixOpenGLGenerate, CachedUntilTheFlagIsCleared) {
  MatrixOpenGL m(90, 0, 0, 1);
  MatrixBlock* first = &m.GenerateMatrix();
  const MatrixBlock quarter = *first;
  m.m_dAngle = 180;
  EXPECT_EQ(&m.GenerateMatrix(), first);
  EXPECT_TRUE(BitEqual(m.m_mbMatrix, quarter));
  m.m_isGenerated = false;
  EXPECT_EQ(&m.GenerateMatrix(), first);
  EXPECT_EQ(m.m_mbMatrix(0, 0), -1.0f);
  EXPECT_EQ(m.m_mbMatrix(1, 0), kSin180);
}

// Copy from an ungenerated source takes its angle, axis and clear flag but leaves the target's old
// entries. The next GenerateMatrix rebuilds them.
TEST(MatrixOpenGLCopy, FromUngeneratedKeepsEntries) {
  MatrixOpenGL source(45, 0, 1, 0);
  MatrixOpenGL target(90, 0, 0, 1);
  target.GenerateMatrix();
  const MatrixBlock before = target.m_mbMatrix;
  target.Copy(source);
  EXPECT_EQ(target.m_dAngle, 45.0);
  EXPECT_TRUE(target.m_vecAxis.Compare(Vector(0, 1, 0)));
  EXPECT_FALSE(target.m_isGenerated);
  EXPECT_TRUE(BitEqual(target.m_mbMatrix, before));
}

// A generated source's entries are copied into the target's own block. Later changes to the
// source's block or axis do not reach the target.
TEST(MatrixOpenGLCopy, FromGeneratedCopiesEntriesIntoOwnBlock) {
  MatrixOpenGL source(45, 0, 1, 0);
  source.GenerateMatrix();
  MatrixOpenGL target;
  target.Copy(source);
  EXPECT_TRUE(target.m_isGenerated);
  EXPECT_TRUE(BitEqual(target.m_mbMatrix, source.m_mbMatrix));
  EXPECT_NE(&target.m_mbMatrix, &source.m_mbMatrix);
  EXPECT_TRUE(target.Compare(source));
  source.m_mbMatrix(0, 0) = 42;
  source.m_vecAxis.X(3);
  EXPECT_NE(target.m_mbMatrix(0, 0), 42.0f);
  EXPECT_EQ(target.m_vecAxis.X(), 0.0);
}

// Compare checks the angle, the axis, the flag and all sixteen entries, whether or not the
// matrices are generated.
TEST(MatrixOpenGLCompare, EveryPartCounts) {
  MatrixOpenGL a(30, 1, 0, 0), b(30, 1, 0, 0);
  EXPECT_TRUE(a.Compare(b));
  EXPECT_FALSE(a.Compare(MatrixOpenGL(31, 1, 0, 0)));
  EXPECT_FALSE(a.Compare(MatrixOpenGL(30, 0, 1, 0)));
  b.GenerateMatrix();
  EXPECT_FALSE(a.Compare(b)) << "generated flag differs";
  a.GenerateMatrix();
  EXPECT_TRUE(a.Compare(b));
  b.m_mbMatrix(3, 3) = 2;
  EXPECT_FALSE(a.Compare(b)) << "an entry differs";
  // Ungenerated matrices are compared too.
  MatrixOpenGL c(30, 1, 0, 0), d(30, 1, 0, 0);
  d.m_mbMatrix(1, 2) = 1;
  EXPECT_FALSE(c.Compare(d));
}

TEST(MatrixOpenGLMultiply, OtherTimesReceiverWithFloatSums) {
  // Receiver: a quarter turn about x; other: a quarter turn about z.  The
  // product turns about x first, then about z: y goes to z, then stays.
  MatrixOpenGL receiver(90, 1, 0, 0);
  MatrixOpenGL other(90, 0, 0, 1);
  // MultiplyBy generates both operands, then replaces the receiver's 3x3 part with other times
  // receiver, summed in float. The angle and axis are not updated, so they no longer describe the
  // block.
  receiver.MultiplyBy(other);
  EXPECT_TRUE(other.m_isGenerated) << "the argument was generated too";
  EXPECT_TRUE(receiver.m_isGenerated);
  MatrixBlock expected;
  // The identity gives the expected block the same row and column 3 as the receiver, since the 3x3
  // product leaves them alone.
  OpenGLModule::IdentityMatrix(expected);
  MultMatrix3x3(MatrixOpenGL(90, 0, 0, 1).GenerateMatrix(),
                MatrixOpenGL(90, 1, 0, 0).GenerateMatrix(), expected);
  EXPECT_TRUE(BitEqual(receiver.m_mbMatrix, expected));
  EXPECT_NEAR(receiver.m_mbMatrix(2, 1), 1.0, 1e-6);  // y -> z
  EXPECT_NEAR(receiver.m_mbMatrix(1, 0), 1.0, 1e-6);  // x -> y
  EXPECT_EQ(receiver.m_dAngle, 90.0) << "angle and axis stay";
  EXPECT_TRUE(receiver.m_vecAxis.Compare(Vector(1, 0, 0)));
}

TEST(MatrixOpenGLMultiply, SquareOfItselfKeepsTranslation) {
  MatrixOpenGL m(90, 0, 0, 1);
  m.GenerateMatrix();
  m.m_mbMatrix(0, 3) = 4;  // not part of the 3x3 product
  // Squaring with the receiver as argument still gives the half turn, so the product reads the
  // original entries. The translation 4 in (0, 3) survives.
  m.MultiplyBy(m);
  ExpectColumn(m.m_mbMatrix, 0, -1, kSin180, 0, 0);
  ExpectColumn(m.m_mbMatrix, 1, -kSin180, -1, 0, 0);
  // kBelowOne squared in float: 0.99999994 times 0.99999994 rounds to 0.99999988.
  ExpectColumn(m.m_mbMatrix, 2, 0, 0, 0.9999998807907104, 0);
  ExpectColumn(m.m_mbMatrix, 3, 4, 0, 0, 1);
}

TEST(MatrixOpenGLMultiply, FloatSumsAgainstDoubleSums) {
  // Other's row (1, 1, 1) times the receiver's column (1, 2^-24, 2^-24):
  // float sums stay at 1, a double sum rounded once gives 1 + 2^-23.
  const float tiny = std::ldexp(1.0f, -24);
  MatrixBlock r;
  r(0, 0) = 1; r(1, 0) = tiny; r(2, 0) = tiny; r(3, 3) = 1;
  MatrixBlock o;
  o(0, 0) = 1; o(0, 1) = 1; o(0, 2) = 1; o(3, 3) = 1;
  MatrixOpenGL other(o);
  MatrixOpenGL a(r), b(r);
  a.MultiplyBy(other);
  b.MultiplyBy_Old(other);
  // Float sums: 1 + 2^-24 is a tie that rounds to 1, and adding 2^-24 again gives 1 again.
  EXPECT_EQ(a.m_mbMatrix(0, 0), 1.0f);
  // The double sum holds 1 + 2^-23 exactly, and that is a float, so one rounding keeps it.
  EXPECT_EQ(b.m_mbMatrix(0, 0), 1.0f + std::ldexp(1.0f, -23));

  MatrixOpenGL sq(90, 0, 0, 1);
  // MultiplyBy_Old also generates an ungenerated receiver first, and it too handles the receiver
  // as its own argument.
  sq.MultiplyBy_Old(sq);
  EXPECT_EQ(sq.m_mbMatrix(0, 0), -1.0f);
  EXPECT_EQ(sq.m_mbMatrix(2, 2), 0.9999998807907104);
}

TEST(MatrixOpenGLTranspose, NewBlockHoldsInverseRotation) {
  MatrixOpenGL m(90, 0, 0, 1);
  // Transpose generates first, then returns a new block with rows and columns swapped. The
  // receiver keeps its block. For a rotation this is the inverse turn, so (0, 1) = 1 carries y
  // back to x.
  const MatrixBlock t = m.Transpose();
  EXPECT_TRUE(m.m_isGenerated);
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_EQ(t(r, c), m.m_mbMatrix(c, r));
  EXPECT_EQ(m.m_mbMatrix(1, 0), 1.0f) << "the receiver keeps the rotation";
  EXPECT_EQ(t(0, 1), 1.0f);

  MatrixBlock b;
  b(0, 3) = 5;
  MatrixOpenGL fromBlock(b);
  // The from-block constructor cleared (0, 3), so the entry is set again directly on the member.
  fromBlock.m_mbMatrix(0, 3) = 5;  // a translation in column 3 lands in row 3
  EXPECT_EQ(fromBlock.Transpose()(3, 0), 5.0f);
}

TEST(MatrixOpenGLTranspose, UnitMatrixIsANewIdentity) {
  MatrixOpenGL m(90, 0, 0, 1);
  // UnitMatrix returns a fresh identity without generating anything. Changing the returned copy
  // does not affect later calls.
  MatrixBlock u = m.UnitMatrix();
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_EQ(u(r, c), r == c ? 1.0f : 0.0f);
  EXPECT_FALSE(m.m_isGenerated);
  u(0, 0) = 3;
  EXPECT_EQ(m.UnitMatrix()(0, 0), 1.0f);
}
