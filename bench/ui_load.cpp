// From the start of a load of a CIF file to the first frame drawn, in the
// real main window (Mesa under Xvfb will do): the Pm-3m structure of the
// scene benchmark, 100,032 atoms in the display range 0..1.
//   BM_LoadStages   the load's steps one after the other as the window runs
//                   them, each timed on its own (milliseconds per step in
//                   the counters): import, expansion, range, sizing,
//                   placement, mesh (8 x 4, as the window picks for this
//                   many spheres) and the first frame (drawn and finished);
//   BM_WindowLoad   the window's own load (LoadModelWithCIF, progress sheets
//                   included) up to the first frame's request; items are
//                   atoms, so items_per_second is the load's rate without the
//                   frame's rasterisation, which the "frame" counter gives.
#include "platform/Memory.h"
#include "CubicFiles.h"
#include "crystal/mAtom.h"
#include "import/CIFToModelImporter.h"
#include "render/SphereMesh.h"
#include "scene/ModelOpenGL.h"
#include "ui/wModelViewOpenGL.h"

#include <QApplication>
#include <QElapsedTimer>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <memory>

namespace {

using Clock = std::chrono::steady_clock;
using Window = wModelViewOpenGL::wModelViewOpenGL;

constexpr std::int64_t kAtoms = 2084 * 48;

const std::filesystem::path& File() {
  static const auto file = bench::MakeFile("pm3m_100k", 2084, bench::Pm3mOperations(), true);
  return file;
}

double Ms(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double, std::milli>(to - from).count();
}

std::unique_ptr<Window> ShownWindow() {
  auto w = std::make_unique<Window>();
  w->OpenGLInit();
  w->show();
  QElapsedTimer waited;
  waited.start();
  while (!w->IsOpened() && waited.elapsed() < 10000) QApplication::processEvents(QEventLoop::AllEvents, 50);
  w->SetStandAlone(true);
  return w;
}

// Draws the first frame of the shown model and waits until it is finished
// (the surface's own frame, read back: a few hundred kilobytes).
void FirstFrame(Window& w) {
  if (w.OpenGLSurface1->grabFramebuffer().isNull()) std::abort();
}

void BM_LoadStages(benchmark::State& state) {
  mAtom::InitAtom();
  auto w = ShownWindow();
  const char* names[] = {"import", "expansion", "range", "sizing", "placement", "mesh", "frame"};
  double sums[7] = {};
  for (auto _ : state) {
    auto scene = std::make_shared<ModelOpenGL>();
    Clock::time_point t[8];
    t[0] = Clock::now();
    CIFToModelImportThread::ImportByThread(nullptr, File(), *scene);
    t[1] = Clock::now();
    scene->OriginalAtoms.clear();
    for (const Atom& a : scene->Atoms) scene->OriginalAtoms.push_back(a.Copy());
    scene->InitElementList();
    scene->InitSymmetry(1, scene->WorkSheet1->Symmetry);
    scene->CreateAtomsFromSymmetryByThread(nullptr, scene->Atoms, scene->WorkSheet1->IsCenterOfSymmetry);
    t[2] = Clock::now();
    scene->CreateAtomsInRange4CrystalByThread(nullptr, false);
    scene->trans.emplace();
    scene->trans->Init(40.0f, 40.0f, 40.0f, 90.0f, 90.0f, 90.0f, 2);
    scene->ConvertAtomsCoordToOrtho(true);
    t[3] = Clock::now();
    scene->HQAtoms = std::make_shared<GroupElem3D>();
    scene->HQAtoms->Type(Elem3DType::Sphere);
    scene->HQAtoms->SetElemSizeByThread(nullptr, static_cast<std::int64_t>(scene->RenderAtoms().size()) - 1);
    t[4] = Clock::now();
    scene->SetAtomPositionsByThread(nullptr, true);
    scene->Grid = scene->CreateGridCoord(true);
    scene->CreateGridPlaneCoord(true);
    t[5] = Clock::now();
    // The mesh and the frame through the window's own view set-up.
    w->SetModelInit(false);
    w->OpenGLControl()->Reset();
    w->View().Models = {scene};
    w->View().Init();  // its mesh step dominates; the rest is a few matrices
    t[6] = Clock::now();
    FirstFrame(*w);
    t[7] = Clock::now();
    if (scene->HQAtoms->GetSize() != kAtoms || w->VisibleAtomCount() != kAtoms) state.SkipWithError("unexpected sphere count");
    for (int i = 0; i < 7; ++i) sums[i] += Ms(t[i], t[i + 1]);
    state.PauseTiming();
    w->SetModelInit(false);
    w->OpenGLControl()->Reset();
    w->View().Models.clear();
    scene.reset();
    state.ResumeTiming();
  }
  for (int i = 0; i < 7; ++i) state.counters[names[i]] = sums[i] / static_cast<double>(state.iterations());
}

void BM_WindowLoad(benchmark::State& state) {
  mAtom::InitAtom();
  auto w = ShownWindow();
  double frame = 0;
  for (auto _ : state) {
    w->SetModelInit(false);
    w->LoadModelWithCIF(File());
    state.PauseTiming();
    const auto t = Clock::now();
    FirstFrame(*w);
    frame += Ms(t, Clock::now());
    if (w->VisibleAtomCount() != kAtoms) state.SkipWithError("unexpected sphere count");
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kAtoms);
  state.counters["frame"] = frame / static_cast<double>(state.iterations());
}

}  // namespace

BENCHMARK(BM_LoadStages)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_WindowLoad)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(5);

int main(int argc, char** argv) {
  platform::KeepHeapForDrawing();  // as the program does
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
