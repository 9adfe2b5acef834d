/*
 * Tests QuatOpenGL, a quaternion built from an angle in degrees and an axis, through its
 * components, the matrix it builds on request, and its Multiply, Copy and Compare. Expected
 * components come from the float radians of the angle, halved in double, and its matrices are
 * checked against MatrixOpenGL's axis-angle rotation. The matrix block stays zero until
 * CalculateMatrix fills it. Multiply and Copy change only the four components, so the block must
 * be recalculated to show their result.
 */
#include "geometry/Quaternion.h"
#include "geometry/Rotation.h"

#include "MatrixTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using geometry_test::ExpectColumn;
using geometry_test::kCos90;

// The unit quaternion's block stays zero until CalculateMatrix builds it, and then it is the
// identity.
TEST(QuatOpenGLConstruct, DefaultIsUnitAndBlockZero) {
  QuatOpenGL q;
  EXPECT_EQ(q.m_dW, 1.0);
  EXPECT_EQ(q.m_dI, 0.0);
  EXPECT_EQ(q.m_dJ, 0.0);
  EXPECT_EQ(q.m_dK, 0.0);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(q.GetMatrix()[i], 0.0f);
  MatrixBlock& m = q.CalculateMatrix();
  // CalculateMatrix returns the quaternion's own block, so writing through the reference changes
  // what GetMatrix returns.
  EXPECT_EQ(&m, &q.GetMatrix());
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_EQ(m(r, c), r == c ? 1.0f : 0.0f);
}

TEST(QuatOpenGLConstruct, QuarterTurnAboutZ) {
  QuatOpenGL q(90, 0, 0, 1);
  // cos and sin of half the float radians of 90 degrees.
  EXPECT_EQ(q.m_dW, std::cos(1.5707963705062866 / 2));
  EXPECT_EQ(q.m_dK, std::sin(1.5707963705062866 / 2));
  // W and K differ in their last digits because the float angle is slightly above pi/2, which
  // makes the half angle a little more than 45 degrees.
  EXPECT_NEAR(q.m_dW, 0.70710677, 5e-9);
  EXPECT_NEAR(q.m_dK, 0.70710680, 5e-9);
  EXPECT_EQ(q.m_dI, 0.0);
  EXPECT_EQ(q.m_dJ, 0.0);
  const MatrixBlock& m = q.CalculateMatrix();
  // Column 0 is (kCos90, 1, 0, 0): x is carried to y, a counter-clockwise turn seen from +z.
  ExpectColumn(m, 0, kCos90, 1, 0, 0);
  ExpectColumn(m, 1, -1, kCos90, 0, 0);
  ExpectColumn(m, 2, 0, 0, 1, 0);
  ExpectColumn(m, 3, 0, 0, 0, 1);
}

// The axis is not normalised. Doubling it doubles K and leaves W, so the components no longer have
// length 1. A zero axis leaves only W.
TEST(QuatOpenGLConstruct, AxisIsUsedAsGiven) {
  const QuatOpenGL unit(90, 0, 0, 1);
  const QuatOpenGL doubled(90, 0, 0, 2);
  EXPECT_EQ(doubled.m_dK, 2 * unit.m_dK);
  EXPECT_EQ(doubled.m_dW, unit.m_dW);
  EXPECT_TRUE(doubled.m_vecAxis.Compare(Vector(0, 0, 2)));

  // The axis is stored as floats.
  const QuatOpenGL tenth(60, 0.1, 0, 0);
  // Degrees become radians by a float multiply with 0.017453292f, and the axis component is the
  // float 0.1f, not the double 0.1.
  EXPECT_EQ(tenth.m_vecAxis.X(), static_cast<double>(0.1f));
  EXPECT_EQ(tenth.m_dI, std::sin(static_cast<double>(60.0f * 0.017453292f) / 2) *
                            static_cast<double>(0.1f));

  const QuatOpenGL zeroAxis(90, 0, 0, 0);
  EXPECT_EQ(zeroAxis.m_dW, unit.m_dW);
  EXPECT_EQ(zeroAxis.m_dI, 0.0);
  EXPECT_EQ(zeroAxis.m_dK, 0.0);
}

// The quaternion keeps its own copy of the axis, so changing the caller's vector afterwards has no
// effect on it.
TEST(QuatOpenGLConstruct, FromVectorCopiesTheAxis) {
  Vector axis(0, 0, 1);
  QuatOpenGL q(90, axis);
  axis.Z(5);
  EXPECT_TRUE(q.m_vecAxis.Compare(Vector(0, 0, 1)));
  EXPECT_TRUE(q.Compare(QuatOpenGL(90, 0, 0, 1)));
  EXPECT_EQ(q.m_dAngle, 90.0);
}

