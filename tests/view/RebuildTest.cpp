// The rebuild of the view after the settings window's Redraw.
#include "ViewTestSupport.h"

namespace {

using viewtest::Bare;
using viewtest::Cubic;

// What the settings window's Redraw does: drawing off, the renderer emptied,
// the scenes' edges made anew (all shown and black), then the rebuild.
bool Redraw(view::ViewState& state, viewtest::FakeRenderer& renderer) {
  state.ModelInit = false;
  renderer.objects.Reset();
  renderer.grids.Reset();
  for (const auto& scene : state.Models)
    if (scene) scene->Grid = scene->CreateGridCoord(true);
  return state.ReInit();
}

class Rebuild : public viewtest::ViewTest {
protected:
  bool Redraw() { return ::Redraw(state, renderer); }
};

// A bare scene of n spheres of which the first `hidden` are hidden, the
// visible count kept as the scene keeps it.
std::shared_ptr<ModelOpenGL> PartlyHidden(std::int64_t n, std::int64_t hidden) {
  auto s = Bare(n, 4.0f, hidden);
  s->HQAtoms->SetVisibleSize(n - hidden - 1);
  return s;
}

TEST_F(Rebuild, MeshDetailFollowsTheVisibleSpheres) {
  struct Case {
    std::int64_t spheres;
    std::int64_t hidden;
    int nH;
    int nV;
  };
  // The first display counts all spheres: 400000 of them take 4 x 2 there.
  const Case cases[] = {{49999, 0, 20, 10},  {60000, 10001, 20, 10}, {50000, 0, 12, 6},
                        {100000, 0, 8, 4},   {499999, 0, 6, 3},      {400000, 0, 6, 3},
                        {500000, 0, 4, 2},   {500000, 1, 6, 3},      {10, 10, 20, 10}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.spheres << " spheres, " << c.hidden << " hidden");
    Show(PartlyHidden(c.spheres, c.hidden));
    ASSERT_TRUE(Redraw());
    EXPECT_EQ(state.AtomCount(), c.spheres);
    EXPECT_EQ(renderer.preparedSpheres, c.spheres);
    EXPECT_EQ(renderer.objects.GetSize(), c.spheres);
    EXPECT_EQ(renderer.nH, c.nH);
    EXPECT_EQ(renderer.nV, c.nV);
  }
}

TEST_F(Rebuild, MergesEveryScenesSpheresAndEdgesAndDrawsAgain) {
  const auto a = Bare(3);
  const auto b = Bare(2, 6.0f);
  state.Models = {a, nullptr, b};
  ASSERT_TRUE(state.Init());
  const auto firstGrid = state.pGrid;
  a->Range = {0.0f, 2.0f, -1.0f, 2.5f, 0.0f, 1.0f};
  a->Scale = 1.5f;
  state.SphInit = state.GridInit = state.GridPlaneInit = true;
  const int repaints = window.repaints;

  ASSERT_TRUE(Redraw());
  EXPECT_EQ(state.AtomCount(), 5);
  EXPECT_EQ(renderer.objects.GetElem(3), b->HQAtoms->GetElem(0));  // by reference
  ASSERT_NE(state.pGrid, firstGrid);                                // a new merged list
  EXPECT_EQ(state.pGrid->GetSize(), 24);
  EXPECT_EQ(renderer.grids.GetGrid(12), b->Grid->GetGrid(0));
  EXPECT_FLOAT_EQ(state.MaxRange(), 3.5f);  // the first scene's range only
  EXPECT_EQ(renderer.scale, 1.5f);
  EXPECT_TRUE(state.SphInit == false && state.GridInit == false && state.GridPlaneInit == false);
  EXPECT_TRUE(state.ModelInit);
  EXPECT_EQ(window.cursor, view::ViewCursor::Standard);
  EXPECT_GT(window.repaints, repaints);
}

TEST_F(Rebuild, ShowsTheEdgesAgainWithTheAxisColours) {
  Show(Cubic(4.0));
  state.SwitchDrawCoordAxis();
  state.ToggleGridVisible();
  ASSERT_FALSE(state.GridVisible());
  ASSERT_TRUE(Redraw());
  EXPECT_TRUE(state.GridVisible());
  ASSERT_EQ(renderer.grids.GetSize(), 12);
  for (std::int64_t i = 0; i < 12; ++i) EXPECT_EQ(renderer.grids.GetGrid(i)->GetVisibility(), 1) << i;
  const Vector colours[3] = {Vector(1, 0, 0), Vector(0, 1, 0), Vector(0, 0, 1)};
  for (int k = 0; k < 3; ++k) EXPECT_TRUE(renderer.grids.GetGrid(4 * k)->m_color.Compare(colours[k])) << k;
  EXPECT_TRUE(renderer.grids.GetGrid(1)->m_color.Compare(Vector(0, 0, 0)));
}

