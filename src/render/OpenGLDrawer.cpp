/*
 * Issues the renderer's fixed-function GL 2.1 calls through CurrentGL, which fetches the function
 * table of whichever context is current. Every drawing method goes through Bind first, which
 * notices a change of context and forgets every display-list flag and the sphere snapshot, so
 * caches are rebuilt in the new context. DrawAllSpheresIndex builds the spheres into two buffer
 * objects and DrawSnapshot replays them, with BatchIndices shrinking a uniformly numbered index
 * block to one batch of 16-bit indices. Grids and points go through CallOrCompile display lists,
 * while icospheres and the disc manage lists 1 to 3 by hand. Size checks run before the old
 * snapshot or list is touched.
 */
#include "render/OpenGLDrawer.h"

#include <QOpenGLContext>
#include <QOpenGLVersionFunctionsFactory>

#include <algorithm>
#include <vector>
#include <limits>
#include <string>

#include "platform/RuntimeException.h"
#include "scene/Grid3D.h"
#include "scene/GroupElem3D.h"

namespace OpenGLModule {

// The table is looked up and initializeOpenGLFunctions is run on every call; a null table or a
// failed initialisation becomes a RuntimeException.
GLFunctions& CurrentGL() {
  QOpenGLContext* context = QOpenGLContext::currentContext();
  if (context == nullptr) throw RuntimeException("No OpenGL context is current.");
  auto* gl = QOpenGLVersionFunctionsFactory::get<GLFunctions>(context);
  if (gl == nullptr || !gl->initializeOpenGLFunctions())
    throw RuntimeException("The OpenGL context offers no fixed-function OpenGL 2.1.");
  return *gl;
}

// The light's position has w = 0, so light 0 is directional, and GL transforms it by the modelview
// matrix current at the glLightfv call. LEQUAL with a clear depth of 1.0 still passes fragments at
// the far plane or redrawn at an equal depth.
void SetFixedState() {
  GLFunctions& gl = CurrentGL();
  const GLfloat ambient[] = {0.2f, 0.2f, 0.2f, 1.0f};
  const GLfloat direction[] = {-0.578f, 0.578f, 0.578f, 0.0f};
  gl.glMatrixMode(GL_PROJECTION);
  gl.glMatrixMode(GL_MODELVIEW);
  gl.glShadeModel(GL_SMOOTH);
  gl.glEnable(GL_LIGHT0);
  gl.glClearDepth(1.0);
  gl.glEnable(GL_DEPTH_TEST);
  gl.glDepthFunc(GL_LEQUAL);
  gl.glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_FASTEST);
  gl.glColorMaterial(GL_FRONT, GL_AMBIENT_AND_DIFFUSE);
  gl.glEnable(GL_COLOR_MATERIAL);
  gl.glLightfv(GL_LIGHT0, GL_AMBIENT, ambient);
  gl.glLightfv(GL_LIGHT0, GL_POSITION, direction);
  gl.glEnable(GL_LIGHTING);
  gl.glEnable(GL_NORMALIZE);
  // Clockwise winding counts as front, so back culling keeps only triangles wound clockwise on
  // screen.
  gl.glFrontFace(GL_CW);
  gl.glEnable(GL_CULL_FACE);
  gl.glCullFace(GL_BACK);
}

// --- TriangleVec -------------------------------------------------------------

TriangleVec::TriangleVec(std::int64_t count, int width)
    : mBlock(static_cast<std::size_t>(std::max<std::int64_t>(count, 0))), mBytes(width), mElem(count) {}

const CoordBlock& TriangleVec::GetElem(std::int64_t i) const {
  // A negative count gives an empty block but keeps mElem negative, so every i fails this test.
  if (i < 0 || i >= mElem) throw OutOfBoundsException("Triple " + std::to_string(i) + " of " + std::to_string(mElem));
  return mBlock[static_cast<std::size_t>(i)];
}

void TriangleVec::SetElem(std::int64_t i, double a, double b, double c) {
  // Called only for its bounds check, so a bad i throws before anything is stored.
  GetElem(i);  // bounds
  mBlock[static_cast<std::size_t>(i)] = {static_cast<float>(a), static_cast<float>(b), static_cast<float>(c)};
}

// --- OpenGLDrawer --------------------------------------------------------------

