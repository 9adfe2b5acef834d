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

  // What the window's frame shows.
  struct Frame {
    int width = 0;   // the surface in device pixels
    int height = 0;
    // A model is shown; otherwise the frame is only cleared.
    bool model = false;
    // The depth range of the projection.
    double nearPlane = 0.0;
    double farPlane = 0.0;
    // The caches' flags (see DrawAllObjects and DrawGridPlane) and whether
    // the display-box faces are drawn.
    bool sphValid = false;
    bool gridValid = false;
    bool gridPlane = false;
    bool gridPlaneValid = false;
  };

  // Sets the fixed GL state (SetFixedState) in a new context of the surface.
  void InitializeContext();
  // One frame of the window, the surface's context current: clears to white
  // over the whole surface; with a model, projects with FieldOfView and the
  // frame's depth range, loads the view matrix (m_clDrawer.pModelViewMatrix)
  // scaled by Scale and draws the scene (DrawAllObjects with the sphere
  // meshes, then the faces when gridPlane).
  void DrawFrame(const Frame& frame);
  // Builds the sphere meshes of `spheres` at (nH, nV) behind the sheet
  // "Preparing Draw Data for All Atoms" (PrepareDrawDataByThread); true when
  // the user cancelled.  They are built beside the drawn ones, which stay
  // as they were after a cancel.  The meshes are kept until a frame has put them into
  // GL buffers, then freed: a new context has them built again from the
  // sphere list (mObjects) at the same resolution, without a sheet.
  bool PrepareDrawData(platform::Window* parent, int nH, int nV, const GroupElem3D& spheres);
  // The spheres and triangles per sphere of the last PrepareDrawData.
  std::int64_t SphereCount() const { return sphereCount_; }
  std::int64_t TrianglesPerSphere() const { return meshShape_.TriangleCount(); }
  // The sphere meshes while they are held in memory (empty once drawn).
  const SphereMesh& Mesh() const { return mesh_; }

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
  // `release` as for OpenGLDrawer::DrawAllSpheresIndex.
  void DrawAllObjects(const SphereMeshView& mesh, std::int64_t count1, std::int64_t count2, bool sphValid,
                      bool gridValid, SphereMesh* release = nullptr);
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

private:
  SphereMesh mesh_;
  MeshShape meshShape_;
  std::int64_t sphereCount_ = 0;
};

}  // namespace OpenGLModule
