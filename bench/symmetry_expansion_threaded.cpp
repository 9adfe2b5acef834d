// The symmetry expansion on the program's own loading path: the model's
// CreateAtomsFromSymmetryByThread, its worker thread and progress sheet, with
// a presenter that stands in for the sheet without a display (it polls the
// sheet's values every 100 ms as the sheet's timer does, until the worker
// finishes).  Each run starts from a fresh copy of the atoms as read, so the
// time includes growing the array into new memory as a load does.
//
//   Fd-3m:  about 1,000,000 atoms out of 5209 source atoms in general
//           positions under the 192 operations of Fd-3m.
//   Many operations: 100 source atoms under 16,000 operations (translations
//           of the identity on a 40 x 20 x 20 grid), 1.6 million atoms out.
#include "crystal/Model.h"
#include "platform/ProgressWindow.h"

#include "../tests/crystal/SpaceGroupOperations.h"

#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <cmath>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

// Reads the sheet's values every 100 ms as its timer would, and returns as
// soon as the worker has finished (the sheet itself closes at its next
// tick, up to 100 ms later, which is not the expansion's time).
class PollingPresenter : public platform::ProgressPresenter {
public:
  void ShowModalWithin(ProgressWindow::ProgressWindow& sheet, platform::Window*) override {
    auto tick = std::chrono::steady_clock::now();
    while (!sheet.IsFinished()) {
      if (std::chrono::steady_clock::now() >= tick) {
        benchmark::DoNotOptimize(sheet.Progress());
        benchmark::DoNotOptimize(sheet.Text());
        tick += std::chrono::milliseconds(100);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
};

// The operations of a text as (rows of 4: x, y, z coefficients, translation),
// evaluated in double precision to choose test positions.
std::vector<std::array<double, 12>> Operations(const std::string& text) {
  Model m;
  m.InitSymmetry(1, text);
  std::vector<std::array<double, 12>> ops(m.Sym.Count());
  for (std::size_t g = 0; g < ops.size(); ++g)
    for (int f = 0; f < 3; ++f)
      for (int k = 0; k < 4; ++k) ops[g][static_cast<std::size_t>(f * 4 + k)] = m.Sym(k, f, g);
  return ops;
}

// `count` random positions whose images under `ops` lie at least 0.005 apart
// along some axis (minimum image), so that every image is kept; with no
// operations given, any random positions.
std::vector<Atom> GeneralPositions(std::size_t count, const std::vector<std::array<double, 12>>& ops) {
  std::mt19937_64 random(20261212);
  std::uniform_real_distribution<double> u(0.0, 1.0);
  std::vector<Atom> atoms;
  atoms.reserve(count);
  std::vector<std::array<double, 3>> images(ops.size());
  while (atoms.size() < count) {
    const double p[3] = {u(random), u(random), u(random)};
    for (std::size_t g = 0; g < ops.size(); ++g)
      for (int f = 0; f < 3; ++f) {
        const double* r = &ops[g][static_cast<std::size_t>(f * 4)];
        const double v = r[0] * p[0] + r[1] * p[1] + r[2] * p[2] + r[3];
        images[g][static_cast<std::size_t>(f)] = v - std::floor(v);
      }
    bool apart = true;
    for (std::size_t a = 0; a < images.size() && apart; ++a)
      for (std::size_t b = a + 1; b < images.size() && apart; ++b) {
        bool close = true;
        for (int f = 0; f < 3 && close; ++f) {
          const double d = std::fabs(images[a][static_cast<std::size_t>(f)] - images[b][static_cast<std::size_t>(f)]);
          close = std::min(d, 1.0 - d) < 0.005;
        }
        apart = !close;
      }
    if (!apart) continue;
    Atom a;
    a.Name = "C" + std::to_string(atoms.size() % 100);
    a.Type = 6;
    a.X = p[0];
    a.Y = p[1];
    a.Z = p[2];
    atoms.push_back(a);
  }
  return atoms;
}

void RunExpansion(benchmark::State& state, const std::string& ops, std::size_t sources, bool checkPositions) {
  Model model;
  model.InitSymmetry(1, ops);
  const std::vector<Atom> source = GeneralPositions(sources, checkPositions ? Operations(ops) : decltype(Operations(ops)){});
  PollingPresenter presenter;
  platform::ProgressPresenter* previous = platform::SetProgressPresenter(&presenter);

  std::size_t produced = 0;
  for (auto _ : state) {
    state.PauseTiming();
    std::vector<Atom> atoms = source;
    state.ResumeTiming();
    if (model.CreateAtomsFromSymmetryByThread(nullptr, atoms, false)) state.SkipWithError("cancelled");
    produced = atoms.size();
    benchmark::DoNotOptimize(atoms.data());
    state.PauseTiming();
    atoms = {};  // freeing is not part of the expansion
    state.ResumeTiming();
  }
  platform::SetProgressPresenter(previous);
  if (produced != sources * model.Sym.Count()) state.SkipWithError("unexpected atom count");
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(produced));
  state.counters["atoms_out"] = static_cast<double>(produced);
}

void BM_ExpansionByThreadFd3m(benchmark::State& state) { RunExpansion(state, kFd3m, 5209, true); }

// 16,000 translations of the identity: x + i/40, y + j/20, z + k/20.
std::string ManyTranslations() {
  std::string ops;
  for (int i = 0; i < 40; ++i)
    for (int j = 0; j < 20; ++j)
      for (int k = 0; k < 20; ++k) {
        if (!ops.empty()) ops += ';';
        ops += "x+" + std::to_string(i) + "/40,y+" + std::to_string(j) + "/20,z+" + std::to_string(k) + "/20";
      }
  return ops;
}

// Its images lie 0.025 apart at least, wherever the source atom is.
void BM_ExpansionByThreadManyOperations(benchmark::State& state) {
  RunExpansion(state, ManyTranslations(), 100, false);
}

BENCHMARK(BM_ExpansionByThreadFd3m)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_ExpansionByThreadManyOperations)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