namespace {

// The three client arrays that a snapshot draw enables and disables together.
constexpr GLenum kClientArrays[] = {GL_VERTEX_ARRAY, GL_NORMAL_ARRAY, GL_COLOR_ARRAY};

// The largest index count of one glDrawElements call (a multiple of 3).
constexpr std::int64_t kMaxDrawIndices = std::numeric_limits<GLsizei>::max() / 3 * 3;

// Exact comparison: a colour of (0, 0, 0.001) counts as coloured and gets the 2 px width.
bool IsBlack(const Vector& c) { return c.X() == 0 && c.Y() == 0 && c.Z() == 0; }

// While a buffer is bound, GL reads the pointer arguments of the array and draw calls as byte
// offsets into it.
const void* Offset(std::size_t bytes) { return reinterpret_cast<const void*>(bytes); }

// One batch of meshes in 16-bit indices when `indices` numbers `meshes`
// meshes alike (mesh m's indices are mesh 0's plus m * V, with V =
// vertexCount / meshes, and mesh 0's lie below V) and V is at most 65,536;
// otherwise empty.  The batch holds as many meshes as 16-bit indices can
// number, at most `meshes`.
std::vector<std::uint16_t> BatchIndices(std::span<const std::uint32_t> indices, std::int64_t meshes,
                                        std::size_t vertexCount) {
  constexpr std::size_t kShortVertices = 65536;
  // The vertices must split evenly; 30 vertices over 3 meshes gives V = 10, while 31 returns
  // empty.
  if (meshes <= 0 || vertexCount % static_cast<std::size_t>(meshes) != 0) return {};
  const std::size_t V = vertexCount / static_cast<std::size_t>(meshes);
  const std::size_t n = indices.size() / static_cast<std::size_t>(meshes);
  // A V above 65,536 would need indices past 65,535, and a remainder of indices means the meshes
  // differ in size.
  if (V == 0 || V > kShortVertices || n * static_cast<std::size_t>(meshes) != indices.size()) return {};
  const std::span<const std::uint32_t> first = indices.first(n);
  // Mesh 0 may use only its own V vertices, so its indices plus m * V stay inside mesh m.
  if (std::ranges::any_of(first, [V](std::uint32_t i) { return i >= V; })) return {};
  for (std::size_t m = 1; m < static_cast<std::size_t>(meshes); ++m) {
    const std::uint32_t* mesh = indices.data() + m * n;
    // Mesh m must equal mesh 0 shifted by m * V; with V = 10, mesh 2's copy of index 3 must be 23,
    // and one mismatch returns empty.
    const auto base = static_cast<std::uint32_t>(m * V);
    for (std::size_t k = 0; k < n; ++k)
      if (mesh[k] != first[k] + base) return {};
  }
  // With V = 642 a batch holds 65,536 / 642 = 102 meshes, whose largest index is 101 * 642 + 641 =
  // 65,483; with only 50 meshes the batch is all 50.
  const std::size_t batch = std::min(kShortVertices / V, static_cast<std::size_t>(meshes));
  std::vector<std::uint16_t> out;
  out.reserve(batch * n);
  for (std::size_t m = 0; m < batch; ++m)
    for (std::uint32_t i : first) out.push_back(static_cast<std::uint16_t>(i + m * V));
  return out;
}

void Vertex(GLFunctions& gl, const Vector& v) {
  // GetAsBlock yields floats, the type glVertex3fv takes.
  const CoordBlock b = v.GetAsBlock();
  gl.glVertex3fv(b.data());
}

}  // namespace

OpenGLDrawer::OpenGLDrawer() = default;

OpenGLDrawer::~OpenGLDrawer() {
  // Buffer names belong to their context, so they are deleted only while that context is current;
  // otherwise no delete call is made.
  if (context_ != nullptr && context_ == QOpenGLContext::currentContext()) FreeSnapshot();
}

GLFunctions& OpenGLDrawer::Bind() {
  GLFunctions& gl = CurrentGL();
  QOpenGLContext* current = QOpenGLContext::currentContext();
  // A different current context, or a destroyed one that turned the QPointer null, has none of
  // these lists or buffers. Flags and snapshot are cleared without GL deletes, which would act on
  // the new context.
  if (context_ != current) {
    context_ = current;
    lists_.fill(false);
    snapshot_ = {};
  }
  return gl;
}

void OpenGLDrawer::FreeSnapshot() {
  // Nonzero names mean glGenBuffers ran; the cleared snapshot has made false, so the next draw
  // rebuilds it.
  if (snapshot_.buffers[0] != 0) CurrentGL().glDeleteBuffers(2, snapshot_.buffers);
  snapshot_ = {};
}

