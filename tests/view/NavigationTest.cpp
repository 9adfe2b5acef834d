// Mouse navigation: the surface's mouse events, the two rotations about the
// rotation centre with their Shift locks, the moves and the unit conversions.
#include "ViewTestSupport.h"

#include <cmath>

namespace {

using viewtest::TurnBetween;

// One drag step's worth of degrees, as the view computes it.
double Degrees(double pixels) { return pixels * 3.1415926535 / 18; }

class Navigation : public viewtest::ViewTest {
protected:
  void SetUp() override {
    Show(viewtest::Cubic(4.0));
    state.SetSliderValue(25);
  }
  // A press at (x, y) in rotate mode with the free rotation chosen.
  void Press(int x, int y, bool shift = false, bool control = false) {
    keys.shift = shift;
    keys.control = control;
    state.MouseMove(x, y);
    ASSERT_TRUE(state.IsDragXY());
    ASSERT_TRUE(state.MouseDown(x, y));
  }
};

TEST_F(Navigation, ADragToTheRightTurnsAboutTheVerticalAxisThroughTheCentre) {
  // The centre off the model's origin, so that the turn moves the model.
  state.pRotCenterTranslate.Z(0.5);
  state.Render();
  const Vec4Block k = state.pRotCenter;
  const MatrixBlock before = renderer.matrix;
  const auto fixed = viewtest::ModelPoint(before, {k.x, k.y, k.z});

  Press(312, 176);
  state.MouseDrag(322, 176);
  const viewtest::Turn t = TurnBetween(before, renderer.matrix);
  EXPECT_NEAR(t.degrees, 1.745329, 1e-5);
  EXPECT_NEAR(t.axis[1], 1.0, 1e-6);
  // The model point at the centre stays there; the translation changed.
  const auto e = viewtest::Eye(renderer.matrix, fixed);
  EXPECT_NEAR(e[0], k.x, 1e-4);
  EXPECT_NEAR(e[2], k.z, 1e-4);
  EXPECT_NE(renderer.matrix(0, 3), before(0, 3));
  EXPECT_EQ(state.UiTranslateX(), state.ModelToUiTranslateXY(renderer.matrix(0, 3)));
  EXPECT_EQ(state.DownX(), 322);
}

struct Step {
  int x, y;         // the drag point, relative to the press
  int direction;    // the Shift lock afterwards
  double degrees;   // the turn of this step (0: none)
  std::array<double, 3> axis;
  bool applied;     // the step moved the last point
};

TEST_F(Navigation, ShiftLocksTheDragToOneAxisOrDiagonal) {
  const double s = std::sqrt(0.5);
  const struct {
    const char* name;
    std::vector<Step> steps;
  } sequences[] = {
      {"horizontal after the dead zone",
       {{3, 0, 0, 0, {}, false},
        {4, 0, 0, 0, {}, false},
        {6, 2, 1, Degrees(6), {0, 1, 0}, true},
        {6, 12, 1, 0, {}, true}}},
      {"straight down locks vertical", {{0, 6, 2, Degrees(6), {1, 0, 0}, true}, {9, 6, 2, 0, {}, true}}},
      {"straight across locks horizontal", {{-7, 0, 1, Degrees(7), {0, -1, 0}, true}}},
      {"ratio 2 is diagonal with equal signs", {{6, 3, 3, Degrees(3), {s, s, 0}, true},
                                                {11, 5, 3, Degrees(2), {s, s, 0}, true}}},
      {"opposite signs", {{8, -6, 4, Degrees(8), {-s, s, 0}, true}, {13, -8, 4, Degrees(5), {-s, s, 0}, true}}},
  };
  for (const auto& seq : sequences) {
    SCOPED_TRACE(seq.name);
    Press(300, 170, true);
    for (const Step& st : seq.steps) {
      SCOPED_TRACE(st.x);
      const MatrixBlock before = renderer.matrix;
      const int downX = state.DownX();
      state.MouseDrag(300 + st.x, 170 + st.y);
      EXPECT_EQ(state.DragDirection(), st.direction);
      const viewtest::Turn t = TurnBetween(before, renderer.matrix);
      EXPECT_NEAR(t.degrees, st.degrees, 1e-4);
      if (st.degrees != 0) {
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(t.axis[i], st.axis[i], 1e-5);
      }
      EXPECT_EQ(state.DownX(), st.applied ? 300 + st.x : downX);
    }
    state.MouseUp();
    EXPECT_EQ(state.DragDirection(), 0);
  }
}

TEST_F(Navigation, ControlWithoutMovementAppliesNoStep) {
  Press(300, 170, true, true);
  state.MouseDrag(310, 170);  // locks horizontal
  state.MouseDrag(310, 180);  // vertical only: nothing to turn
  EXPECT_EQ(state.DownY(), 170);
}

TEST_F(Navigation, ShiftTurnsAboutTheViewAxisInStepsOfAnEighthOfPi) {
  state.MouseMove(0, 0);  // far from the middle: the turn about the view axis
  ASSERT_FALSE(state.IsDragXY());
  keys.shift = true;
  // Points on a circle about the window's middle (312, 201).
  const auto at = [](double degrees) {
    const double r = 150, a = degrees * 3.14159265358979323846 / 180;
    return std::pair<int, int>{312 + static_cast<int>(std::lround(r * std::cos(a))),
                               201 + static_cast<int>(std::lround(r * std::sin(a)))};
  };
  ASSERT_TRUE(state.MouseDown(at(0).first, at(0).second));
  const MatrixBlock start = renderer.matrix;
  state.MouseDrag(at(20).first, at(20).second);
  EXPECT_EQ(TurnBetween(start, renderer.matrix).degrees, 0.0);
  EXPECT_EQ(state.DownX(), at(0).first);
  state.MouseDrag(at(50).first, at(50).second);
  const viewtest::Turn t = TurnBetween(start, renderer.matrix);
  EXPECT_NEAR(t.degrees, 45.0, 1e-4);
  EXPECT_NEAR(t.axis[2], -1.0, 1e-6);  // clockwise on the screen
  EXPECT_EQ(state.DownX(), at(50).first);

  // The window's middle gives no step.
  const MatrixBlock before = renderer.matrix;
  state.RotateZ(312, 201);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(renderer.matrix[i], before[i]);
}

TEST_F(Navigation, MovesFollowThePointer) {
  state.Scale = 2.0f;
  state.pViewMode = 2;
  state.MouseMove(100, 100);
  ASSERT_TRUE(state.MouseDown(100, 100));
  state.MouseDrag(110, 100);
  const float across = state.UiTranslateX();
  state.MouseDrag(110, 110);
  EXPECT_EQ(-state.UiTranslateY(), across);  // both divide by the width
  const double k = (std::abs(static_cast<double>(state.UiToModelTranslateZ(0))) + 0.1) / state.HomeZ();
  EXPECT_FLOAT_EQ(across, static_cast<float>(10.0 / 624 * 10 * 2 * k));

  keys.shift = true;
  ASSERT_TRUE(state.MouseDown(0, 0));
  const float x0 = state.UiTranslateX(), y0 = state.UiTranslateY();
  state.MouseDrag(10, 10);
  EXPECT_EQ(state.UiTranslateX(), static_cast<float>(x0 + static_cast<float>(50.0 / 624 * 10 * 2)));
  EXPECT_EQ(state.UiTranslateY(), static_cast<float>(y0 - static_cast<float>(50.0 / 353 * 10 * 2)));
}

TEST_F(Navigation, ZoomMovesModelAndCentreTogether) {
  state.pViewMode = 1;
  ASSERT_TRUE(state.MouseDown(100, 200));
  const float ui0 = state.UiTranslateZ();
  const double centre0 = state.pRotCenterTranslate.Z();
  state.MouseDrag(100, 150);  // up: away from the eye
  EXPECT_LT(state.UiTranslateZ(), ui0);
  EXPECT_LT(renderer.matrix(2, 3), static_cast<float>(-state.HomeZ()));
  EXPECT_NEAR(state.pRotCenterTranslate.Z() - centre0, state.UiTranslateZ() - ui0, 1e-6);
  EXPECT_EQ(state.DownY(), 150);
  keys.shift = true;
  ASSERT_TRUE(state.MouseDown(100, 200));
  const float ui1 = state.UiTranslateZ();
  state.MouseDrag(100, 210);
  EXPECT_EQ(state.UiTranslateZ(), static_cast<float>(ui1 - (-10 * 5 / 353.0)));
}

TEST_F(Navigation, WindowAndModelUnitsConvertBothWays) {
  EXPECT_EQ(state.UiToModelTranslateZ(0.0f), static_cast<float>(-state.HomeZ()));
  for (const float z : {-30.0f, -8.5f, 0.25f, 12.0f}) {
    // Within float precision of the home distance's magnitude.
    EXPECT_NEAR(state.UiToModelTranslateZ(state.ModelToUiTranslateZ(z)), z, 4e-7 * (state.HomeZ() + std::abs(z)));
    EXPECT_FLOAT_EQ(state.UiToModelTranslateXY(state.ModelToUiTranslateXY(z)), z);
  }
}

TEST_F(Navigation, TheMouseHandlersChooseTheOperationAndThePointer) {
  // Rotate mode: inside 0.4 x 353 = 141.2 pixels of the surface's middle
  // (312, 176) the free rotation, beyond it the turn about the view axis.
  state.MouseMove(312, 176 + 141);
  EXPECT_TRUE(state.IsDragXY());
  EXPECT_EQ(window.cursor, view::ViewCursor::Rotate);
  state.MouseMove(312, 176 + 142);
  EXPECT_FALSE(state.IsDragXY());
  EXPECT_EQ(window.cursor, view::ViewCursor::RotateZ);
  state.pViewMode = 1;
  state.MouseMove(0, 0);
  EXPECT_EQ(window.cursor, view::ViewCursor::Scale);
  state.pViewMode = 2;
  state.MouseMove(0, 0);
  EXPECT_EQ(window.cursor, view::ViewCursor::Move);
  state.MouseUp();
  EXPECT_EQ(window.cursor, view::ViewCursor::Standard);

  // Presses are refused while busy or without a model; a press takes the
  // modifiers of that moment.
  state.pInit = true;
  EXPECT_FALSE(state.MouseDown(5, 6));
  state.pInit = false;
  keys.control = true;
  EXPECT_TRUE(state.MouseDown(5, 6));
  EXPECT_TRUE(state.ControlKeyAtPress());
  EXPECT_FALSE(state.ShiftKeyAtPress());
  EXPECT_EQ(state.DownY(), 6);
  // A drag to the press point does nothing.
  const int repaints = window.repaints;
  state.MouseDrag(5, 6);
  EXPECT_EQ(window.repaints, repaints);
  state.Models.clear();
  EXPECT_FALSE(state.MouseDown(5, 6));
}

}  // namespace
