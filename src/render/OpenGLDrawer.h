#pragma once
// The drawer: the fixed-function GL calls of the renderer and the caches of
// what it draws.
//
// Live drawing: all atom spheres in one indexed draw (DrawAllSpheresIndex),
// the cell or box edges as smooth blended lines, black ones 1 px wide and
// coloured ones 2 px (DrawGrids, DrawLine), and translucent quads for the
// display-box faces (DrawQuad).  The point cloud (DrawObjectByPoints) and the
// primitives after it in the class are kept small: nothing in the program
// calls them.
//
// Caches.  A drawing operation that takes `listValid` replays its cache when
// the flag is true and otherwise draws while replacing the cache, so a frame
// drawn with the flag set shows what was cached, whatever changed in the
// arrays, colours or visibilities since.  The flags belong to the caller.
// The grid lines (list 6), the box faces (list 7), the point cloud (list 5)
// and the icospheres (lists 1 to 3) are GL display lists with those fixed
// numbers.  The spheres are kept as a snapshot in GL buffer objects: on
// Mesa's software renderer a frame of 100,000 spheres (12 million triangles)
// drawn from buffer objects took 0.3 to 0.7 times as long as a direct draw of
// the client arrays, while a display list replayed no faster than the direct
// // draw and took 3.5 s to compile (bench/render_frame.cpp).  A cache that was
// never made in the current context (a new context) is made whatever the
// flag says.
//
// Every operation runs with a GL context current, on its thread.  Bad input
// (an index block shorter than count1 * count2 * 3, an index past the vertex
// blocks, a point block shorter than its count) is refused with
// OutOfBoundsException before any GL call.
#include <QOpenGLFunctions_2_1>
#include <QPointer>

#include <array>
#include <cstdint>
#include <span>

#include "geometry/MatrixBlock.h"
#include "geometry/Vector.h"
#include "render/SphereMesh.h"

class Elem3D;
class Grid3D;
class GroupGrid3D;
class QOpenGLContext;

namespace OpenGLModule {

using GLFunctions = QOpenGLFunctions_2_1;

// The GL functions of the current context.  Throws RuntimeException when no
// context is current or it offers no fixed-function GL 2.1.
GLFunctions& CurrentGL();

// Sets the fixed GL state that the drawer relies on, once per new context
// (the surface's initializeGL): depth test (LEQUAL), smooth shading, light 0
// with ambient 0.2 from the direction (-0.578, 0.578, 0.578), colour material
// for ambient and diffuse, normalised normals, clockwise front faces and
// back-face culling.  The modelview matrix should be the identity, so that the
// light's direction is in eye coordinates.
void SetFixedState();

// The fixed display-list numbers (4 is not used).
inline constexpr GLuint kListLowSph = 1;
inline constexpr GLuint kListMidSph = 2;
inline constexpr GLuint kListHQSph = 3;
inline constexpr GLuint kListAtoms = 5;
inline constexpr GLuint kListGrids = 6;
inline constexpr GLuint kListGridPlane = 7;

// A table of triples of floats (the icosphere's vertices and faces).
class TriangleVec {
public:
  // `count` triples of zeros; `width` is the bytes of one value (always 4).
  TriangleVec(std::int64_t count, int width);
  // Triple i (its block can be handed to glVertex3fv and glNormal3fv).
  const CoordBlock& GetElem(std::int64_t i) const;
  double GetElem1(std::int64_t i) const { return GetElem(i).x; }
  double GetElem2(std::int64_t i) const { return GetElem(i).y; }
  double GetElem3(std::int64_t i) const { return GetElem(i).z; }
  // Stores a, b, c as floats into triple i.
  void SetElem(std::int64_t i, double a, double b, double c);

  std::vector<CoordBlock> mBlock;
  int mBytes;
  std::int64_t mElem;
};

class OpenGLDrawer {
public:
  OpenGLDrawer();
  // Frees the sphere snapshot when its context is current.
  ~OpenGLDrawer();
  OpenGLDrawer(const OpenGLDrawer&) = delete;
  OpenGLDrawer& operator=(const OpenGLDrawer&) = delete;

  // All spheres: count1 * count2 * 3 indices (count1 spheres of count2
  // triangles) over the vertex, normal and colour arrays.  With `release`
  // (the mesh that `mesh` views), a new snapshot frees the mesh's blocks as
  // GL takes their copies, so the meshes are never held twice whole.
  void DrawAllSpheresIndex(const SphereMeshView& mesh, std::int64_t count1, std::int64_t count2, bool listValid,
                           SphereMesh* release = nullptr);
  // The sphere snapshot exists in the current context: a frame with
  // listValid set draws it without reading the mesh blocks.
  bool HasSphereSnapshot() const;
  // Every segment of g with visibility 1, 1 px wide when its colour is
  // exactly black, else 2 px (list 6).
  void DrawGrids(const GroupGrid3D& g, bool listValid);
  // One smooth line; leaves lighting and line smoothing on, blending off.
  void DrawLine(const Vector& a, const Vector& b, const Vector& colour, double width);
  // One translucent unlit quad seen from both sides; leaves lighting and
  // culling on, blending off.
  void DrawQuad(const Vector& p0, const Vector& p1, const Vector& p2, const Vector& p3, const Vector& colour,
                float alpha);
  // Replays the display list `list` when listValid and it exists in this
  // context; otherwise compiles it while drawing with draw(gl).
  template <class Draw>
  void CallOrCompile(GLuint list, bool listValid, Draw&& draw);