void OpenGLDrawer::DrawAllSpheresIndex(const SphereMeshView& mesh, std::int64_t count1, std::int64_t count2,
                                       bool listValid, SphereMesh* release) {
  GLFunctions& gl = Bind();
  // With a snapshot in this context and listValid set, the mesh and counts are neither read nor
  // checked.
  if (listValid && snapshot_.made) {
    DrawSnapshot(gl);
    return;
  }

  // Check everything the draw would read before any GL call.
  if (count1 < 0 || count2 < 0 || (count2 > 0 && count1 > std::numeric_limits<std::int64_t>::max() / 3 / count2))
    throw OutOfBoundsException("Cannot draw " + std::to_string(count1) + " spheres of " + std::to_string(count2) +
                               " triangles.");
  // The check above keeps count1 at most max / 3 / count2, so this product fits in int64; 100,000
  // spheres of 1,280 triangles give 384,000,000 indices.
  const std::int64_t indexCount = count1 * count2 * 3;
  if (static_cast<std::uint64_t>(indexCount) > mesh.indices.size())
    throw OutOfBoundsException("The index block holds " + std::to_string(mesh.indices.size()) +
                               " indices; drawing needs " + std::to_string(indexCount) + ".");
  const std::span<const std::uint32_t> indices = mesh.indices.first(static_cast<std::size_t>(indexCount));
  // The highest index named plus one is the vertex count the blocks must cover; a largest index of
  // 641 means 642 vertices, so the vertices block needs 1,926 floats.
  const std::size_t vertexCount = indices.empty() ? 0 : std::size_t{*std::ranges::max_element(indices)} + 1;
  const struct {
    std::size_t have, perVertex;
  } blocks[] = {{mesh.vertices.size(), 3}, {mesh.normals.size(), kNormalValues}, {mesh.colours.size(), kColourValues}};
  // Each block is checked against its own values per vertex, and the first short one throws.
  for (const auto& block : blocks) {
    if (block.have < block.perVertex * vertexCount)
      throw OutOfBoundsException("An index names vertex " + std::to_string(vertexCount - 1) +
                                 ", past the vertex blocks (" + std::to_string(block.have / block.perVertex) +
                                 " vertices).");
  }

  // The old snapshot is freed only after every check has passed, so a refused call keeps it.
  FreeSnapshot();
  if (indexCount > 0) {
    // Vertices, normals and colours one after the other, each block starting
    // on a 4-byte boundary.
    const std::size_t vertexBytes = vertexCount * 3 * sizeof(float);
    const std::size_t normalBytes = vertexCount * kNormalValues * sizeof(std::int16_t);
    const std::size_t colourBytes = vertexCount * kColourValues * sizeof(std::uint8_t);
    // With 642 vertices the positions take 642 * 12 = 7,704 bytes, so the normals start at byte
    // 7,704.
    snapshot_.normalOffset = vertexBytes;
    snapshot_.colourOffset = vertexBytes + normalBytes;
    gl.glGenBuffers(2, snapshot_.buffers);
    // The indices first, so that with `release` the meshes are held twice
    // only in part.
    const std::vector<std::uint16_t> batch = BatchIndices(indices, count1, vertexCount);
    gl.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, snapshot_.buffers[1]);
    if (!batch.empty()) {
      snapshot_.meshes = count1;
      snapshot_.meshVertices = static_cast<std::int64_t>(vertexCount) / count1;
      snapshot_.meshIndices = indexCount / count1;
      // Meshes per batch: a batch of 102 * meshIndices indices gives 102.
      snapshot_.batch = static_cast<std::int64_t>(batch.size()) / snapshot_.meshIndices;
      gl.glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(batch.size() * sizeof(std::uint16_t)),
                      batch.data(), GL_STATIC_DRAW);
    } else {
      gl.glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size_bytes()), indices.data(),
                      GL_STATIC_DRAW);
    }
    gl.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    // Only the index block goes here, since GL holds its copy; the vertex blocks are still read
    // from `mesh` below.
    if (release != nullptr) release->sIndex.Release();
    gl.glBindBuffer(GL_ARRAY_BUFFER, snapshot_.buffers[0]);
    // The buffer is sized once for all three blocks without data, then filled block by block at
    // the offsets computed above.
    gl.glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertexBytes + normalBytes + colourBytes), nullptr,
                    GL_STATIC_DRAW);
    gl.glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(vertexBytes), mesh.vertices.data());
    gl.glBufferSubData(GL_ARRAY_BUFFER, static_cast<GLintptr>(snapshot_.normalOffset),
                       static_cast<GLsizeiptr>(normalBytes), mesh.normals.data());
    gl.glBufferSubData(GL_ARRAY_BUFFER, static_cast<GLintptr>(snapshot_.colourOffset),
                       static_cast<GLsizeiptr>(colourBytes), mesh.colours.data());
    gl.glBindBuffer(GL_ARRAY_BUFFER, 0);
  }
  // The rest of the mesh is released whatever the index count; a zero-index snapshot is still
  // marked made and replays as nothing.
  if (release != nullptr) release->Release();
  snapshot_.indexCount = indexCount;
  snapshot_.made = true;
  DrawSnapshot(gl);
}

