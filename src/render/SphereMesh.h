#pragma once
// The sphere meshes that the renderer draws in one indexed call.
//
// Every visible sphere (visibility exactly 1) becomes a closed triangle mesh
// made from one unit-sphere template of resolution (nH, nV): nH vertices on
// each ring of latitude and nV polar steps from pole to pole, giving
//   V = nH * (nV - 1) + 2 vertices and F = 2 * nH * (nV - 1) triangles.
// The meshes of all visible spheres are packed one after the other into four
// flat blocks (SphereMesh), in the compact types GL takes for them:
//   sVert    3 floats per vertex: template vertex * radius + position
//   sNormal  4 int16 per vertex: the template vertex (unit length) as GL's
//            normalised shorts (x 32767, rounded), then a 0 that keeps the
//            next normal 8-byte aligned
//   sColor   4 uint8 per vertex: the sphere's colour channels, then 255
//   sIndex   3 uint32 per triangle: template vertex numbers + m * V
// Mesh m (the m-th visible sphere) starts at vertex m * V and triangle m * F.
// Triangles run clockwise seen from outside: the renderer declares clockwise
// faces front-facing and culls back faces.
//
// The builder (PrepareDrawDataThread) runs behind the progress sheet
// "Preparing Draw Data for All Atoms" and may use several cores; it refuses
// with OutOfBoundsException, before it writes anything, a list with more
// visible spheres than the blocks hold or more vertices than 32-bit indices
// can number.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "geometry/Vector.h"

class GroupElem3D;
namespace ProgressWindow {
class ProgressWindow;
}
namespace platform {
class Window;
}

namespace OpenGLModule {

// Pi as the mesh template takes it (slightly above pi).
inline constexpr double kTemplatePi = 3.1415926535898;

// The values per vertex in the normal and colour blocks.
inline constexpr std::size_t kNormalValues = 4;
inline constexpr std::size_t kColourValues = 4;

// The most bytes one mesh vertex takes at any time, for memory estimates:
// the built blocks hold 12 (vertex) + 8 (normal) + 4 (colour) bytes and the
// index block's share (3 * F / V indices of 4 bytes, below 6 for every
// resolution, counted as 6), 48 in all.  The first frame hands the index
// block to GL as one shared batch of 16-bit indices and frees it, then
// copies the 24 bytes of vertex, normal and colour into GL's buffers and
// frees them: 48 at most while both exist, 24 once drawn.
inline constexpr std::size_t kVertexBytes = 3 * sizeof(float) + kNormalValues * sizeof(std::int16_t) +
                                            kColourValues * sizeof(std::uint8_t) + 6 * sizeof(std::uint32_t);

// The resolution of a sphere mesh.
struct MeshShape {
  int nH = 0;  // vertices on each ring
  int nV = 0;  // polar steps from pole to pole (at least 2)

  // V and F.
  std::int64_t VertexCount() const { return std::int64_t{nH} * (nV - 1) + 2; }
  std::int64_t TriangleCount() const { return 2 * std::int64_t{nH} * (nV - 1); }
};

// The unit sphere at the origin, as every mesh is made from it.
struct SphereTemplate {
  std::vector<CoordBlock> vertices;     // V vertices
  std::vector<std::uint32_t> indices;   // 3 * F vertex numbers
};

// Builds the template.  Throws InvalidArgumentException unless nH >= 3 and
// nV >= 2.
SphereTemplate BuildSphereTemplate(const MeshShape& shape);

// A block of n values, allocated without clearing them.
template <class T>
class DrawBlock {
public:
  void Allocate(std::size_t n);
  void Release() { data_.reset(); size_ = 0; }
  std::span<T> span() { return {data_.get(), size_}; }
  std::span<const T> span() const { return {data_.get(), size_}; }
  std::size_t size() const { return size_; }

private:
  std::unique_ptr<T[]> data_;
  std::size_t size_ = 0;
};

// What the drawer reads of the four blocks.
struct SphereMeshView {
  std::span<const float> vertices;
  std::span<const std::int16_t> normals;
  std::span<const std::uint8_t> colours;
  std::span<const std::uint32_t> indices;
};

// The four draw blocks of the sphere meshes.
struct SphereMesh {
  SphereMeshView View() const { return {sVert.span(), sNormal.span(), sColor.span(), sIndex.span()}; }

  // Replaces the blocks with new ones for `meshes` meshes of `shape`.
  void Allocate(std::int64_t meshes, const MeshShape& shape);
  // Frees all four blocks.
  void Release();
  bool Empty() const { return sIndex.size() == 0; }

  DrawBlock<float> sVert;
  DrawBlock<std::int16_t> sNormal;
  DrawBlock<std::uint8_t> sColor;
  DrawBlock<std::uint32_t> sIndex;
};

// The worker that fills the blocks.  The owner sets the resolution, the
// sphere list, the four blocks and the sheet, runs Event_Run (on a thread of
// its own) and reads the blocks only after it has ended.
//
// Progress: after sphere i, when i is a multiple of 1000 and the clock has
// passed pTicks, the remaining time and i / count are posted and pTicks is
// set 0.2 s ahead (the first report comes with sphere 0).  Cancel is polled
// after every sphere; a cancelled build finishes the sheet and leaves
// Finished false, the blocks holding the meshes written so far.  The spheres
// are split in runs of 1000 over the machine's cores: a run's report is made
// when a core takes the run, in the order of the runs.  A helper thread that
// cannot be started ends a build behind a sheet with its std::system_error,
// which the sheet's owner turns into Cancel (platform/StepFailure.h); a
// build without a sheet goes on with the threads that started.
class PrepareDrawDataThread {
public:
  void Event_Run();
  // The sheet's Canceled; false without a sheet.
  bool IsCanceled() const;
  // Points the four output blocks at mesh's.
  void SetBlocks(SphereMesh& mesh);

  const GroupElem3D* atoms = nullptr;
  int nH = 0;
  int nV = 0;
  std::span<float> sVert;
  std::span<std::int16_t> sNormal;
  std::span<std::uint8_t> sColor;
  std::span<std::uint32_t> sIndex;
  ::ProgressWindow::ProgressWindow* ProgressWindow = nullptr;
  bool Finished = false;
  double pStartTicks = 0.0;
  double pTicks = 0.0;
  // The most cores to use (0: all the machine has).
  unsigned MaxThreads = 0;
};

// The window's step before it hands spheres to the renderer: allocates
// `mesh` for the list's visible count (GetVisibleSize) at (nH, nV) and fills
// it behind the sheet "Preparing Draw Data for All Atoms" over `parent`.
// Returns the sheet's Canceled: true when the user cancelled.
bool PrepareDrawDataByThread(platform::Window* parent, int nH, int nV, const GroupElem3D& spheres,
                             SphereMesh& mesh);

// The same without a sheet and without Cancel, for a surface that needs the
// meshes again (a new GL context): allocates `mesh` and fills it.
void BuildSphereMesh(int nH, int nV, const GroupElem3D& spheres, SphereMesh& mesh);

}  // namespace OpenGLModule
