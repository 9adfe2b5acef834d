// The display switches: coloured axes, cell edges, box faces and projection.
#include "ViewTestSupport.h"

#include <functional>

namespace {

// Black is the default of Rgb, so it maps to (0, 0, 0) along with any value outside the three
// named colours.
enum Colour { Black, Red, Green, Blue };

Vector Rgb(Colour c) {
  switch (c) {
    case Red: return Vector(1, 0, 0);
    case Green: return Vector(0, 1, 0);
    case Blue: return Vector(0, 0, 1);
    default: return Vector(0, 0, 0);
  }
}

class Switches : public viewtest::ViewTest {
protected:
  // Visibility of the twelve edges and the colours of edges 0, 4 and 8.
  void ExpectEdges(bool all, bool axes, Colour c0, Colour c4, Colour c8) {
    // The edge list must hold exactly the twelve cell edges, or the per-edge checks below are
    // meaningless.
    ASSERT_EQ(renderer.grids.GetSize(), 12);
    for (std::int64_t i = 0; i < 12; ++i) {
      // Edges 0, 4 and 8 are the axis edges: their visibility follows `axes`, every other edge
      // follows `all`.
      const bool axis = i == 0 || i == 4 || i == 8;
      EXPECT_EQ(renderer.grids.GetGrid(i)->GetVisibility(), (axis ? axes : all) ? 1 : 0) << i;
    }
    const Colour colours[3] = {c0, c4, c8};
    for (int k = 0; k < 3; ++k)
      EXPECT_TRUE(renderer.grids.GetGrid(4 * k)->m_color.Compare(Rgb(colours[k]))) << 4 * k;
  }
};

TEST_F(Switches, TheAxisAndGridSwitchesOverTheTwelveEdges) {
  Show(viewtest::Cubic(4.0));
  ExpectEdges(true, true, Black, Black, Black);
  // The steps run in order on one view, each starting from the state the step before left, so
  // "axes on alone" means the grid is already off and only the three axis edges show.
  const struct {
    const char* name;
    void (view::ViewState::*action)();
    bool all, axes;
    Colour c0, c4, c8;
  } steps[] = {
      {"axes on", &view::ViewState::SwitchDrawCoordAxis, true, true, Red, Green, Blue},
      {"grid off", &view::ViewState::ToggleGridVisible, false, true, Red, Green, Blue},
      {"axes off", &view::ViewState::SwitchDrawCoordAxis, false, false, Black, Black, Black},
      {"axes on alone", &view::ViewState::SwitchDrawCoordAxis, false, true, Red, Green, Blue},
      {"grid on", &view::ViewState::ToggleGridVisible, true, true, Red, Green, Blue},
      {"axes off with the grid", &view::ViewState::SwitchDrawCoordAxis, true, true, Black, Black, Black},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(s.name);
    // Set before each switch so the check below shows that every switch clears it and forces the
    // edges to be rebuilt.
    state.GridInit = true;
    const int repaints = window.repaints;
    (state.*s.action)();
    ExpectEdges(s.all, s.axes, s.c0, s.c4, s.c8);
    EXPECT_FALSE(state.GridInit);
    // Each switch repaints exactly once.
    EXPECT_EQ(window.repaints, repaints + 1);
  }
}

TEST_F(Switches, SurfaceAndProjection) {
  Show(viewtest::Cubic(4.0));
  state.GridPlaneInit = true;
  state.SwitchDrawSurface();
  EXPECT_TRUE(state.DisplayMode());
  EXPECT_FALSE(state.GridPlaneInit);
  state.SwitchDrawSurface();
  EXPECT_FALSE(state.DisplayMode());

  // From slider 10, the first toggle goes to the parallel end (slider 0, half-angle 0.005,
  // renderer field 2 x 0.005 = 0.01); the second returns to slider 25, field 2 x 25 = 50.
  state.SetSliderValue(10);
  state.TogglePerspective();
  EXPECT_EQ(state.SliderValue(), 0);
  EXPECT_EQ(window.slider, 0);
  EXPECT_EQ(renderer.fieldOfView, 0.01);
  state.TogglePerspective();
  EXPECT_EQ(state.SliderValue(), 25);
  EXPECT_EQ(renderer.fieldOfView, 50.0);
}

TEST_F(Switches, AxisAndGridCommandsBeforeAnyModelDoNothing) {
  state.SwitchDrawCoordAxis();
  state.ToggleGridVisible();
  state.ChangeViewAxis(1);
  EXPECT_FALSE(state.DrawCoordAxis());
  EXPECT_FALSE(state.GridVisible());
  // Without a model none of the three commands changes a switch or repaints.
  EXPECT_EQ(window.repaints, 0);
  // A segment list too short for the axis edges is left as it is.
  Show(viewtest::Cubic(4.0));
  // With only three segments, edge 0 still turns red while edge 4 is expected to keep its black
  // colour.
  renderer.grids.SetSize(3);
  state.SwitchDrawCoordAxis();
  EXPECT_TRUE(renderer.grids.GetGrid(0)->m_color.Compare(Rgb(Red)));
  EXPECT_TRUE(renderer.grids.GetGrid(4)->m_color.Compare(Rgb(Black)));
}

TEST_F(Switches, ANewModelShowsTheAxisSwitchAsItStands) {
  Show(viewtest::Cubic(4.0));
  state.SwitchDrawCoordAxis();
  // Emptied before the second Show as a load does, so the new model's edges must be built with the
  // axis switch still on.
  renderer.grids.Reset();  // the load empties the renderer
  Show(viewtest::Cubic(5.0));
  EXPECT_TRUE(state.DrawCoordAxis());
  ExpectEdges(true, true, Red, Green, Blue);
}

}  // namespace