bool OpenGLDrawer::HasSphereSnapshot() const {
  return snapshot_.made && context_ != nullptr && context_ == QOpenGLContext::currentContext();
}

void OpenGLDrawer::DrawSnapshot(GLFunctions& gl) const {
  // An empty snapshot binds and draws nothing.
  if (snapshot_.indexCount == 0) return;
  for (GLenum array : kClientArrays) gl.glEnableClientState(array);
  gl.glBindBuffer(GL_ARRAY_BUFFER, snapshot_.buffers[0]);
  gl.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, snapshot_.buffers[1]);
  // The arrays from vertex `first` on.
  auto point = [&gl, this](std::int64_t first) {
    // Offsets for vertex v: positions are tightly packed at 12 bytes each, normals use an explicit
    // stride of kNormalValues shorts, and colours are tightly packed bytes.
    const auto v = static_cast<std::size_t>(first);
    gl.glVertexPointer(3, GL_FLOAT, 0, Offset(v * 3 * sizeof(float)));
    gl.glNormalPointer(GL_SHORT, static_cast<GLsizei>(kNormalValues * sizeof(std::int16_t)),
                       Offset(snapshot_.normalOffset + v * kNormalValues * sizeof(std::int16_t)));
    gl.glColorPointer(static_cast<GLint>(kColourValues), GL_UNSIGNED_BYTE, 0,
                      Offset(snapshot_.colourOffset + v * kColourValues));
  };
  if (snapshot_.batch > 0) {
    // With 250 meshes in batches of 102, draws start at meshes 0, 102 and 204 and cover 102, 102
    // and 46 meshes. Each draw reuses the same 16-bit indices from offset 0 against arrays moved
    // to that batch's first vertex.
    for (std::int64_t first = 0; first < snapshot_.meshes; first += snapshot_.batch) {
      const std::int64_t n = std::min(snapshot_.batch, snapshot_.meshes - first);
      point(first * snapshot_.meshVertices);
      gl.glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(n * snapshot_.meshIndices), GL_UNSIGNED_SHORT, Offset(0));
    }
    gl.glBindBuffer(GL_ARRAY_BUFFER, 0);
    gl.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    for (GLenum array : kClientArrays) gl.glDisableClientState(array);
    return;
  }
  point(0);
  // The array pointers keep the buffer they were set with, so the array binding can go before
  // drawing; the element buffer stays bound for the index offsets.
  gl.glBindBuffer(GL_ARRAY_BUFFER, 0);
  // kMaxDrawIndices is 2,147,483,646, the largest multiple of 3 a GLsizei holds, so each chunk
  // ends on a whole triangle and its byte offset advances 4 bytes per index.
  for (std::int64_t first = 0; first < snapshot_.indexCount; first += kMaxDrawIndices) {
    const std::int64_t n = std::min(kMaxDrawIndices, snapshot_.indexCount - first);
    gl.glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(n), GL_UNSIGNED_INT,
                      Offset(static_cast<std::size_t>(first) * sizeof(std::uint32_t)));
  }
  gl.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
  for (GLenum array : kClientArrays) gl.glDisableClientState(array);
}

