// Building the sphere meshes: 100,000 spheres at 12 by 6 (62 vertices and
// 120 triangles each), vertices, normals, colours and indices all written.
// "into new blocks" allocates the four blocks for every build, as the window
// does; "into the same blocks" reuses them, so their pages are present.
#include "RenderScene.h"
#include "render/SphereMesh.h"

#include <benchmark/benchmark.h>

namespace {

using namespace OpenGLModule;

constexpr std::int64_t kSpheres = 100000;
constexpr MeshShape kShape{12, 6};

const GroupElem3D& Spheres() {
  static GroupElem3D list;
  if (list.GetSize() == 0) FillLattice(list, kSpheres);
  return list;
}

void Build(benchmark::State& state, bool newBlocks) {
  const GroupElem3D& spheres = Spheres();
  SphereMesh mesh;
  mesh.Allocate(kSpheres, kShape);
  for (auto _ : state) {
    if (newBlocks) mesh.Allocate(kSpheres, kShape);
    PrepareDrawDataThread worker;
    worker.atoms = &spheres;
    worker.nH = kShape.nH;
    worker.nV = kShape.nV;
    worker.SetBlocks(mesh);
    worker.MaxThreads = static_cast<unsigned>(state.range(0));
    worker.Event_Run();
    if (!worker.Finished) state.SkipWithError("the build did not finish");
    benchmark::DoNotOptimize(mesh.sIndex.span().back());
  }
  state.counters["vertices/s"] =
      benchmark::Counter(double(kSpheres * kShape.VertexCount()), benchmark::Counter::kIsIterationInvariantRate);
}

void BM_MeshIntoNewBlocks(benchmark::State& state) { Build(state, true); }
void BM_MeshIntoTheSameBlocks(benchmark::State& state) { Build(state, false); }

// Argument: the most cores to use (0: all).
BENCHMARK(BM_MeshIntoNewBlocks)->Arg(0)->Arg(1)->Arg(2)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MeshIntoTheSameBlocks)->Arg(0)->Arg(1)->Arg(2)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
