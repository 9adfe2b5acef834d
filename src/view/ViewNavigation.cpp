// Mouse navigation: the surface's mouse events, the two rotations about the
// rotation centre, the moves across and along the view, the projection
// slider, and the conversions between window and model units.
#include "view/ViewState.h"

#include "geometry/Rotation.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace view {

namespace {

// The pi of the drag angles, as the window writes it.
constexpr double kDragPi = 3.1415926535;
// The Shift step of RotateZ, pi / 8 as a float.
constexpr float kTurnStep = 0.3926991f;

// Degrees for a drag of d pixels.
double DragAngle(double d) { return d * kDragPi / 18; }

MatrixBlock RotationMatrix(double degrees, float x, float y, float z) {
  MatrixOpenGL r(degrees, x, y, z);
  return r.GenerateMatrix();
}

MatrixBlock Translation(const Vec4Block& v) {
  MatrixBlock t;
  OpenGLModule::IdentityMatrix(t);
  t(0, 3) = v.x;
  t(1, 3) = v.y;
  t(2, 3) = v.z;
  return t;
}

}  // namespace

// ---- Units ---------------------------------------------------------------------------

float ViewState::ModelToUiTranslateXY(float x) const { return static_cast<float>(x / pMoveScaleXY); }
// Window z is offset by the home distance: with pHomeZ 25 and pMoveScale 10, model z -15 is window
// z 1, and window z 0 is model z -pHomeZ.
float ViewState::ModelToUiTranslateZ(float z) const { return static_cast<float>((z + pHomeZ) / pMoveScale); }
float ViewState::UiToModelTranslateXY(float u) const { return static_cast<float>(pMoveScaleXY * u); }
float ViewState::UiToModelTranslateZ(float u) const { return static_cast<float>(pMoveScale * u - pHomeZ); }

// ---- Mouse events --------------------------------------------------------------------

bool ViewState::MouseDown(int x, int y) {
  // No press is taken without a model or before set-up ends; the modifier keys are read once here
  // and hold for the whole drag.
  if (!pHasModel() || pInit) return false;
  pDownX = x;
  pDownY = y;
  pShiftKey = m_keys.ShiftKey();
  pControlKey = m_keys.ControlKey();
  return true;
}

void ViewState::MouseMove(int x, int y) {
  switch (pViewMode) {
    case 0: {
      const int w = m_window.SurfaceWidth();
      const int h = m_window.SurfaceHeight();
      const double dx = x - w / 2;
      const double dy = y - h / 2;
      // A pointer within 0.4 of the shorter side from the surface centre rotates freely, and
      // beyond it rotates about the view axis: a 500 x 400 surface gives radius 160, and (350,
      // 300) lies 141 from (250, 200), so it rotates freely.
      const double radius = 0.4 * std::min(w, h);
      pIsDragXY = !(dx * dx + dy * dy > radius * radius);
      m_window.SetCursor(pIsDragXY ? ViewCursor::Rotate : ViewCursor::RotateZ);
      break;
    }
    case 1:
      pIsDragXY = false;
      m_window.SetCursor(ViewCursor::Scale);
      break;
    case 2:
      pIsDragXY = true;
      m_window.SetCursor(ViewCursor::Move);
      break;
    default:
      break;
  }
}

void ViewState::MouseDrag(int x, int y) {
  // An unmoved pointer neither turns the view nor repaints.
  if (x == pDownX && y == pDownY) return;
  switch (pViewMode) {
    case 0:
      if (pIsDragXY)
        RotateXY(x, y);
      else
        RotateZ(x, y);
      break;
    case 1:
      MoveZ(y);
      pDownX = x;
      pDownY = y;
      break;
    case 2:
      Move(x, y);
      break;
    default:
      break;
  }
  Render();
}

void ViewState::MouseUp() {
  if (pIsDragXY) m_window.SetCursor(ViewCursor::Standard);
  // The next Shift drag picks its direction afresh, and the next frame may put the rotation centre
  // back on the viewing axis if it has left the box.
  pDragDirection = 0;
  pCenterMoveSection = true;
  Render();
}

