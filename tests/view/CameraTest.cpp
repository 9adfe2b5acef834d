// The camera, the view set-up of a loaded model and the depth range of a frame.
#include "ViewTestSupport.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace {

using viewtest::Bare;
using viewtest::Cubic;

class Camera : public viewtest::ViewTest {};

// The distance at which an extent fills the half angle: extent / tan(half angle in radians). With
// extent 4 and 25 degrees this is 4 / 0.4663 ≈ 8.58.
double HomeZ(double extent, double halfAngle) { return extent / std::tan(halfAngle * 3.1415926535898 / 180); }

TEST_F(Camera, InitCameraTakesTheLongestEdgeAndTheHalfAngle) {
  state.InitCamera(20);  // no model: nothing
  EXPECT_EQ(state.HomeZ(), 0.0);
  EXPECT_EQ(renderer.fieldOfView, 0.0);

  // An oblique cell whose longest edge is b.
  state.Models = {viewtest::Scene(true, {4.0, 6.5, 5.0, 80, 95, 110}, {viewtest::At("O", 8, 0, 0, 0)})};
  // The longest edge is b = 6.5. MoveScaleXY is therefore 0.4 * 6.5 = 2.6, the home distance 6.5 /
  // tan 20° ≈ 17.86, and MoveScale 17.86 * 10 / 25 ≈ 7.14. The renderer gets twice the half angle,
  // 40.
  state.InitCamera(20);
  EXPECT_NEAR(state.MoveScaleXY(), 0.4 * 6.5, 1e-5);
  EXPECT_DOUBLE_EQ(state.HomeZ(), HomeZ(state.MoveScaleXY() / 0.4, 20));
  EXPECT_DOUBLE_EQ(state.MoveScale(), state.HomeZ() * 10 / 25);
  EXPECT_EQ(renderer.fieldOfView, 40.0);
}

TEST_F(Camera, MeshDetailFollowsTheNumberOfSpheresHiddenOnesIncluded) {
  struct Case {
    std::int64_t spheres;
    int nH;
    int nV;
  };
  // The rows pair the last count below each threshold (50000, 100000, 200000, 400000) with the
  // first count at it; nH is always twice nV.
  const Case cases[] = {{49999, 20, 10}, {50000, 12, 6}, {99999, 12, 6}, {100000, 8, 4},
                        {199999, 8, 4},   {200000, 6, 3},  {399999, 6, 3}, {400000, 4, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.spheres);
    Show(Bare(c.spheres, 4.0f, c.spheres / 2));
    EXPECT_EQ(state.AtomCount(), c.spheres);
    EXPECT_EQ(renderer.preparedSpheres, c.spheres);
    EXPECT_EQ(renderer.nH, c.nH);
    EXPECT_EQ(renderer.nV, c.nV);
  }
}

TEST_F(Camera, ScenesAreMergedByReference) {
  const auto a = Bare(3);
  const auto b = Bare(2);
  // The null entry is skipped. b's first atom follows a's three at index 3, and b's first grid
  // entry follows a's twelve at index 12, out of 24 in all.
  state.Models = {a, nullptr, b};
  ASSERT_TRUE(state.Init());
  EXPECT_EQ(state.AtomCount(), 5);
  EXPECT_EQ(renderer.objects.GetElem(3), b->HQAtoms->GetElem(0));
  EXPECT_EQ(state.pGrid->GetSize(), 24);
  EXPECT_EQ(renderer.grids.GetGrid(12), b->Grid->GetGrid(0));
}

TEST_F(Camera, ACancelledDrawDataStepStopsTheSetUp) {
  // With the draw-data step cancelled, Init fails: the busy flag stays set, nothing is drawn, and
  // the pointer returns to the standard cursor.
  renderer.cancelDrawData = true;
  state.pInit = true;
  state.Models = {Cubic(4.0)};
  EXPECT_FALSE(state.Init());
  EXPECT_EQ(window.cursor, view::ViewCursor::Standard);  // the pointer is free again
  EXPECT_TRUE(state.pInit);
  EXPECT_FALSE(state.ModelInit);
  EXPECT_EQ(renderer.objects.GetSize(), 0);
  EXPECT_FALSE(state.ParameterChanged());
}