TEST_F(Rebuild, LooksAlongCWhateverTheSettingWithTheCameraOfTheSliderAndKeepsSettingAndTranslation) {
  struct Case {
    int setting;  // the pop-up's row
    int axis;     // the axis the user looks along before the Redraw
    int slider;
    double f;
  };
  // "a: II (b,c,a)" and "b: III (c,a,b)" too: the Redraw looks along c.
  const Case cases[] = {{0, 0, 0, 0.005}, {1, 0, 25, 25.0}, {2, 1, 0, 0.005}, {1, 1, 0, 0.005}};
  for (const Case c : cases) {
    SCOPED_TRACE(testing::Message() << "setting " << c.setting << ", slider " << c.slider);
    state.Models.clear();
    Show(Cubic(4.0));
    state.ChangeViewAxis(2);
    const MatrixBlock alongC = renderer.matrix;
    // The setting chosen in the pop-up, then the model turned and moved.
    state.m_nCrystalSetting = c.setting;
    window.crystalSetting = c.setting;
    state.ChangeViewAxis(c.axis);
    ASSERT_NE(viewtest::Rows(renderer.matrix), viewtest::Rows(alongC));
    ShiftDrag(2, 20, 0);  // panned
    ShiftDrag(1, 0, 60);  // and zoomed
    const float x = state.UiTranslateX();
    const float z = state.UiTranslateZ();
    ASSERT_NE(x, 0.0f);
    ASSERT_NE(z, 0.0f);
    state.SetSliderValue(c.slider);

    ASSERT_TRUE(Redraw());
    EXPECT_EQ(state.FieldOfView(), c.f);
    EXPECT_EQ(renderer.fieldOfView, 2 * c.f);
    EXPECT_EQ(viewtest::Rows(renderer.matrix), viewtest::Rows(alongC));
    EXPECT_EQ(viewtest::Rows(renderer.matrix), viewtest::Rows(state.CViewMatrix()));
    EXPECT_EQ(state.m_nCrystalSetting, c.setting);
    EXPECT_EQ(window.crystalSetting, c.setting);
    EXPECT_EQ(state.UiTranslateX(), x);
    EXPECT_EQ(state.UiTranslateZ(), z);
    EXPECT_EQ(renderer.matrix(0, 3), state.UiToModelTranslateXY(x));  // the frame's translation
  }
}

TEST_F(Rebuild, ACancelledDrawDataLeavesTheViewEmptyWithTheArrowBack) {
  const auto scene = Cubic(4.0);
  Show(scene);
  renderer.cancelDrawData = true;
  const int repaints = window.repaints;
  EXPECT_FALSE(Redraw());
  EXPECT_EQ(window.cursor, view::ViewCursor::Standard);
  EXPECT_FALSE(state.ModelInit);
  EXPECT_FALSE(state.DrawsModel());
  EXPECT_EQ(renderer.objects.GetSize(), 0);
  EXPECT_EQ(renderer.grids.GetSize(), 0);
  EXPECT_EQ(window.repaints, repaints);

  renderer.cancelDrawData = false;  // the next Redraw shows the model again
  ASSERT_TRUE(Redraw());
  EXPECT_TRUE(state.DrawsModel());
  EXPECT_EQ(renderer.objects.GetSize(), scene->HQAtoms->GetSize());
}

TEST_F(Rebuild, DrawDataWhoseMemoryRunsOutChangesNothingShownAndGivesTheArrowBack) {
  const auto scene = Cubic(4.0);
  Show(scene);
  const std::int64_t shown = renderer.objects.GetSize();
  renderer.failDrawData = true;
  EXPECT_THROW(state.ReInit(), std::bad_alloc);
  EXPECT_EQ(window.cursor, view::ViewCursor::Standard);
  EXPECT_TRUE(state.DrawsModel());
  EXPECT_EQ(renderer.objects.GetSize(), shown);
  // The same for the first view of a new scene.
  EXPECT_THROW(state.Init({Cubic(5.0)}), std::bad_alloc);
  EXPECT_EQ(window.cursor, view::ViewCursor::Standard);
  EXPECT_EQ(state.Models[0], scene);
  EXPECT_TRUE(state.DrawsModel());
}

class RebuildInSuite : public viewtest::WorksheetViewTest {};

TEST_F(RebuildInSuite, WritesNothingToTheWorksheetAndLooksAlongCWithTheSettingKept) {
  const viewtest::fs::path ws = Worksheet("crystal.WS1");
  ShowFromSuite(ws);
  const std::string before = viewtest::Bytes(ws);
  state.ChangeViewAxis(2);
  const auto alongC = viewtest::Rows(renderer.matrix);
  // The setting "a: II (b,c,a)" chosen, which looks along a.
  state.m_nCrystalSetting = 1;
  window.crystalSetting = 1;
  state.ChangeViewAxis(0);
  ASSERT_NE(viewtest::Rows(renderer.matrix), alongC);
  ASSERT_TRUE(Redraw(state, renderer));
  EXPECT_EQ(viewtest::Bytes(ws), before);
  EXPECT_EQ(viewtest::Rows(renderer.matrix), alongC);
  EXPECT_EQ(state.m_nCrystalSetting, 1);
  EXPECT_EQ(window.crystalSetting, 1);
}

}  // namespace