void ViewState::SliderValueChanged(int value) {
  m_sliderValue = value;
  // Slider value 0 selects kParallelHalfAngle; any other value is used as the half angle in
  // degrees.
  InitCamera(value == 0 ? kParallelHalfAngle : value);
  pCenterMoveSection = true;
  Render();
}

void ViewState::SetSliderValue(int value) {
  value = std::clamp(value, 0, kSliderMaximum);
  // An unchanged value returns before the camera is reset.
  if (value == m_sliderValue) return;
  m_window.ShowSliderValue(value);
  SliderValueChanged(value);
}

// ---- Rotations -----------------------------------------------------------------------

void ViewState::pTurnAboutCentre(const MatrixBlock& r) {
  const Vec4Block k = pRotCenter;
  const MatrixBlock toCentre = Translation(k);
  const MatrixBlock fromCentre = Translation(Vec4Block{-k.x, -k.y, -k.z, 0.0f});
  MatrixBlock& m = m_renderer.ModelViewMatrix();
  MatrixBlock a, b, c;
  // Multiplying toCentre x r x fromCentre in front of the view matrix turns the eye-space scene
  // about pRotCenter instead of about the eye origin.
  OpenGLModule::MultMatrix(toCentre, r, a);
  OpenGLModule::MultMatrix(a, fromCentre, b);
  OpenGLModule::MultMatrix(b, m, c);
  OpenGLModule::CopyMatrix(c, m);
  // The window-unit translations are refreshed from the turned matrix because UpdateFrame rebuilds
  // the translation column from them; without this the next frame would undo the shift that the
  // turn caused.
  pModelTranslate = Vector(m(0, 3), m(1, 3), m(2, 3));
  pUiTranslateX = ModelToUiTranslateXY(static_cast<float>(pModelTranslate.X()));
  pUiTranslateY = ModelToUiTranslateXY(static_cast<float>(pModelTranslate.Y()));
  pUiTranslateZ = ModelToUiTranslateZ(static_cast<float>(pModelTranslate.Z()));
}

void ViewState::RotateXY(int x, int y) {
  if (pDragDirection == 0 && pShiftKey) {
    const int ex = x - pDownX;
    const int ey = y - pDownY;
    // Inside a 4-pixel dead zone the down point is kept, so small moves add up until a direction
    // is chosen.
    if (std::abs(ex) <= 4 && std::abs(ey) <= 4) return;
    if (ey == 0) {
      pDragDirection = 1;
    } else {
      const double ratio = std::abs(static_cast<double>(ex) / ey);
      // A ratio above 2 locks the drag horizontal and one below 0.5 locks it vertical; anything
      // else is a diagonal: ex 10 and ey -8 give 1.25 with opposite signs, so direction 4.
      if (ratio > 2)
        pDragDirection = 1;
      else if (ratio < 0.5)
        pDragDirection = 2;
      else
        pDragDirection = (ex < 0) != (ey < 0) ? 4 : 3;
    }
  }
  double dx = x - pDownX;
  double dy = y - pDownY;
  switch (pDragDirection) {
    case 1:
      dy = 0;
      break;
    case 2:
      dx = 0;
      break;
    case 4:
      // The larger component wins and the other is set to match it along the anti-diagonal; case 3
      // does the same along the main diagonal.
      if (std::abs(dy) >= std::abs(dx))
        dx = -dy;
      else
        dy = -dx;
      break;
    case 3:
      if (std::abs(dy) >= std::abs(dx))
        dy = dx;
      else
        dx = dy;
      break;
    default:
      break;
  }
  if (pControlKey && dx == 0 && dy == 0) return;

  MatrixBlock r;
  if (pDragDirection == 4) {
    // DragAngle gives about 0.175 degrees a pixel, so a 10-pixel drag turns about 1.75 degrees; a
    // free drag turns about eye y for dx and about eye x for dy.
    r = RotationMatrix(DragAngle(dx), -1, 1, 0);
  } else if (pDragDirection == 3) {
    r = RotationMatrix(DragAngle(dx), 1, 1, 0);
  } else {
    const MatrixBlock r1 = RotationMatrix(DragAngle(dx), 0, 1, 0);
    const MatrixBlock r2 = RotationMatrix(DragAngle(dy), 1, 0, 0);
    OpenGLModule::MultMatrix(r2, r1, r);
  }
  pTurnAboutCentre(r);
  pDownX = x;
  pDownY = y;
}

