// The display box as planes in eye space, the point-in-box tests and the
// placement of the rotation centre by a frame.
#include "ViewTestSupport.h"

#include "view/RotationCentre.h"

namespace {

using view::CentreOnViewAxis;
using view::GetPlaneEquation6;
using view::PlaneBlock;
using view::TestPointInPolyhedron;

// The faces of the box [-1, 1]^3 (a cubic cell of edge 2 seen from its range centre).
GridPlaneBlock UnitBox() {
  ModelOpenGL s;
  s.trans.emplace();
  for (int i = 0; i < 3; ++i) s.trans->Change[i][i] = 2.0f;  // exact edges
  s.CreateGridPlaneCoord(true);
  return *s.GridPlane;
}

double Value(const Vec4Block& plane, double x, double y, double z) {
  return plane.x * x + plane.y * y + plane.z * z + plane.w;
}

TEST(RotationCentreGeometry, PlanesFaceIntoTheBoxWhereverTheMatrixPutsIt) {
  MatrixBlock m;
  OpenGLModule::IdentityMatrix(m);
  m(0, 3) = 3;
  m(2, 3) = -10;  // the box now spans x 2..4, y -1..1, z -11..-9
  const PlaneBlock planes = GetPlaneEquation6(UnitBox(), m);
  for (std::size_t k = 0; k < 6; ++k) {
    SCOPED_TRACE(k);
    EXPECT_GT(Value(planes[k], 3, 0, -10), 0);  // the centre is inside every plane
  }
  // Each pair lies on its two walls: c (z), a (x), b (y).
  const double walls[6][3] = {{3, 0, -11}, {3, 0, -9}, {2, 0, -10}, {4, 0, -10}, {3, -1, -10}, {3, 1, -10}};
  for (std::size_t k = 0; k < 6; ++k) EXPECT_EQ(Value(planes[k], walls[k][0], walls[k][1], walls[k][2]), 0) << k;
  EXPECT_TRUE(TestPointInPolyhedron(Vec4Block{3, 0, -10, 0}, planes, 0, 6));
  EXPECT_TRUE(TestPointInPolyhedron(Vec4Block{2, 1, -11, 0}, planes, 0, 6));  // a corner is inside
  EXPECT_FALSE(TestPointInPolyhedron(Vec4Block{0, 0, -10, 0}, planes, 0, 6));
  // Only the planes of the range count; an empty range passes.
  EXPECT_TRUE(TestPointInPolyhedron(Vec4Block{0, 0, -10, 0}, planes, 0, 2));
  EXPECT_TRUE(TestPointInPolyhedron(Vec4Block{100, 100, 100, 0}, planes, 3, 3));
}

TEST(RotationCentreGeometry, TheCentreIsTheMiddleOfTheAxisInsideTheBox) {
  MatrixBlock m;
  OpenGLModule::IdentityMatrix(m);
  m(2, 3) = -10;
  // Along c: the c faces give z -11 and -9, the other faces are parallel.
  EXPECT_EQ(CentreOnViewAxis(GetPlaneEquation6(UnitBox(), m)), -10.0f);
  // The axis beside the box meets no face inside it.
  m(0, 3) = 5;
  EXPECT_EQ(CentreOnViewAxis(GetPlaneEquation6(UnitBox(), m)), std::nullopt);
}

TEST(RotationCentreGeometry, AnAxisThroughAnEdgeCountsThePointForBothFaces) {
  // In the x-z plane: c faces z = -2 and z = 7, a faces z = x - 2 and
  // z = x + 6; the axis meets the edge of c-low and a-low at z = -2 and
  // leaves through a-high at z = 6.
  const PlaneBlock planes{{{0, 0, 1, 2}, {0, 0, -1, 7}, {-1, 0, 1, 2}, {1, 0, -1, 6}, {0, 1, 0, 1}, {0, -1, 0, 1}}};
  EXPECT_EQ(CentreOnViewAxis(planes), static_cast<float>(2.0 / 3.0));
}

class RotationCentre : public viewtest::ViewTest {
protected:
  void SetUp() override {
    Show(viewtest::Cubic(2.0));  // looking along c, the box [-1, 1]^3 around the model's origin
  }
};

TEST_F(RotationCentre, InitPutsTheCentreOnTheModelOriginAndTheFirstFrameKeepsItInside) {
  EXPECT_EQ(state.pRotCenter.z, static_cast<float>(-state.HomeZ()));
  EXPECT_FALSE(state.pCenterMoveSection);
  EXPECT_NEAR(state.pRotCenterTranslate.Z(), 0.0, 1e-6);
}

TEST_F(RotationCentre, AReleaseMovesACentreOutsideTheBoxToTheMiddleOfTheAxisInside) {
  state.pRotCenterTranslate.Z(-3.0);  // far behind the box
  state.MouseUp();
  const float home = static_cast<float>(-state.HomeZ());
  EXPECT_NEAR(state.pRotCenter.z, home, 1e-3 * state.HomeZ());
  EXPECT_EQ(state.pRotCenter.w, 1.0f);
  EXPECT_FALSE(state.pCenterMoveSection);
  EXPECT_EQ(state.pRotCenterTranslate.Z(), state.ModelToUiTranslateZ(state.pRotCenter.z));
}

TEST_F(RotationCentre, WithoutARequestOrWhenInsideTheCentreStays) {
  state.pRotCenterTranslate.Z(-3.0);
  state.Render();  // outside, but no request
  const float outside = state.UiToModelTranslateZ(-3.0f);
  EXPECT_EQ(state.pRotCenter.z, outside);

  state.pRotCenterTranslate.Z(0.0);
  state.pCenterMoveSection = true;
  state.Render();  // inside: stays, request cleared
  EXPECT_EQ(state.pRotCenter.z, static_cast<float>(-state.HomeZ()));
  EXPECT_FALSE(state.pCenterMoveSection);
}

TEST_F(RotationCentre, APanOffTheAxisLeavesTheCentreWhereItWas) {
  ShiftDrag(2, 125, 0);  // 10 window units, 10 x 0.8 = 8 Angstrom aside
  ASSERT_GT(state.UiTranslateX(), 9.9f);
  state.pRotCenterTranslate.Z(-3.0);
  state.MouseUp();
  EXPECT_EQ(state.pRotCenter.z, state.UiToModelTranslateZ(-3.0f));
  EXPECT_FALSE(state.pCenterMoveSection);
}

TEST_F(RotationCentre, AZoomMovesTheCentreWithTheModel) {
  ASSERT_TRUE(state.MouseDown(300, 200));
  state.pViewMode = 1;
  state.MouseDrag(300, 150);
  EXPECT_NEAR(state.pRotCenterTranslate.Z(), state.UiTranslateZ(), 1e-6);
  state.MouseUp();
  // Still inside: it stays on the model's origin.
  EXPECT_NEAR(state.pRotCenter.z, renderer.matrix(2, 3), 1e-6 * state.HomeZ());
}

}  // namespace
