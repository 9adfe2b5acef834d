/*
 * Keeps the window's scene and draws it. The Append overloads fill the sphere list, the segment
 * list and the face block, PrepareDrawData builds sphere meshes into mesh_, and DrawFrame
 * projects, loads the view matrix and hands lists and meshes to the drawer. mesh_, meshShape_ and
 * sphereCount_ link the two: a frame passes mesh_ to the drawer for release, and a later frame in
 * a context without the sphere snapshot rebuilds it from mObjects.
 */
#include "render/OpenGLRender.h"

#include <GL/glu.h>

#include <cmath>
#include <string>

#include "platform/RuntimeException.h"

namespace OpenGLModule {

namespace {
constexpr std::size_t kGridPlaneFloats = sizeof(GridPlaneBlock) / sizeof(float);
}

void OpenGLRender::Append(const Elem3D& e) { mObjects.Append(e); }

void OpenGLRender::Append(const GroupElem3D& g) { mObjects.Append(g); }

void OpenGLRender::Append(const GridPlaneBlock& b) { GridPlane = b; }

void OpenGLRender::Append(std::span<const float> b) {
  if (b.size() < kGridPlaneFloats)
    throw OutOfBoundsException("A face block holds " + std::to_string(kGridPlaneFloats) + " values; this one has " +
                               std::to_string(b.size()) + ".");
  // Spreads k over faces[face][corner][component] in steps of four; for example k = 37 goes to
  // faces[2][1][1].
  for (std::size_t k = 0; k < kGridPlaneFloats; ++k) GridPlane.faces[k / 16][k / 4 % 4][static_cast<int>(k % 4)] = b[k];
}

void OpenGLRender::AppendGrid(const GroupGrid3D& g) { mGrids.Append(g); }

void OpenGLRender::Reset() {
  mObjects.Reset();
  mGrids.Reset();
}

double OpenGLRender::SetPerspective(double size, double halfAngle, double, double) {
  // Example: size 10 and halfAngle 45 give tan(pi/4) = 1, so HomeZ = 10 and FieldOfView = 90, the
  // full angle that gluPerspective takes in DrawFrame.
  HomeZ = size / std::tan(halfAngle * kPerspectivePi / 180.0);
  FieldOfView = 2.0 * halfAngle;
  return HomeZ;
}

void OpenGLRender::DrawAllObjects(const SphereMeshView& mesh, std::int64_t count1, std::int64_t count2, bool sphValid,
                                  bool gridValid, SphereMesh* release) {
  m_clDrawer.DrawGrids(mGrids, gridValid);
  m_clDrawer.DrawAllSpheresIndex(mesh, count1, count2, sphValid, release);
  CurrentGL().glFlush();
}

void OpenGLRender::InitializeContext() { SetFixedState(); }

bool OpenGLRender::PrepareDrawData(platform::Window* parent, int nH, int nV, const GroupElem3D& spheres) {
  SphereMesh mesh;
  // Builds into a local mesh so that after a cancel mesh_, meshShape_ and sphereCount_ still
  // describe the meshes already drawn.
  if (PrepareDrawDataByThread(parent, nH, nV, spheres, mesh)) return true;
  mesh_ = std::move(mesh);
  meshShape_ = MeshShape{nH, nV};
  sphereCount_ = spheres.GetVisibleSize();
  return false;
}

void OpenGLRender::DrawFrame(const Frame& frame) {
  GLFunctions& gl = CurrentGL();
  gl.glClearColor(1.0f, 1.0f, 1.0f, 0.0f);
  gl.glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  gl.glViewport(0, 0, frame.width, frame.height);
  // The clear and the viewport run even without a model; the height check keeps the aspect ratio
  // below from dividing by zero.
  if (!frame.model || frame.height <= 0) return;
  gl.glMatrixMode(GL_PROJECTION);
  gl.glLoadIdentity();
  gluPerspective(FieldOfView, double(frame.width) / double(frame.height), frame.nearPlane, frame.farPlane);
  gl.glMatrixMode(GL_MODELVIEW);
  gl.glLoadMatrixf(m_clDrawer.pModelViewMatrix.data());
  gl.glScalef(Scale, Scale, Scale);

  // A context without the sphere snapshot (a new one) needs the meshes that
  // the last snapshot freed.
  const bool upload = !frame.sphValid || !m_clDrawer.HasSphereSnapshot();
  // Rebuilds only when a PrepareDrawData has left a shape and spheres and the meshes were already
  // released; the count is taken again from mObjects, which Append may have changed since.
  if (upload && mesh_.Empty() && sphereCount_ > 0 && meshShape_.nH > 0) {
    BuildSphereMesh(meshShape_.nH, meshShape_.nV, mObjects, mesh_);
    sphereCount_ = mObjects.GetVisibleSize();
  }
  // The GL buffers take the meshes over.
  DrawAllObjects(mesh_.View(), sphereCount_, meshShape_.TriangleCount(), frame.sphValid, frame.gridValid,
                 &mesh_);
  if (frame.gridPlane) DrawGridPlane(frame.gridPlaneValid);
}

void OpenGLRender::DrawGridPlane(bool listValid) {
  m_clDrawer.CallOrCompile(kListGridPlane, listValid, [this](GLFunctions&) {
    const struct {
      int face;
      Vector colour;
    } quads[] = {{0, Vector(1, 0, 0)}, {2, Vector(0, 1, 0)}, {4, Vector(0, 0, 1)}};
    for (const auto& q : quads) {
      // Only x, y and z of each of the face's four corners are read.
      const auto& v = GridPlane.faces[static_cast<std::size_t>(q.face)];
      auto corner = [&v](int j) {
        const Vec4Block& p = v[static_cast<std::size_t>(j)];
        return Vector(p.x, p.y, p.z);
      };
      m_clDrawer.DrawQuad(corner(0), corner(1), corner(2), corner(3), q.colour, 0.1f);
    }
  });
}

void OpenGLRender::DrawCoord(const Vector& c1, const Vector& c2, const Vector& c3) {
  const Vector origin(0, 0, 0);
  m_clDrawer.DrawArrow(origin, Vector(1, 0, 0), c1, c1, 1.0);
  m_clDrawer.DrawArrow(origin, Vector(0, 1, 0), c2, c2, 1.0);
  m_clDrawer.DrawArrow(origin, Vector(0, 0, 1), c3, c3, 1.0);
}

}  // namespace OpenGLModule
