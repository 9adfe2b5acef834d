/*
 * Turns a sphere list into packed GL draw blocks: one unit-sphere template is scaled and moved for
 * every visible sphere into the four blocks that SphereMesh owns and PrepareDrawDataThread points
 * at. PlaceMeshes first fixes the mesh number at which each run of kRun spheres starts, so the
 * threads of Event_Run can claim runs under a mutex and write disjoint ranges without further
 * locking. MeshWorker allocates the blocks and sets up the worker, which runs behind a sheet or
 * directly on the calling thread.
 */
#include "render/SphereMesh.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>

#include "platform/Clock.h"
#include "platform/Memory.h"
#include "platform/RuntimeException.h"
#include "scene/GroupElem3D.h"
#include "scene/WorkerLoop.h"
#include "util/LoopProgress.h"

namespace OpenGLModule {

SphereTemplate BuildSphereTemplate(const MeshShape& shape) {
  const int nH = shape.nH, nV = shape.nV;
  if (nH < 3 || nV < 2)
    throw InvalidArgumentException("A sphere mesh needs at least 3 vertices per ring and 2 polar steps (got " +
                                   std::to_string(nH) + " by " + std::to_string(nV) + ").");
  SphereTemplate t;
  t.vertices.reserve(static_cast<std::size_t>(shape.VertexCount()));
  // Vertex 0 is the north pole; the rings follow with nH vertices each, starting at vertex 1, and
  // the south pole comes last.
  t.vertices.push_back({0.0f, 0.0f, 1.0f});
  for (int r = 1; r <= nV - 1; ++r) {
    const double theta = (double(r) / double(nV)) * kTemplatePi;
    for (int j = 0; j < nH; ++j) {
      const double phi = ((double(j) / double(nH)) * kTemplatePi) * 2.0;
      t.vertices.push_back({static_cast<float>(std::sin(theta) * std::cos(phi)),
                            static_cast<float>(std::sin(theta) * std::sin(phi)),
                            static_cast<float>(std::cos(theta))});
    }
  }
  t.vertices.push_back({0.0f, 0.0f, -1.0f});

  t.indices.reserve(static_cast<std::size_t>(3 * shape.TriangleCount()));
  auto triangle = [&t](std::int64_t a, std::int64_t b, std::int64_t c) {
    t.indices.insert(t.indices.end(), {std::uint32_t(a), std::uint32_t(b), std::uint32_t(c)});
  };
  const std::int64_t h = nH;
  // North cap: one triangle per vertex of the first ring, wrapping at its end; with nH = 4, j = 3
  // gives (0, 1, 4).
  for (std::int64_t j = 0; j < h; ++j) triangle(0, (j + 1) % h + 1, j + 1);
  // Each band between ring b and ring b+1 splits every quad into two triangles; there are nV-2
  // bands, none when nV = 2.
  for (std::int64_t b = 0; b <= nV - 3; ++b) {
    for (std::int64_t j = 0; j < h; ++j) {
      const std::int64_t jn = (j + 1) % h;
      triangle(b * h + j + 1, b * h + jn + 1, (b + 1) * h + j + 1);
      triangle(b * h + jn + 1, (b + 1) * h + jn + 1, (b + 1) * h + j + 1);
    }
  }
  const std::int64_t last = (nV - 2) * h;
  // South cap on the last ring, whose first vertex is last + 1; the south pole is (nV-1)*nH + 1 =
  // V - 1. Example nH = 4, nV = 3: V = 10, and 4 + 8 + 4 = 16 triangles, matching F.
  for (std::int64_t j = 0; j < h; ++j) triangle(last + j + 1, last + (j + 1) % h + 1, (nV - 1) * h + 1);
  return t;
}

template <class T>
void DrawBlock<T>::Allocate(std::size_t n) {
  // Frees the old block first, so the old and new blocks never take memory at the same time; the
  // new values are left uninitialised until the worker writes them.
  Release();
  data_ = std::make_unique_for_overwrite<T[]>(n);
  size_ = n;
  platform::AdviseLargeBlock(data_.get(), n * sizeof(T));
}

template class DrawBlock<float>;
template class DrawBlock<std::int16_t>;
template class DrawBlock<std::uint8_t>;
template class DrawBlock<std::uint32_t>;

void SphereMesh::Release() {
  sVert.Release();
  sNormal.Release();
  sColor.Release();
  sIndex.Release();
}

void SphereMesh::Allocate(std::int64_t meshes, const MeshShape& shape) {
  // A negative count gives empty blocks. Example: 2 meshes of (4, 3), with V = 10 and F = 16, take
  // 60 floats, 80 shorts, 80 bytes and 96 indices.
  if (meshes < 0) meshes = 0;
  const auto vertices = static_cast<std::size_t>(meshes * shape.VertexCount());
  const auto indexCount = static_cast<std::size_t>(meshes * shape.TriangleCount() * 3);
  // Drop all four old blocks before making any new one.
  Release();
  sVert.Allocate(3 * vertices);
  sNormal.Allocate(kNormalValues * vertices);
  sColor.Allocate(kColourValues * vertices);
  sIndex.Allocate(indexCount);
}

namespace {

constexpr std::int64_t kRun = ::ProgressWindow::LoopProgress::kItemStep;

// The meshes' places: the mesh number of the first visible sphere of every
// run of kRun spheres, and the total.  Throws for an empty slot.
struct MeshPlaces {
  std::vector<std::int64_t> firstMesh;
  std::int64_t total = 0;
};

// Counts only spheres with visibility exactly 1, in list order; each run's entry is the number of
// visible spheres before it, so if run 0 has 700 visible ones, firstMesh[1] is 700. A missing
// element throws before any mesh is written.
MeshPlaces PlaceMeshes(const GroupElem3D& atoms) {
  MeshPlaces places;
  const std::int64_t count = atoms.GetSize();
  places.firstMesh.reserve(static_cast<std::size_t>((count + kRun - 1) / kRun));
  for (std::int64_t i = 0; i < count; ++i) {
    if (i % kRun == 0) places.firstMesh.push_back(places.total);
    const Elem3D* e = atoms.GetElem(i);
    if (e == nullptr) throw NilObjectException("Sphere " + std::to_string(i) + " of the list does not exist.");
    if (e->m_visibility == 1) ++places.total;
  }
  return places;
}

void RequireRoom(const char* block, std::size_t have, std::int64_t meshes, std::int64_t perMesh) {
  const std::int64_t need = meshes * perMesh;
  if (static_cast<std::uint64_t>(need) > have)
    throw OutOfBoundsException(std::string("The sphere meshes need ") + std::to_string(need) + " values in the " +
                               block + " block, which holds " + std::to_string(have) + ".");
}

// The template's normals as GL's normalised shorts, 4 per vertex.
std::vector<std::int16_t> TemplateNormals(const SphereTemplate& t) {
  std::vector<std::int16_t> normals;
  normals.reserve(kNormalValues * t.vertices.size());
  for (const CoordBlock& v : t.vertices) {
    // Template vertices are unit length, so each component maps into -32767..32767; for example
    // 0.5 becomes lround(16383.5) = 16384.
    for (int a = 0; a < 3; ++a) normals.push_back(static_cast<std::int16_t>(std::lround(double(v[a]) * 32767.0)));
    normals.push_back(0);
  }
  return normals;
}

// Writes the mesh of sphere e as mesh number m.
void WriteMesh(const SphereTemplate& t, std::span<const std::int16_t> normals, const Elem3D& e, std::int64_t m,
               const PrepareDrawDataThread& out) {
  const std::size_t V = t.vertices.size();
  // Mesh m starts at vertex m * V; with V = 10 and m = 2 that is vertex 20, float 60, normal value
  // 80 and colour byte 80.
  const std::size_t first = static_cast<std::size_t>(m) * V;
  float* vert = out.sVert.data() + 3 * first;
  // Every mesh takes the template's normals unchanged, so the prepared block is copied whole.
  std::memcpy(out.sNormal.data() + kNormalValues * first, normals.data(), normals.size_bytes());

  const double radius = e.Size();
  const double px = e.Position().X(), py = e.Position().Y(), pz = e.Position().Z();
  for (std::size_t k = 0; k < V; ++k) {
    const CoordBlock& v = t.vertices[k];
    vert[3 * k] = static_cast<float>(double(v.x) * radius + px);
    vert[3 * k + 1] = static_cast<float>(double(v.y) * radius + py);
    vert[3 * k + 2] = static_cast<float>(double(v.z) * radius + pz);
  }
  const Color c = e.Setup().myColor;
  const std::uint8_t rgba[kColourValues] = {c.Red, c.Green, c.Blue, 255};
  std::uint8_t* color = out.sColor.data() + kColourValues * first;
  for (std::size_t k = 0; k < V; ++k) std::memcpy(color + kColourValues * k, rgba, kColourValues);

  const std::size_t n = t.indices.size();
  // Index block m starts at m * 3F, and adding base = m * V moves template numbers onto this
  // mesh's vertices: with V = 10 and m = 2, template vertex 3 becomes 23.
  std::uint32_t* index = out.sIndex.data() + static_cast<std::size_t>(m) * n;
  const auto base = static_cast<std::uint32_t>(first);
  for (std::size_t k = 0; k < n; ++k) index[k] = t.indices[k] + base;
}

}  // namespace

void PrepareDrawDataThread::SetBlocks(SphereMesh& mesh) {
  sVert = mesh.sVert.span();
  sNormal = mesh.sNormal.span();
  sColor = mesh.sColor.span();
  sIndex = mesh.sIndex.span();
}

bool PrepareDrawDataThread::IsCanceled() const { return ProgressWindow != nullptr && ProgressWindow->Canceled(); }

void PrepareDrawDataThread::Event_Run() {
  const MeshShape shape{nH, nV};
  const SphereTemplate t = BuildSphereTemplate(shape);
  const std::vector<std::int16_t> normals = TemplateNormals(t);
  const MeshPlaces places = PlaceMeshes(*atoms);
  const std::int64_t V = shape.VertexCount(), F = shape.TriangleCount();
  // All checks run before any thread writes, so a refused list leaves the blocks untouched.
  RequireRoom("vertex", sVert.size(), places.total, 3 * V);
  RequireRoom("normal", sNormal.size(), places.total, std::int64_t{kNormalValues} * V);
  RequireRoom("colour", sColor.size(), places.total, std::int64_t{kColourValues} * V);
  RequireRoom("index", sIndex.size(), places.total, 3 * F);
  // The highest vertex number, total * V - 1, must fit a uint32; with no visible spheres it is -1
  // and passes.
  if (places.total * V - 1 > std::int64_t{std::numeric_limits<std::uint32_t>::max()})
    throw OutOfBoundsException("The sphere meshes have " + std::to_string(places.total * V) +
                               " vertices, more than 32-bit indices can number.");

  const std::int64_t count = atoms->GetSize();
  const auto runs = static_cast<std::int64_t>(places.firstMesh.size());
  ::ProgressWindow::LoopProgress progress(ProgressWindow, static_cast<double>(count));
  pStartTicks = progress.pStartTicks;
  pTicks = progress.pTicks;

  std::mutex claimMutex;
  std::int64_t nextRun = 0;
  std::atomic<bool> stopped{false};
  // Takes runs in order until none is left or the build is cancelled.
  auto work = [&] {
    for (;;) {
      std::int64_t run;
      {
        std::lock_guard lock(claimMutex);
        if (nextRun >= runs || stopped.load()) return;
        run = nextRun++;
        // Reports the fraction of spheres before this run (run 3 reports 3 * kRun of count), and
        // only once the clock has passed the scheduled tick.
        if (progress.pTicks < platform::Microseconds())
          progress.Report(::ProgressWindow::LoopProgress::Fraction(run * kRun, static_cast<double>(count)));
        pTicks = progress.pTicks;
      }
      // The run's first mesh number comes from PlaceMeshes, so runs write disjoint ranges and need
      // no lock while writing.
      std::int64_t m = places.firstMesh[static_cast<std::size_t>(run)];
      const std::int64_t end = std::min(count, (run + 1) * kRun);
      for (std::int64_t i = run * kRun; i < end; ++i) {
        const Elem3D& e = *atoms->GetElem(i);
        if (e.m_visibility == 1) WriteMesh(t, normals, e, m++, *this);
        // Checked after every sphere: a thread that sees a cancel sets stopped, and the others
        // stop at their next sphere or claim.
        if (stopped.load(std::memory_order_relaxed) || IsCanceled()) {
          stopped.store(true);
          return;
        }
      }
    }
  };

  const unsigned cores = MaxThreads != 0 ? MaxThreads : std::max(1u, std::thread::hardware_concurrency());
  // The calling thread works too, so one fewer helper starts: with 8 cores and 3 runs, 2 helpers
  // start; with no runs, none.
  const auto helpers = static_cast<unsigned>(std::min<std::int64_t>(cores, runs)) - (runs > 0 ? 1 : 0);
  {
    // The jthreads join when this block ends, so Finish and Finished below come only after every
    // thread has stopped.
    std::vector<std::jthread> threads;
    threads.reserve(helpers);
    try {
      for (unsigned k = 0; k < helpers; ++k) threads.emplace_back(work);
    } catch (const std::system_error&) {
      // A helper that cannot start ends the build behind a sheet as Cancel
      // does (the sheet's owner tells the user why); the helpers that did
      // start stop at their next sphere and are joined here.  A build
      // without a sheet (for a new GL context) leaves the work to them.
      if (ProgressWindow != nullptr) {
        stopped.store(true);
        throw;
      }
    }
    work();
  }
  progress.Finish();
  Finished = !stopped.load();
}

namespace {

// A worker that builds the meshes of `spheres` into `mesh`, made room for.
PrepareDrawDataThread MeshWorker(int nH, int nV, const GroupElem3D& spheres, SphereMesh& mesh) {
  // Allocates for GetVisibleSize; Event_Run's room checks compare the count that PlaceMeshes finds
  // against this allocation.
  mesh.Allocate(spheres.GetVisibleSize(), MeshShape{nH, nV});
  PrepareDrawDataThread worker;
  worker.atoms = &spheres;
  worker.nH = nH;
  worker.nV = nV;
  worker.SetBlocks(mesh);
  return worker;
}

}  // namespace

bool PrepareDrawDataByThread(platform::Window* parent, int nH, int nV, const GroupElem3D& spheres,
                             SphereMesh& mesh) {
  PrepareDrawDataThread worker = MeshWorker(nH, nV, spheres, mesh);
  return scene::RunWorker(parent, "Preparing Draw Data for All Atoms", worker);
}

void BuildSphereMesh(int nH, int nV, const GroupElem3D& spheres, SphereMesh& mesh) {
  PrepareDrawDataThread worker = MeshWorker(nH, nV, spheres, mesh);
  // Runs on the calling thread with no sheet, so IsCanceled stays false; helper threads are still
  // started.
  worker.Event_Run();
}

}  // namespace OpenGLModule