void OpenGLDrawer::DrawGrids(const GroupGrid3D& g, bool listValid) {
  // If a segment throws mid-compile, CallOrCompile still closes list 6 and leaves it marked
  // missing, so the next frame rebuilds it.
  CallOrCompile(kListGrids, listValid, [this, &g](GLFunctions& gl) {
    for (std::int64_t i = 0; i <= g.GetSize() - 1; ++i) {
      const Grid3D* s = g.GetGrid(i);
      if (s == nullptr) throw NilObjectException("Segment " + std::to_string(i) + " of the list does not exist.");
      // Only a visibility of exactly 1 is drawn.
      if (s->GetVisibility() != 1) continue;
      Line(gl, s->GetOrigin(), s->GetEnd(), s->m_color, s->m_color, IsBlack(s->m_color) ? 1.0 : 2.0);
    }
  });
}

void OpenGLDrawer::Line(GLFunctions& gl, const Vector& a, const Vector& b, const Vector& colourA,
                        const Vector& colourB, double width) {
  // Lines are unlit, so glColor shows as given. Lighting is switched back on at the end, while
  // line smoothing stays on.
  gl.glDisable(GL_LIGHTING);
  gl.glLineWidth(static_cast<GLfloat>(width));
  gl.glEnable(GL_LINE_SMOOTH);
  gl.glHint(GL_LINE_SMOOTH_HINT, GL_NICEST);
  gl.glEnable(GL_BLEND);
  gl.glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  gl.glColor3f(float(colourA.X()), float(colourA.Y()), float(colourA.Z()));
  // One colour per end: DrawLine and DrawGrids pass the same colour twice, while DrawArrow passes
  // two, which smooth shading blends along the line.
  gl.glBegin(GL_LINES);
  gl.glColor3f(float(colourA.X()), float(colourA.Y()), float(colourA.Z()));
  Vertex(gl, a);
  gl.glColor3f(float(colourB.X()), float(colourB.Y()), float(colourB.Z()));
  Vertex(gl, b);
  gl.glEnd();
  gl.glDisable(GL_BLEND);
  gl.glEnable(GL_LIGHTING);
}

void OpenGLDrawer::DrawLine(const Vector& a, const Vector& b, const Vector& colour, double width) {
  Line(Bind(), a, b, colour, colour, width);
}

void OpenGLDrawer::DrawArrow(const Vector& a, const Vector& b, const Vector& colourA, const Vector& colourB,
                             double width) {
  Line(Bind(), a, b, colourA, colourB, width);
}

void OpenGLDrawer::DrawQuad(const Vector& p0, const Vector& p1, const Vector& p2, const Vector& p3,
                            const Vector& colour, float alpha) {
  GLFunctions& gl = Bind();
  // With culling off the quad shows from both sides whatever its winding. Afterwards lighting and
  // culling are switched on and blending off, regardless of their earlier state.
  gl.glDisable(GL_CULL_FACE);
  gl.glDisable(GL_LIGHTING);
  gl.glEnable(GL_BLEND);
  gl.glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  gl.glBegin(GL_QUADS);
  gl.glColor4f(float(colour.X()), float(colour.Y()), float(colour.Z()), alpha);
  for (const Vector* p : {&p0, &p1, &p2, &p3}) Vertex(gl, *p);
  gl.glEnd();
  gl.glEnable(GL_LIGHTING);
  gl.glDisable(GL_BLEND);
  gl.glEnable(GL_CULL_FACE);
}

void OpenGLDrawer::DrawObjectByPoints(std::span<const float> points, std::int64_t count) {
  GLFunctions& gl = Bind();
  gl.glPushMatrix();
  DrawPoints(points, Vector(0, 0, 0), 1.0, count);
  gl.glPopMatrix();
}

void OpenGLDrawer::DrawPoints(std::span<const float> points, const Vector& colour, double size, std::int64_t count) {
  // count must fit in the block's whole triples: a block of 10 floats holds 3 points, so a count
  // of 4 throws.
  if (count < 0 || static_cast<std::uint64_t>(count) > points.size() / 3)
    throw OutOfBoundsException("The point block holds " + std::to_string(points.size() / 3) + " points, not " +
                               std::to_string(count) + ".");
  // m_isPointsInit acts as listValid and stays true after the first call. Later calls replay list
  // 5 with the first call's points, colour and size until the flag is cleared or the context
  // changes.
  CallOrCompile(kListAtoms, m_isPointsInit, [&](GLFunctions& gl) {
    gl.glDisable(GL_LIGHTING);
    gl.glPointSize(static_cast<GLfloat>(size));
    gl.glColor3f(float(colour.X()), float(colour.Y()), float(colour.Z()));
    gl.glEnableClientState(GL_VERTEX_ARRAY);
    // Compiling a display list copies the client-array data it draws, so replays do not read
    // `points` again.
    gl.glVertexPointer(3, GL_FLOAT, 0, points.data());
    // Consecutive points need no index block.
    for (std::int64_t first = 0; first < count; first += kMaxDrawIndices)
      gl.glDrawArrays(GL_POINTS, static_cast<GLint>(first),
                      static_cast<GLsizei>(std::min(kMaxDrawIndices, count - first)));
    gl.glDisableClientState(GL_VERTEX_ARRAY);
    gl.glEnable(GL_LIGHTING);
  });
  m_isPointsInit = true;
}

