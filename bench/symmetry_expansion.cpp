// Symmetry expansion of a large asymmetric unit: 100,000 atoms in general
// positions under the 48 operations of Pm-3m, 4.8 million atoms out.
#include "CubicStructure.h"
#include "crystal/Model.h"

#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

namespace {

std::vector<Atom> GeneralPositions(std::size_t count) {
  std::mt19937_64 random(20261212);
  std::vector<Atom> atoms(count);
  for (std::size_t k = 0; k < count; ++k) {
    Atom& a = atoms[k];
    a.Name = "C" + std::to_string(k % 100);
    a.Type = 6;
    const auto p = bench::GeneralPosition(random);
    a.X = p[0];
    a.Y = p[1];
    a.Z = p[2];
  }
  return atoms;
}

void BM_SymmetryExpansionPm3m(benchmark::State& state) {
  const std::size_t sources = static_cast<std::size_t>(state.range(0));
  Model model;
  model.InitSymmetry(1, Pm3mOperations());
  const std::vector<Atom> source = GeneralPositions(sources);

  std::size_t produced = 0;
  for (auto _ : state) {
    state.PauseTiming();
    std::vector<Atom> atoms = source;
    state.ResumeTiming();
    model.CreateAtomsFromSymmetry(atoms, false);
    produced = atoms.size();
    benchmark::DoNotOptimize(atoms.data());
    state.PauseTiming();
    atoms = {};  // freeing is not part of the expansion
    state.ResumeTiming();
  }
  if (produced != sources * 48) state.SkipWithError("unexpected atom count");
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(produced));
  state.counters["atoms_out"] = static_cast<double>(produced);
}

// The array's memory is reused from one run to the next, so the time is the
// expansion's own, without the operating system's first touch of 400 MB of
// fresh pages.
void BM_SymmetryExpansionPm3mWarm(benchmark::State& state) {
  const std::size_t sources = static_cast<std::size_t>(state.range(0));
  Model model;
  model.InitSymmetry(1, Pm3mOperations());
  const std::vector<Atom> source = GeneralPositions(sources);

  std::vector<Atom> atoms;
  atoms.reserve(sources * 48);
  atoms = source;
  model.CreateAtomsFromSymmetry(atoms, false);  // touches the whole capacity once

  std::size_t produced = 0;
  for (auto _ : state) {
    state.PauseTiming();
    atoms.assign(source.begin(), source.end());
    state.ResumeTiming();
    model.CreateAtomsFromSymmetry(atoms, false);
    produced = atoms.size();
    benchmark::DoNotOptimize(atoms.data());
  }
  if (produced != sources * 48) state.SkipWithError("unexpected atom count");
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(produced));
  state.counters["atoms_out"] = static_cast<double>(produced);
}

BENCHMARK(BM_SymmetryExpansionPm3m)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SymmetryExpansionPm3mWarm)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