TEST_F(Camera, ACancelledSetUpOfNewScenesKeepsTheShownOnesDrawing) {
  const auto shown = Cubic(4.0);
  Show(shown);
  const std::int64_t objects = renderer.objects.GetSize();
  const MatrixBlock matrix = renderer.matrix;
  const auto grid = state.pGrid;
  ASSERT_GT(objects, 0);
  renderer.cancelDrawData = true;
  // The cancelled set-up must leave the shown scene, its grid, its objects and its matrix
  // (compared byte for byte) untouched.
  EXPECT_FALSE(state.Init({Bare(7)}));
  ASSERT_EQ(state.Models.size(), 1u);
  EXPECT_EQ(state.Models[0], shown);
  EXPECT_TRUE(state.ModelInit);
  EXPECT_TRUE(state.DrawsModel());
  EXPECT_EQ(state.pGrid, grid);
  EXPECT_EQ(renderer.objects.GetSize(), objects);
  EXPECT_EQ(renderer.objects.GetElem(0), shown->HQAtoms->GetElem(0));
  EXPECT_EQ(std::memcmp(renderer.matrix.m, matrix.m, sizeof matrix.m), 0);
  EXPECT_EQ(window.cursor, view::ViewCursor::Standard);

  // Completed, the new scene replaces the shown one.
  renderer.cancelDrawData = false;
  const auto next = Bare(7);
  ASSERT_TRUE(state.Init({next}));
  EXPECT_EQ(state.Models[0], next);
  EXPECT_EQ(renderer.objects.GetSize(), 7);
  EXPECT_EQ(renderer.objects.GetElem(0), next->HQAtoms->GetElem(0));
}

TEST_F(Camera, TheFieldOfViewComesFromTheWorksheetOrTheSlider) {
  struct Case {
    const char* name;
    bool hasMW;
    bool crystal;
    double stored;
    int sliderBefore;
    int sliderAfter;
    double f;
  };
  // In these rows an angle of 0 comes back as 0.005, a stored 25.7 as 25, and 80 is held at 50. A
  // crystal with a block sets the slider to 0.
  const Case cases[] = {
      {"crystal with a block", true, true, 30, 10, 0, 0.005},
      {"non-crystal with a projection", true, false, 25.7, 10, 25, 25},
      {"non-crystal with projection 0", true, false, 0, 10, 10, 0.005},
      {"non-crystal beyond the slider", true, false, 80, 10, 50, 50},
      {"no block, slider set", false, false, 30, 10, 10, 10},
      {"no block, slider at 0", false, true, 30, 0, 0, 0.005},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh worksheet and an empty model list for each case, so that Show runs the whole set-up
    // again.
    state.m_clWS = std::make_shared<WorkSheet1>();
    state.m_clWS->hasMW = c.hasMW;
    state.m_clWS->m_isCrystal = c.crystal;
    state.m_clWS->SetModelViewProjectionForLastView(c.stored);
    state.Models.clear();
    state.SetSliderValue(c.sliderBefore);
    Show(Cubic(4.0));
    EXPECT_EQ(state.SliderValue(), c.sliderAfter);
    EXPECT_EQ(state.FieldOfView(), c.f);
    EXPECT_EQ(renderer.fieldOfView, 2 * c.f);
    EXPECT_NEAR(state.HomeZ(), HomeZ(4.0, c.f), 1e-6 * state.HomeZ());
  }
}