// --- primitives that nothing calls ---------------------------------------------

void OpenGLDrawer::DrawGrid(const Grid3D& s) {
  Line(Bind(), s.GetOrigin(), s.GetEnd(), s.m_color, s.m_color, IsBlack(s.m_color) ? 1.0 : 2.0);
}

void OpenGLDrawer::DrawSphere(double size, int quality) {
  // Only the three qualities that have flags and lists 1 to 3 are accepted.
  if (quality < 0 || quality > 2) throw InvalidArgumentException("Sphere quality " + std::to_string(quality));
  GLFunctions& gl = Bind();
  const auto s = static_cast<GLfloat>(size);
  // The scale goes on the current matrix outside the list, so replays get it too; DrawElement
  // brackets it with a push and pop.
  gl.glScalef(s, s, s);
  bool* flags[] = {&m_isLowSphInit, &m_isMidSphInit, &m_isHQSphInit};
  bool& valid = *flags[quality];
  const GLuint list = static_cast<GLuint>(quality) + kListLowSph;
  // The list is rebuilt when this quality's flag is clear or Bind has forgotten the list after a
  // context change.
  if (!valid || !lists_[list]) {
    // The 12 corners built from (±X, 0, ±Z) and its rotations lie on the unit sphere, since X² +
    // Z² = 1.
    constexpr double X = 0.5257311121191336, Z = 0.8506508083520399;
    const double corners[12][3] = {{-X, 0, Z}, {X, 0, Z},  {-X, 0, -Z}, {X, 0, -Z}, {0, Z, X},  {0, Z, -X},
                                   {0, -Z, X}, {0, -Z, -X}, {Z, X, 0},  {-Z, X, 0}, {Z, -X, 0}, {-Z, -X, 0}};
    const int faces[20][3] = {{0, 4, 1}, {0, 9, 4},  {9, 5, 4},  {4, 5, 8},  {4, 8, 1},  {8, 10, 1}, {8, 3, 10},
                              {5, 3, 8}, {5, 2, 3},  {2, 7, 3},  {7, 10, 3}, {7, 6, 10}, {7, 11, 6}, {11, 0, 6},
                              {0, 1, 6}, {6, 1, 10}, {9, 0, 11}, {9, 11, 2}, {9, 2, 5},  {7, 2, 11}};
    TriangleVec vertices(12, 4), triangles(20, 4);
    for (int i = 0; i < 12; ++i) vertices.SetElem(i, corners[i][0], corners[i][1], corners[i][2]);
    // Face corner numbers pass through the float table and back; small integers survive the round
    // trip exactly.
    for (int i = 0; i < 20; ++i) triangles.SetElem(i, faces[i][0], faces[i][1], faces[i][2]);
    gl.glNewList(list, GL_COMPILE);
    // Each face is split `quality` times, so quality 2 gives 20 * 16 = 320 triangles.
    for (int i = 0; i < 20; ++i) {
      Subdivide(vertices.GetElem(static_cast<std::int64_t>(triangles.GetElem1(i))),
                vertices.GetElem(static_cast<std::int64_t>(triangles.GetElem2(i))),
                vertices.GetElem(static_cast<std::int64_t>(triangles.GetElem3(i))), quality, s);
    }
    gl.glEndList();
    lists_[list] = true;
    valid = true;
  }
  // Compiling with GL_COMPILE draws nothing, so the list is called in both cases.
  gl.glCallList(list);
}

