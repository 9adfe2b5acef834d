// Looking along a cell axis and the crystal-setting frame.
#include "ViewTestSupport.h"

#include "view/ViewAxes.h"

#include <cmath>

namespace {

using viewtest::Rows;
using Rows3 = std::array<std::array<float, 3>, 3>;

// One axis choice and the 3x3 rows the renderer's matrix is expected to hold after it.
struct AxisCase {
  int axis;
  Rows3 rows;
};

class ViewAxes : public viewtest::ViewTest {};

// Each row set sends the chosen axis to eye z (row 2) and its reference axis to screen right (row
// 0): a with c right, b with a right, c with b right.
TEST_F(ViewAxes, RightAngledCellsAndNonCrystalsGiveTheTabledRows) {
  const AxisCase cases[] = {
      {0, {{{0, 0, 1}, {0, -1, 0}, {1, 0, 0}}}},
      {1, {{{1, 0, 0}, {0, 0, -1}, {0, 1, 0}}}},
      {2, {{{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}}}},
  };
  // Both kinds of scene must give the same rows, so a non-crystal is seen along the same fixed
  // axes as a right-angled cell.
  for (const bool crystal : {true, false}) {
    SCOPED_TRACE(crystal ? "crystal" : "non-crystal");
    state.m_clWS->m_isCrystal = crystal;
    Show(crystal ? viewtest::Cubic(5.0) : viewtest::Scene(false, {}, {viewtest::At("Au", 79, 0, 0, 0),
                                                                       viewtest::At("Au", 79, 3, 2, 1)}));
    for (const AxisCase& c : cases) {
      SCOPED_TRACE(c.axis);
      state.ChangeViewAxis(c.axis);
      const Rows3 got = Rows(renderer.matrix);
      for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) EXPECT_NEAR(got[i][j], c.rows[i][j], 1e-7) << i << "," << j;
      // Only the 3x3 part is checked against the table; the corner must stay 1 so the matrix
      // remains affine.
      EXPECT_EQ(renderer.matrix(3, 3), 1.0f);
    }
    // The crystal-setting frame is the view along c.
    EXPECT_EQ(Rows(state.CViewMatrix()), Rows(renderer.matrix));
  }
}

TEST_F(ViewAxes, AnObliqueCellIsSeenStraightAlongTheAxisWithTheReferenceToTheRight) {
  Show(viewtest::Scene(true, {4.0, 5.5, 7.0, 75, 100, 112}, {viewtest::At("Si", 14, 0.1, 0.2, 0.3)}));
  const Transform& t = *state.Models[0]->trans;
  // The axis that must point right for each view axis: c for a, a for b, b for c, as in the tabled
  // rows above.
  const int reference[3] = {2, 0, 1};
  for (int axis = 0; axis < 3; ++axis) {
    SCOPED_TRACE(axis);
    state.ChangeViewAxis(axis);
    const MatrixBlock& m = renderer.matrix;
    // Orthonormal with determinant +1.
    for (int i = 0; i < 3; ++i)
      for (int k = 0; k < 3; ++k) {
        // The dot product of rows i and k, summed in double; the rows must be orthonormal, so the
        // oblique cell's metric is not carried into the view.
        double dot = 0;
        for (int j = 0; j < 3; ++j) dot += static_cast<double>(m(i, j)) * m(k, j);
        EXPECT_NEAR(dot, i == k ? 1.0 : 0.0, 1e-6);
      }
    const double det = m(0, 0) * (m(1, 1) * m(2, 2) - m(1, 2) * m(2, 1)) -
                       m(0, 1) * (m(1, 0) * m(2, 2) - m(1, 2) * m(2, 0)) +
                       m(0, 2) * (m(1, 0) * m(2, 1) - m(1, 1) * m(2, 0));
    // A determinant of +1 rules out a mirrored view.
    EXPECT_NEAR(det, 1.0, 1e-6);
    // The view axis points at the viewer; the reference axis has no part
    // up or down the screen and points to the right.
    const auto eyeOf = [&](int cellAxis) {
      std::array<double, 3> v{};
      for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) v[i] += m(i, j) * t.Change[j][cellAxis];
      return v;
    };
    const auto view = eyeOf(axis);
    EXPECT_NEAR(view[0], 0, 1e-5);
    EXPECT_NEAR(view[1], 0, 1e-5);
    // Positive eye z means the chosen axis points at the viewer, not away from it.
    EXPECT_GT(view[2], 0);
    const auto ref = eyeOf(reference[axis]);
    EXPECT_NEAR(ref[1], 0, 1e-5);
    EXPECT_GT(ref[0], 0);
  }
}

TEST_F(ViewAxes, OtherAxesAndNoModelChangeNothingAndDoNotRedraw) {
  state.ChangeViewAxis(0);  // no model yet
  EXPECT_EQ(window.repaints, 0);
  Show(viewtest::Cubic(5.0));
  const MatrixBlock before = renderer.matrix;
  const int repaints = window.repaints;
  // Only 0, 1 and 2 are axes; 3 and -1 must leave all sixteen entries unchanged and not repaint.
  for (const int axis : {3, -1}) state.ChangeViewAxis(axis);
  EXPECT_EQ(window.repaints, repaints);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(renderer.matrix[i], before[i]);
}

TEST_F(ViewAxes, ChoosingAnAxisKeepsPanAndZoom) {
  Show(viewtest::Cubic(5.0));
  ShiftDrag(2, 20, 0);  // panned
  ShiftDrag(1, 0, 60);  // and zoomed
  const float x = state.UiTranslateX();
  const float z = state.UiTranslateZ();
  ASSERT_NE(x, 0.0f);
  ASSERT_NE(z, 0.0f);
  state.ChangeViewAxis(0);
  EXPECT_EQ(state.UiTranslateX(), x);
  EXPECT_EQ(state.UiTranslateZ(), z);
  // The frame wrote the kept translation into the new rotation.
  EXPECT_EQ(renderer.matrix(0, 3), state.UiToModelTranslateXY(x));
  EXPECT_EQ(renderer.matrix(2, 3), state.UiToModelTranslateZ(z));
}

}  // namespace
