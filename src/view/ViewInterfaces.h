#pragma once
// What the model-view window's logic (ViewState) needs of its surroundings:
// the renderer, the window with its surface and controls, and the keyboard.
// The user-interface layer implements them over the real renderer and
// widgets; tests implement them with plain fields.
#include "geometry/MatrixBlock.h"
#include "scene/GroupElem3D.h"
#include "scene/Grid3D.h"
#include "scene/ModelOpenGL.h"

namespace view {

// The renderer as the view sees it: the spheres, segments and display-box
// faces it draws, the view matrix it loads every frame, its drawing scale
// and its camera.
class ViewRenderer {
public:
  virtual ~ViewRenderer() = default;

  // Drops every sphere and segment given so far (they stay their owners').
  virtual void Clear() {}
  // Appends the group's elements (segments) themselves, not copies.
  virtual void Append(const GroupElem3D& spheres) = 0;
  virtual void AppendGrid(const GroupGrid3D& grid) = 0;
  // Takes a copy of the display-box faces.
  virtual void SetGridPlane(const GridPlaneBlock& faces) = 0;
  virtual const GridPlaneBlock& GridPlane() const = 0;
  // Every sphere and every segment given so far.
  virtual const GroupElem3D& Objects() const = 0;
  virtual GroupGrid3D& Grids() = 0;
  // The view matrix (model to eye space), changed in place by the view.
  virtual MatrixBlock& ModelViewMatrix() = 0;
  // The uniform scale applied after the view matrix in every frame.
  virtual float Scale() const = 0;
  virtual void SetScale(float scale) = 0;
  // Keeps the field of view (2 x halfAngle degrees) and returns the home
  // distance size / tan(halfAngle x 3.1415926535898 / 180).
  virtual double SetPerspective(double size, double halfAngle, double width, double height) = 0;
  // Builds the sphere meshes of the visible spheres with nH x nV detail
  // behind a progress sheet; true when the user cancelled.  The new meshes
  // replace the drawn ones only when the build completes: a cancelled or
  // failed build leaves the frames drawing what they drew before.
  virtual bool PrepareDrawData(int nH, int nV, const GroupElem3D& spheres) = 0;
};

// The pointer shapes of the view.
enum class ViewCursor { Standard, Wait, Rotate, RotateZ, Scale, Move };

// The window: its size and its surface's, the repaint of the surface, the
// pointer, and the two controls whose shown value the logic sets.
class ViewWindow {
public:
  virtual ~ViewWindow() = default;

  virtual int SurfaceWidth() const = 0;
  virtual int SurfaceHeight() const = 0;
  virtual int WindowWidth() const = 0;
  virtual int WindowHeight() const = 0;
  // Asks for the surface to be drawn; the frame's state is already updated
  // (ViewState::Render), so the drawing only reads it.
  virtual void Repaint() = 0;
  virtual void SetCursor(ViewCursor cursor) = 0;
  // The projection slider shows `value` (no change event follows).
  virtual void ShowSliderValue(int value) = 0;
  // The crystal-setting pop-up shows entry `setting`.
  virtual void ShowCrystalSetting(int setting) = 0;
};

// The state of the modifier keys at the moment of the call.
class KeyboardModifiers {
public:
  virtual ~KeyboardModifiers() = default;
  virtual bool ShiftKey() const = 0;
  virtual bool ControlKey() const = 0;
};

}  // namespace view
