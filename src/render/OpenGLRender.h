#pragma once
// The renderer: the scene holder of the main window.  It keeps what the
// window hands over after each load (the atom spheres, the line segments and
// a copy of the display-box faces), the camera values derived from the model
// extent and the projection angle and the drawing scale, and it owns the
// drawer that issues the GL calls and keeps the caches.
//
// The sphere and segment lists share their elements with the window's merged
// lists (recolouring a segment through mGrids changes it everywhere); the
// face block is a copy.  Everything runs on the user-interface thread; the
// drawing operations need the surface's GL context current.  The sphere
// positions as a frame turns them (for the orientation write-back) are the
// view's to compute (view::ViewState::GetRotatedAtoms): it holds the matrix.
#include <cstdint>
#include <memory>
#include <span>

#include "geometry/MatrixBlock.h"
#include "render/OpenGLDrawer.h"
#include "scene/Grid3D.h"
#include "scene/GroupElem3D.h"
#include "scene/ModelOpenGL.h"
#include "render/SphereMesh.h"

namespace OpenGLModule {

// The constant of SetPerspective's degree-to-radian conversion.
inline constexpr double kPerspectivePi = 3.1415926535898;

class OpenGLRender {
public:
  OpenGLRender() = default;

  // Appends a copy of e to mObjects.
  void Append(const Elem3D& e);
  // Appends the elements of g themselves to mObjects.
  void Append(const GroupElem3D& g);
  // GridPlane := the 96 floats of b.
  void Append(const GridPlaneBlock& b);
  // GridPlane := the first 96 floats of b; a shorter block is refused with
  // OutOfBoundsException and GridPlane stays as it was.
  void Append(std::span<const float> b);
  // Appends the segments of g themselves to mGrids.
  void AppendGrid(const GroupGrid3D& g);
  // The frame's scene: the grid lines (list 6, valid when gridValid), then
  // the count1 spheres of count2 triangles of `mesh` (valid when sphValid);
  // then glFlush.  A model of any size is drawn as spheres: the scene's
  // many-atoms flag only records that the display range was offered.
  void DrawAllObjects(const SphereMeshView& mesh, std::int64_t count1, std::int64_t count2, bool sphValid,
                      bool gridValid);
  // Three unit axes from the origin in the colours c1, c2, c3.
  void DrawCoord(const Vector& c1, const Vector& c2, const Vector& c3);
  // The low faces of the display box (c red, a green, b blue) with alpha
  // 0.1, unlit and seen from both sides (list 7).
  void DrawGridPlane(bool listValid);
  double GetFieldOfView() const { return FieldOfView; }
  // mObjects itself.
  GroupElem3D& GetGroup() { return mObjects; }
  double GetZHome() const { return HomeZ; }
  // Empties both lists; everything else stays.
  void Reset();
  // HomeZ := size / tan(halfAngle in radians), FieldOfView := 2 * halfAngle;
  // returns HomeZ.  width and height are not used.
  double SetPerspective(double size, double halfAngle, double width, double height);

  double FieldOfView = 0.0;
  GridPlaneBlock GridPlane{};
  double HomeZ = 0.0;
  GroupGrid3D mGrids;
  GroupElem3D mObjects;
  OpenGLDrawer m_clDrawer;
  float Scale = 0.0f;
};

}  // namespace OpenGLModule