// Every axis here has length 1. MatrixOpenGL normalises its axis and the quaternion does not, so
// only unit axes can agree. Agreement is checked entry by entry within 2e-7.
TEST(QuatOpenGLMatrix, MatchesTheAxisAngleRotation) {
  struct Case { double angle; float x, y, z; };
  const Case cases[] = {{90, 0, 0, 1}, {180, 1, 0, 0}, {30, 0, 1, 0}, {-45, 0.6f, 0, 0.8f}};
  for (const auto& c : cases) {
    QuatOpenGL q(c.angle, c.x, c.y, c.z);
    MatrixOpenGL m(c.angle, c.x, c.y, c.z);
    const MatrixBlock& a = q.CalculateMatrix();
    const MatrixBlock& b = m.GenerateMatrix();
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(a[i], b[i], 2e-7) << c.angle << " entry " << i;
  }
}

// With c = s = sqrt(1/2), (c, s, 0, 0) times (c, 0, s, 0) gives w = c*c, i = s*c, j = c*s and k =
// s*s, all 0.5. A positive k shows the receiver is the left factor.
TEST(QuatOpenGLMultiply, HamiltonProductReceiverOnTheLeft) {
  QuatOpenGL q(90, 1, 0, 0);
  q.Multiply(QuatOpenGL(90, 0, 1, 0));
  EXPECT_NEAR(q.m_dW, 0.5, 5e-8);
  EXPECT_NEAR(q.m_dI, 0.5, 5e-8);
  EXPECT_NEAR(q.m_dJ, 0.5, 5e-8);
  EXPECT_NEAR(q.m_dK, 0.5, 5e-8);

  // The other order gives K = -0.5.
  QuatOpenGL p(90, 0, 1, 0);
  p.Multiply(QuatOpenGL(90, 1, 0, 0));
  EXPECT_NEAR(p.m_dK, -0.5, 5e-8);

  // Angle, axis and matrix do not change.
  EXPECT_EQ(p.m_dAngle, 90.0);
  EXPECT_TRUE(p.m_vecAxis.Compare(Vector(0, 1, 0)));
  // The block is still zero: Multiply does not rebuild the matrix.
  for (int i = 0; i < 16; ++i) EXPECT_EQ(p.GetMatrix()[i], 0.0f);
}

TEST(QuatOpenGLMultiply, SquareOfItself) {
  QuatOpenGL q(90, 0, 0, 1);
  const double w = q.m_dW, k = q.m_dK;
  // The exact match with the formulas in the old w and k shows the product reads the original
  // components even when the argument is the receiver.
  q.Multiply(q);
  EXPECT_EQ(q.m_dW, w * w - k * k);
  EXPECT_EQ(q.m_dK, k * w + w * k);
  EXPECT_EQ(q.m_dI, 0.0);
  EXPECT_EQ(q.m_dJ, 0.0);
  // Which is the half turn about z.
  EXPECT_NEAR(q.m_dW, 0.0, 1e-7);
  EXPECT_NEAR(q.m_dK, 1.0, 1e-7);
}

// Copy takes only the four components. The target keeps its angle of 30, its x axis and its
// computed block.
TEST(QuatOpenGLCopy, ComponentsOnly) {
  QuatOpenGL source(90, 0, 0, 1);
  QuatOpenGL target(30, 1, 0, 0);
  target.CalculateMatrix();
  const MatrixBlock before = target.GetMatrix();
  target.Copy(source);
  EXPECT_TRUE(target.Compare(source));
  EXPECT_EQ(target.m_dAngle, 30.0);
  EXPECT_TRUE(target.m_vecAxis.Compare(Vector(1, 0, 0)));
  for (int i = 0; i < 16; ++i) EXPECT_EQ(target.GetMatrix()[i], before[i]);

  // Same components, different angle and axis: equal.
  QuatOpenGL a(0, 1, 0, 0), b(0, 0, 1, 0);
  EXPECT_TRUE(a.Compare(b));
  EXPECT_FALSE(QuatOpenGL(90, 0, 0, 1).Compare(QuatOpenGL(90, 0, 1, 0)));
  EXPECT_FALSE(QuatOpenGL(90, 0, 0, 1).Compare(QuatOpenGL(91, 0, 0, 1)));
}