void OpenGLDrawer::Subdivide(const CoordBlock& A, const CoordBlock& B, const CoordBlock& C, int depth, float size) {
  // Depth 0 draws the triangle as it is. Each level replaces it with its three corner triangles
  // and the middle one, all keeping the winding of A, B, C.
  if (depth == 0) {
    DrawTriangle(A, B, C, size);
    return;
  }
  auto mid = [](const CoordBlock& p, const CoordBlock& q) {
    // The sum of two unit corners points along their midpoint, and Normalize is applied to it
    // before it becomes a corner of the smaller triangles.
    CoordBlock m{p.x + q.x, p.y + q.y, p.z + q.z};
    Normalize(m);
    return m;
  };
  const CoordBlock AB = mid(A, B), BC = mid(B, C), CA = mid(C, A);
  Subdivide(A, AB, CA, depth - 1, size);
  Subdivide(B, BC, AB, depth - 1, size);
  Subdivide(C, CA, BC, depth - 1, size);
  Subdivide(AB, BC, CA, depth - 1, size);
}

void OpenGLDrawer::DrawTriangle(const CoordBlock& A, const CoordBlock& B, const CoordBlock& C, float) {
  // On the unit sphere a point's position is also its normal, so the same three floats serve both.
  GLFunctions& gl = Bind();
  gl.glBegin(GL_TRIANGLES);
  for (const CoordBlock* p : {&A, &B, &C}) {
    gl.glNormal3fv(p->data());
    gl.glVertex3fv(p->data());
  }
  gl.glEnd();
}

void OpenGLDrawer::DrawAtomBySphere(const Elem3D& e) { DrawElement(e, true, false); }

void OpenGLDrawer::DrawObject(const Elem3D& e) { DrawElement(e, true, true); }

void OpenGLDrawer::DrawObjectByDisc(const Elem3D& e) { DrawElement(e, false, true); }

void OpenGLDrawer::DrawElement(const Elem3D& e, bool spheres, bool discs) {
  GLFunctions& gl = Bind();
  // DrawAtomBySphere forces the sphere case whatever e.Type() says; the other two follow the
  // element's own type.
  const std::int32_t kind = spheres && !discs ? Elem3DType::Sphere : e.Type();
  gl.glPushMatrix();
  // Untranslated elements are drawn at the current origin; every other kind first moves to its
  // position, which the pop below undoes.
  if (kind != Elem3DType::Untranslated)
    gl.glTranslatef(float(e.Position().X()), float(e.Position().Y()), float(e.Position().Z()));
  const Color c = e.Setup().myColor;
  if (kind == Elem3DType::Sphere && spheres) {
    gl.glColor3f(c.Red / 255.0f, c.Green / 255.0f, c.Blue / 255.0f);
    // Spheres always use the quality-2 list.
    DrawSphere(e.Size(), 2);
  } else if (kind == Elem3DType::Disc && discs) {
    gl.glEnable(GL_TEXTURE_2D);
    // Channels above 200 saturate.
    gl.glColor3f(c.Red / 200.0f, c.Green / 200.0f, c.Blue / 200.0f);
    DrawDisc(e.Size());
    gl.glDisable(GL_TEXTURE_2D);
  }
  gl.glPopMatrix();
}

void OpenGLDrawer::DrawDisc(double size) {
  GLFunctions& gl = Bind();
  const auto s = static_cast<GLfloat>(size);
  gl.glScalef(s, s, s);
  gl.glDisable(GL_LIGHTING);
  // The quad is compiled once per context and then replayed; the scale above sits outside the
  // list.
  if (!m_isDiscInit || !lists_[kListLowSph]) {
    const GLfloat texture[4][2] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    gl.glNewList(kListLowSph, GL_COMPILE);
    gl.glBegin(GL_QUADS);
    for (int k = 0; k < 4; ++k) {
      gl.glTexCoord2f(texture[k][0], texture[k][1]);
      gl.glVertex3fv(pAtomQuad[static_cast<std::size_t>(k)].data());
    }
    gl.glEnd();
    gl.glEndList();
    lists_[kListLowSph] = true;
    m_isDiscInit = true;
  }
  gl.glCallList(kListLowSph);
  gl.glEnable(GL_LIGHTING);
}

void OpenGLDrawer::Reset() {
  // glDeleteLists(1, 3) removes lists 1, 2 and 3 in one call; lists 5 to 7, the sphere snapshot
  // and m_isPointsInit are left as they are.
  Bind().glDeleteLists(kListLowSph, 3);
  for (GLuint list : {kListLowSph, kListMidSph, kListHQSph}) lists_[list] = false;
  m_isLowSphInit = m_isMidSphInit = m_isHQSphInit = m_isDiscInit = false;
}

}  // namespace OpenGLModule