  // The point cloud: count positions of three floats, black, 1 px (list 5,
  // valid while m_isPointsInit).
  void DrawObjectByPoints(std::span<const float> points, std::int64_t count);
  void DrawPoints(std::span<const float> points, const Vector& colour, double size, std::int64_t count);

  // Primitives that nothing in the program calls.
  void DrawArrow(const Vector& a, const Vector& b, const Vector& colourA, const Vector& colourB, double width);
  void DrawAtomBySphere(const Elem3D& e);
  void DrawDisc(double size);
  void DrawGrid(const Grid3D& s);
  void DrawObject(const Elem3D& e);
  void DrawObjectByDisc(const Elem3D& e);
  // Scales the current matrix by size and draws the unit icosphere of
  // quality 0, 1 or 2 (20 * 4^quality triangles, lists 1 to 3).
  void DrawSphere(double size, int quality);
  void DrawTriangle(const CoordBlock& A, const CoordBlock& B, const CoordBlock& C, float size);
  // Deletes lists 1 to 3 and clears their flags and the disc's.
  void Reset();
  void Subdivide(const CoordBlock& A, const CoordBlock& B, const CoordBlock& C, int depth, float size);

  bool m_isDiscInit = false;
  bool m_isHQSphInit = false;
  bool m_isLowSphInit = false;
  bool m_isMidSphInit = false;
  bool m_isPointsInit = false;
  // The disc quad's corners: a unit square around the origin in the x-y
  // plane, matching the texture coordinates (0,0), (0,1), (1,1), (1,0).
  std::array<Vec4Block, 4> pAtomQuad{{{-0.5f, -0.5f, 0, 1}, {-0.5f, 0.5f, 0, 1}, {0.5f, 0.5f, 0, 1},
                                      {0.5f, -0.5f, 0, 1}}};
  // The window's view matrix; the drawer never reads it.
  MatrixBlock pModelViewMatrix;
  MatrixBlock pProjectionMatrix;

private:
  // The current context's functions; forgets every cache made in another.
  GLFunctions& Bind();
  void Line(GLFunctions& gl, const Vector& a, const Vector& b, const Vector& colourA, const Vector& colourB,
            double width);
  void DrawSnapshot(GLFunctions& gl) const;
  // One element: DrawAtomBySphere (spheres only, whatever its kind),
  // DrawObject (spheres and discs by kind) or DrawObjectByDisc (discs only).
  void DrawElement(const Elem3D& e, bool spheres, bool discs);
  void FreeSnapshot();

  QPointer<QOpenGLContext> context_;
  std::array<bool, 8> lists_{};  // display list n exists in context_
  // The sphere snapshot: one buffer with vertices, normals and colours one
  // after the other, one with the indices.
  //
  // When the index block numbers every mesh alike (mesh m's indices are
  // mesh 0's plus m * V, as the builder makes them) and a mesh has at most
  // 65,536 vertices, the index buffer holds only one batch of meshes in
  // 16-bit indices, and the meshes are drawn batch by batch with the vertex
  // arrays pointed at each batch's first vertex: the same triangles in the
  // same order, without a GL copy of the whole index block.
  struct Snapshot {
    bool made = false;
    GLuint buffers[2] = {0, 0};
    std::int64_t indexCount = 0;
    std::size_t normalOffset = 0;
    std::size_t colourOffset = 0;
    std::int64_t batch = 0;          // meshes per batch (0: one 32-bit index buffer)
    std::int64_t meshes = 0;
    std::int64_t meshVertices = 0;
    std::int64_t meshIndices = 0;
  } snapshot_;
};

template <class Draw>
void OpenGLDrawer::CallOrCompile(GLuint list, bool listValid, Draw&& draw) {
  GLFunctions& gl = Bind();
  if (listValid && lists_[list]) {
    gl.glCallList(list);
    return;
  }
  lists_[list] = false;
  gl.glNewList(list, GL_COMPILE_AND_EXECUTE);
  struct EndList {
    GLFunctions& gl;
    ~EndList() { gl.glEndList(); }
  } end{gl};
  draw(gl);
  lists_[list] = true;
}

}  // namespace OpenGLModule