TEST_F(Camera, AloneTheModelStandsAtTheHomeDistanceLookedAtAlongC) {
  Show(Cubic(4.0));
  // On its own, the model stands at minus the home distance, with no UI translation and the C view
  // as its matrix.
  const float home = static_cast<float>(-state.HomeZ());
  EXPECT_EQ(state.ModelTranslate().Z(), home);
  EXPECT_EQ(state.InitialModelTranslate().Z(), home);
  EXPECT_EQ(state.UiTranslateX(), 0.0f);
  EXPECT_EQ(state.UiTranslateZ(), 0.0f);
  EXPECT_EQ(renderer.matrix(2, 3), home);
  EXPECT_EQ(viewtest::Rows(renderer.matrix), viewtest::Rows(state.CViewMatrix()));
  for (int i = 0; i < 16; ++i) EXPECT_EQ(state.InitialModelViewMatrix()[i], renderer.matrix[i]);
  EXPECT_TRUE(state.ModelInit);
  EXPECT_FALSE(state.pInit);
  EXPECT_TRUE(state.GridVisible());
  EXPECT_TRUE(state.SphInit == false && state.GridInit == false && state.GridPlaneInit == false);
  EXPECT_EQ(window.cursor, view::ViewCursor::Standard);
  EXPECT_EQ(window.crystalSetting, 0);
  EXPECT_FLOAT_EQ(state.MaxRange(), 1.0f);
}

TEST_F(Camera, TheDepthRangeFollowsTheDistanceAndNeverFallsBelowOne) {
  Show(Cubic(4.0));
  state.SetSliderValue(25);  // home distance 4 / tan 25 degrees = 8.58
  const double extent = 4.0;
  // The near plane is the model's distance minus 10 extents, but at least 1; the far plane is the
  // distance plus 10 extents. With a distance of 8.58 and an extent of 4 this gives near 1 and far
  // 48.58.
  view::DepthRange d = state.UpdateFrame();
  EXPECT_EQ(d.nearPlane, 1.0);  // 8.58 - 40 < 1
  EXPECT_NEAR(d.farPlane, -static_cast<double>(state.UiToModelTranslateZ(0)) + 10 * extent, 1e-5);
  ShiftDrag(1, 0, -2000);  // zoomed far away
  ASSERT_LT(state.UiTranslateZ(), -20.0f);
  d = state.UpdateFrame();
  const double zT = state.UiToModelTranslateZ(state.UiTranslateZ());
  EXPECT_NEAR(d.nearPlane, -zT - 10 * extent, 1e-5);
  EXPECT_NEAR(d.farPlane, -zT + 10 * extent, 1e-5);
  ShiftDrag(1, 0, 4000);  // far behind the eye
  // A positive model z puts the model behind the eye; near still clamps to 1 and far stays above
  // it.
  ASSERT_GT(state.UiToModelTranslateZ(state.UiTranslateZ()), 0.0f);
  d = state.UpdateFrame();
  EXPECT_EQ(d.nearPlane, 1.0);
  EXPECT_GT(d.farPlane, d.nearPlane);
}

TEST_F(Camera, AModelOfZeroExtentGetsAFiniteCamera) {
  const auto one = viewtest::Scene(false, {}, {viewtest::At("Au", 79, 1, 2, 3)});
  const auto empty = Bare(0, 0.0f);
  // A single atom and an empty scene both have zero extent; each falls back to kMinExtent.
  for (const auto& scene : {one, empty}) {
    state.m_clWS->m_isCrystal = false;
    Show(scene);
    EXPECT_EQ(state.MoveScaleXY(), 0.4 * view::ViewState::kMinExtent);
    EXPECT_TRUE(std::isfinite(state.HomeZ()) && state.HomeZ() > 0);
    const view::DepthRange d = state.UpdateFrame();
    EXPECT_LT(d.nearPlane, d.farPlane);
    ASSERT_TRUE(state.MouseDown(300, 150));
    state.MouseMove(300, 150);
    state.MouseDrag(320, 170);
    // Mode 2 turns the drag into a move, so both the rotation and the move path are run with the
    // minimum extent.
    state.pViewMode = 2;
    state.MouseDrag(330, 180);
    state.MouseUp();
    state.pViewMode = 0;
    for (int i = 0; i < 16; ++i) EXPECT_TRUE(std::isfinite(renderer.matrix[i])) << i;
    EXPECT_TRUE(std::isfinite(state.pRotCenter.z));
  }
}

}  // namespace
