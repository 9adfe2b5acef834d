// The display-range filling of a crystal: the copies of a cell's atoms in a
// display range of several cells, counted in render atoms made per second.
#include "scene/ModelOpenGL.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <string>

namespace {

// `count` atoms at random places inside the cell (none on a face).
std::vector<Atom> CellAtoms(std::size_t count) {
  std::mt19937_64 random(20240611);
  std::uniform_real_distribution<double> u(0.001, 0.999);
  std::vector<Atom> atoms(count);
  for (std::size_t k = 0; k < count; ++k) {
    atoms[k].Name = "O" + std::to_string(k % 100);
    atoms[k].Type = 8;
    atoms[k].X = u(random);
    atoms[k].Y = u(random);
    atoms[k].Z = u(random);
  }
  return atoms;
}

// A scene with range(0) atoms in the cell and range(1) cells along each axis.
std::unique_ptr<ModelOpenGL> Scene(const benchmark::State& state, const std::vector<Atom>& atoms) {
  auto scene = std::make_unique<ModelOpenGL>();
  scene->Atoms = atoms;
  const float cells = static_cast<float>(state.range(1));
  scene->Range = {0, cells, 0, cells, 0, cells};
  return scene;
}

void Report(benchmark::State& state, std::size_t produced) {
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * produced));
  state.counters["atoms_out"] = static_cast<double>(produced);
}

// A rebuild, which reuses the render array as the settings window's Redraw
// does: on the calling thread, or on the worker thread behind the
// (unshown) progress sheet as a build runs it.
void BM_RangeFilling(benchmark::State& state, bool threaded) {
  const auto scene = Scene(state, CellAtoms(static_cast<std::size_t>(state.range(0))));
  for (auto _ : state) {
    const bool stopped =
        threaded ? scene->CreateAtomsInRange4CrystalByThread(nullptr, false) : scene->CreateAtomsInRange4Crystal(false);
    if (stopped) state.SkipWithError("range refused");
    benchmark::DoNotOptimize(scene->RenderAtoms().data());
  }
  Report(state, scene->RenderAtoms().size());
}

// The first build of a scene: the render array is new, so its memory is
// touched for the first time.
void BM_RangeFillingFirstBuild(benchmark::State& state) {
  const std::vector<Atom> atoms = CellAtoms(static_cast<std::size_t>(state.range(0)));
  std::size_t produced = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto scene = Scene(state, atoms);
    state.ResumeTiming();
    if (scene->CreateAtomsInRange4Crystal(false)) state.SkipWithError("range refused");
    produced = scene->RenderAtoms().size();
    state.PauseTiming();
    scene.reset();  // freeing is not part of the filling
    state.ResumeTiming();
  }
  Report(state, produced);
}

}  // namespace

BENCHMARK_CAPTURE(BM_RangeFilling, direct, false)
    ->Args({10000, 5})
    ->Args({100000, 3})
    ->Args({1000, 20})
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_RangeFilling, by_thread, true)->Args({10000, 5})->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RangeFillingFirstBuild)->Args({10000, 5})->Args({1000, 20})->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
