// What a display range really costs in memory: the rock salt of the
// examples shown in the real main window (Mesa under Xvfb will do), then a
// Redraw of the settings window over 0..n along a, b and c, up to its first
// frame drawn.  For each n, in a process of its own, it measures how far
// the Redraw raised
//   - the resident memory (VmHWM, reset before the Redraw), and
//   - the address space (VmPeak when the Redraw raised it, else the
//     largest VmSize seen every half millisecond),
// above what the process held with the example shown, and prints them with
// the sphere count, the sphere resolution the window chose, the bytes per
// sphere and what the memory check estimates for the range (RangeBytes),
// also as a share of the resident growth.  MB are 2^20 bytes.
//
// The address space grows by more than the resident memory: the stacks of
// the threads the Redraw starts (8 MB each, mostly untouched), and the heap
// arenas of new threads (64 MB each, reserved without access), which the
// allocator does without when an address-space limit leaves no room for
// them.  The memory check charges the resident growth and, under such a
// limit, keeps the threads' stacks out of the room.
//
// A small measuring program, not a Google Benchmark: each measurement needs
// a fresh process, since the peaks of a process never go down.
//   bench_ui_range_memory            every range of the table below
//   bench_ui_range_memory N...       the ranges 0..N given
#include "crystal/mAtom.h"
#include "platform/Memory.h"
#include "platform/SystemFacts.h"
#include "platform/Text.h"
#include "scene/ModelOpenGL.h"
#include "scene/RangeMemory.h"
#include "ui/NumEditField.h"
#include "ui/wConfig.h"
#include "ui/wModelViewOpenGL.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QSurfaceFormat>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using Window = wModelViewOpenGL::wModelViewOpenGL;

// The ranges 0..n measured by default: a few below each change of the
// sphere resolution (50000, 100000, 200000 and 500000 spheres; rock salt
// over 0..n holds (2n + 1)^3 atoms) and some beyond the last.
const int kRanges[] = {1, 2, 4, 6, 8, 10, 12, 17, 20, 22, 24, 28, 30, 34, 39, 40, 44, 50};

struct Status {
  std::uint64_t size = 0, peak = 0, resident = 0, residentPeak = 0;
};

Status ReadStatus() {
  std::string text;
  platform::ReadWholeFile("/proc/self/status", text);
  return {platform::MemoryFromMeminfo(text, "VmSize"), platform::MemoryFromMeminfo(text, "VmPeak"),
          platform::MemoryFromMeminfo(text, "VmRSS"), platform::MemoryFromMeminfo(text, "VmHWM")};
}

// Watches the address space from a thread of its own, started before the
// measurement so that its stack counts as held already.
class SizeWatch {
public:
  SizeWatch()
      : thread_([this] {
          while (!stop_) {
            if (watching_) largest_ = std::max<std::uint64_t>(largest_, ReadStatus().size);
            std::this_thread::sleep_for(std::chrono::microseconds(500));
          }
        }) {}
  ~SizeWatch() {
    stop_ = true;
    thread_.join();
  }
  void Start() {
    largest_ = ReadStatus().size;
    watching_ = true;
  }
  std::uint64_t Stop() {
    watching_ = false;
    return largest_;
  }

private:
  std::atomic<bool> stop_{false}, watching_{false};
  std::atomic<std::uint64_t> largest_{0};
  std::thread thread_;
};

bool WaitFor(const std::function<bool()>& done) {
  QElapsedTimer waited;
  waited.start();
  while (!done() && waited.elapsed() < 20000) QApplication::processEvents(QEventLoop::AllEvents, 20);
  return done();
}

// One measurement, in this (fresh) process; prints one line of the table.
int Measure(int argc, char** argv, int n) {
  platform::KeepHeapForDrawing();  // as the program does
  QSurfaceFormat format;
  format.setProfile(QSurfaceFormat::CompatibilityProfile);
  format.setVersion(2, 1);
  format.setDepthBufferSize(24);
  format.setSwapBehavior(QSurfaceFormat::DoubleBuffer);
  QSurfaceFormat::setDefaultFormat(format);
  QApplication app(argc, argv);
  mAtom::InitAtom();
  wConfig::InstallFactory();
  SizeWatch watch;

  auto w = std::make_unique<Window>();
  w->OpenGLInit();
  w->show();
  if (!WaitFor([&] { return w->IsOpened(); })) return 2;
  w->SetStandAlone(true);
  w->LoadModelWithCIF(LUMIVANE_EXAMPLE);
  if (w->View().Models.empty() || w->OpenGLSurface1->grabFramebuffer().isNull()) return 3;
  ModelOpenGL& scene = *w->View().Models[0];
  wConfig::wConfig* settings = wConfig::ConfigWindowOf(scene);
  if (!settings) return 4;
  for (int k = 0; k < 3; ++k) {
    settings->efRange[static_cast<std::size_t>(2 * k)]->setText("0");
    settings->efRange[static_cast<std::size_t>(2 * k + 1)]->setText(QString::number(n));
  }
  const std::array<float, 6> range{0, float(n), 0, float(n), 0, float(n)};
  const double spheres = scene::RangeAtomCount(scene.Atoms, range);
  const double estimate = scene::RangeBytes(spheres);

  std::ofstream("/proc/self/clear_refs") << "5";  // VmHWM starts again from VmRSS
  const Status before = ReadStatus();
  watch.Start();
  settings->pbDraw_Action();
  const bool drawn = !w->OpenGLSurface1->grabFramebuffer().isNull();
  const std::uint64_t watched = watch.Stop();
  const Status after = ReadStatus();
  if (!drawn || w->VisibleAtomCount() != static_cast<std::int64_t>(spheres)) return 5;

  const std::uint64_t addressPeak = after.peak > before.peak ? after.peak : watched;
  const double resident = double(after.residentPeak) - double(before.resident);
  const double address = double(addressPeak) - double(before.size);
  const scene::MeshDetail& detail = scene::DetailFor(scene::kRebuildMeshDetails, static_cast<std::int64_t>(spheres));
  constexpr double kMB = 1024.0 * 1024.0;
  std::printf("%4d %9.0f %2dx%-2d %9.1f %9.1f %9.0f %9.0f %9.1f %6.2f\n", n, spheres, detail.nH, detail.nV,
              resident / kMB, address / kMB, resident / spheres, address / spheres, estimate / kMB,
              estimate / resident);
  std::fflush(stdout);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<int> ranges;
  for (int i = 1; i < argc; ++i) ranges.push_back(std::atoi(argv[i]));
  if (ranges.empty()) ranges.assign(std::begin(kRanges), std::end(kRanges));
  std::printf("   n   spheres  mesh   peak RSS  addr.grw  RSS/sph addr/sph  estimate  estimate\n"
              "                          (MB)      (MB)   (bytes)  (bytes)      (MB)  / RSS\n");
  std::fflush(stdout);
  int failed = 0;
  for (int n : ranges) {
    const pid_t pid = ::fork();
    if (pid == 0) {
      char* childArgv[] = {argv[0], nullptr};
      int childArgc = 1;
      ::_exit(Measure(childArgc, childArgv, n));
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      std::printf("%4d   failed (status %d)\n", n, status);
      std::fflush(stdout);
      failed = 1;
    }
  }
  return failed;
}
