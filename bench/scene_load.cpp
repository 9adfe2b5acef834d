// From a CIF file to finished render data, end to end: import, symmetry
// expansion, range filling for the range 0..1, sphere sizing and placement,
// cell grid and box faces, each step on its worker thread behind its
// (unshown) progress sheet, as a load runs them.  Two generated cubic
// structures of about 100,000 atoms in the cell:
//   P1      100,000 atom sites listed in the file;
//   Pm-3m   2,084 atom sites in general positions, 48 images each
//           (100,032 atoms in the cell).
// No atom lies near a cell face, so the range 0..1 holds each atom once.
#include "CubicFiles.h"
#include "crystal/mAtom.h"
#include "scene/ModelOpenGL.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>

namespace {

void Load(benchmark::State& state, const std::filesystem::path& file, std::int64_t expected) {
  mAtom::InitAtom();
  std::int64_t spheres = 0;
  for (auto _ : state) {
    auto scene = std::make_unique<ModelOpenGL>();
    if (!scene->InitializeWithCIF(nullptr, file, true)) state.SkipWithError("load failed");
    spheres = scene->HQAtoms->GetSize();
    state.PauseTiming();
    scene.reset();  // freeing is not part of the load
    state.ResumeTiming();
  }
  if (spheres != expected) state.SkipWithError("unexpected sphere count");
  state.SetItemsProcessed(state.iterations() * spheres);
  state.counters["spheres"] = static_cast<double>(spheres);
}

void BM_SceneLoadP1(benchmark::State& state) {
  static const auto file = bench::MakeFile("p1_100k", 100000, {"x, y, z"}, false);
  Load(state, file, 100000);
}

void BM_SceneLoadPm3m(benchmark::State& state) {
  static const auto file = bench::MakeFile("pm3m_100k", 2084, bench::Pm3mOperations(), true);
  Load(state, file, 2084 * 48);
}

}  // namespace

BENCHMARK(BM_SceneLoadP1)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SceneLoadPm3m)->UseRealTime()->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