void ViewState::RotateZ(int x, int y) {
  // The centre comes from the window size, not from the surface size that MouseMove uses.
  const int wc = m_window.WindowWidth() / 2;
  const int hc = m_window.WindowHeight() / 2;
  const float qx = static_cast<float>(x - wc);
  const float qy = static_cast<float>(y - hc);
  if (qx == 0.0f && qy == 0.0f) return;
  const double a1 = std::atan2(static_cast<double>(qy), static_cast<double>(qx));
  const float px = static_cast<float>(pDownX - wc);
  const float py = static_cast<float>(pDownY - hc);
  const double a0 = std::atan2(static_cast<double>(py), static_cast<double>(px));
  float turn = static_cast<float>(a0 - a1);
  if (pShiftKey) {
    // Turns of pi / 8 or less are ignored and leave the down point where it is; larger turns round
    // toward zero to whole steps: 0.9 rad is 2.29 steps, which gives 0.785.
    if (std::abs(turn) <= kTurnStep) return;
    const double steps = static_cast<double>(turn) / kTurnStep;
    turn = static_cast<float>((turn < 0 ? std::ceil(steps) : std::floor(steps)) * kTurnStep);
  }
  pTurnAboutCentre(RotationMatrix(turn * 180 / kDragPi, 0, 0, 1));
  pDownX = x;
  pDownY = y;
}

// ---- Moves ---------------------------------------------------------------------------

void ViewState::Move(int x, int y) {
  const double w = m_window.SurfaceWidth();
  const double h = m_window.SurfaceHeight();
  float du, dv;
  if (pShiftKey) {
    du = static_cast<float>((x - pDownX) * 5 / w * 10 * Scale);
    dv = static_cast<float>((y - pDownY) * 5 / h * 10 * Scale);
  } else {
    // Without Shift the step grows with the current depth over the depth at window z 0, so a far
    // model moves further per pixel.
    const double tz = m_renderer.ModelViewMatrix()(2, 3);
    const double k = (std::abs(tz) + 0.1) / std::abs(static_cast<double>(pModelViewZ0));
    du = static_cast<float>((x - pDownX) / w * 10 * Scale * k);
    dv = static_cast<float>((y - pDownY) / w * 10 * Scale * k);
  }
  pUiTranslateX = static_cast<float>(static_cast<double>(pUiTranslateX) + du);
  // Window y grows downward, so dv is subtracted.
  pUiTranslateY = static_cast<float>(static_cast<double>(pUiTranslateY) - dv);
  pDownX = x;
  pDownY = y;
}

void ViewState::MoveZ(int y) {
  const double h = m_window.SurfaceHeight();
  double dz;
  if (pShiftKey) {
    // Dragging up gives a positive dz, which lowers window z and so moves the model further along
    // -z.
    dz = (pDownY - y) * 5 / h;
  } else {
    const double tz = m_renderer.ModelViewMatrix()(2, 3);
    dz = (pDownY - y) / h / std::abs(static_cast<double>(pModelViewZ0)) * (std::abs(tz) + 0.1);
  }
  pUiTranslateZ = static_cast<float>(pUiTranslateZ - dz);
  // The rotation centre's window z moves by the same amount, so the centre stays with the model.
  pRotCenterTranslate.IncZ(-dz);
}

}  // namespace view
