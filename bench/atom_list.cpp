// Opening the atom list on a model of 1,000,000 atoms: filling the table's
// model (rows per second), and showing the window with its first rows,
// where the counter "cells" tells how many cell texts the view asked for.
// Runs offscreen unless QT_QPA_PLATFORM says otherwise.
#include "crystal/mAtom.h"
#include "ui/wBrowser.h"

#include <QApplication>
#include <QTableView>

#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

namespace {

constexpr int kAtoms = 1000000;

const std::vector<Atom>& Atoms() {
  static const std::vector<Atom> atoms = [] {
    std::mt19937 random(1);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    std::vector<Atom> a(kAtoms);
    for (int i = 0; i < kAtoms; ++i) {
      a[i].Name = (i % 3 == 0 ? "Fe" : "O") + std::to_string(i % 1000);
      a[i].Type = i % 3 == 0 ? 26 : 8;
      a[i].X = u(random);
      a[i].Y = u(random);
      a[i].Z = u(random);
    }
    return a;
  }();
  return atoms;
}

void BM_FillTheModel(benchmark::State& state) {
  const std::vector<Atom>& atoms = Atoms();
  wBrowser::AtomTableModel model;
  for (auto _ : state) {
    model.SetAtoms(atoms);
    benchmark::DoNotOptimize(model.Count());
  }
  state.SetItemsProcessed(state.iterations() * kAtoms);
}
BENCHMARK(BM_FillTheModel)->Unit(benchmark::kMillisecond);

void BM_ShowTheWindow(benchmark::State& state) {
  const std::vector<Atom>& atoms = Atoms();
  wBrowser::wBrowser window;
  for (auto _ : state) {
    window.Show(atoms);
    QApplication::processEvents();
    window.lBrowser->repaint();
  }
  state.SetItemsProcessed(state.iterations() * kAtoms);
  state.counters["cells"] = static_cast<double>(window.Model->CellsMade());
}
BENCHMARK(BM_ShowTheWindow)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  mAtom::InitAtom();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
