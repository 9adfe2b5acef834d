// Memory that runs out during a load or a Redraw, with the real program
// under a real address-space limit: the step ends as Cancel ends it, the
// user is told that the memory does not suffice, the model shown stays, and
// no error report appears.  The memory check before the step is made to
// misjudge (a test's source of the memory available), so that the
// allocation itself fails.  And a range that fits is built under a limit.
//
// The limit holds for a child process only (the test program run again
// for the one test, as a death test's child), never for this one: Qt's
// and the OpenGL driver's threads live under it too.  It is set around the
// step alone, and leaves Qt the threads it needs meanwhile: those of Qt's
// global pool are all started before it (QtPoolThreadsStarted).
#include "AppTestSupport.h"

#include "AddressLimit.h"
#include "ChildDeadline.h"
#include "FakeMessages.h"
#include "FreshChild.h"
#include "platform/Memory.h"
#include "platform/ProgressWindow.h"
#include "scene/ModelOpenGL.h"
#include "scene/RangeMemory.h"
#include "ui/ErrorLogWindow.h"
#include "ui/NumEditField.h"
#include "ui/wConfig.h"
#include "util/MemoryBudget.h"

#include <QSemaphore>
#include <QSlider>
#include <QThreadPool>

#include <functional>
#include <memory>
#include <sstream>
#include <utility>

using namespace apptest;

namespace {

// The memory check passes whatever the step needs, until the scope ends.
struct CheckMisjudges {
  CheckMisjudges() { util::SetAvailableMemorySource([] { return std::uint64_t{1} << 50; }); }
  ~CheckMisjudges() { util::SetAvailableMemorySource({}); }
};

// Starts every thread of Qt's global pool, and keeps them while the
// process lives.  Qt's raster engine paints a long run of spans (the bar of
// the progress sheet) in that pool's threads and waits for them; a thread
// the pool cannot start is waited for for ever.  Under the address limit,
// once the step has taken the room, a new thread's stack finds none, so the
// pool's threads must be there before the limit is set: the pool then takes
// threads it has, and only the step meets the limit.  False when the pool
// did not start them all within seconds.
bool QtPoolThreadsStarted() {
  QThreadPool* pool = QThreadPool::globalInstance();
  pool->setExpiryTimeout(-1);
  const int threads = pool->maxThreadCount();
  // Each task holds its thread until all have begun: each has a thread of its own.
  const auto begun = std::make_shared<QSemaphore>();
  const auto go = std::make_shared<QSemaphore>();
  for (int i = 0; i < threads; ++i)
    pool->start([begun, go] {
      begun->release();
      go->acquire();
    });
  const bool all = begun->tryAcquire(threads, 10000);
  go->release(threads);
  return all;
}

// `body` once Qt's pool threads are all there.
std::function<void()> AfterQtPoolThreads(std::function<void()> body) {
  return [body = std::move(body)] {
    ASSERT_TRUE(QtPoolThreadsStarted()) << "Qt's pool did not start its threads";
    body();
  };
}

// `body` runs in a child process of its own that shows the example as
// this one does (the test up to here runs in both), after Qt's pool threads;
// the test fails when an expectation in it fails.
#define IN_CHILD(body)                                                                              \
  do {                                                                                              \
    GTEST_FLAG_SET(death_test_style, "threadsafe");                                                 \
    const childdeadline::DeathTestDeadline deadline;                                                \
    EXPECT_EXIT(freshchild::EndWithExpectations(AfterQtPoolThreads(body), scratch.dir),             \
                ::testing::ExitedWithCode(0), "");                                                  \
  } while (false)

class MemoryRunsOut : public ExampleShown {
protected:
  // The view still shows the frame it showed before.
  bool ShowsAgain(const QImage& before) {
    window->OpenGLSurface1->update();
    return WaitFor([&] { return Frame() == before; });
  }
  static bool NoErrorReport() {
    QCoreApplication::processEvents();
    return VisibleWindows<ErrorLogWindow::ErrorLogWindow>().empty();
  }
};

}  // namespace

TEST_F(MemoryRunsOut, DuringARedrawTheShownModelStaysAndTheUserIsTold) {
  const auto child = [&] {
    const QImage before = Frame();
    const auto spheres = Scene().HQAtoms;
    const std::size_t renderAtoms = Scene().RenderAtoms().size();
    const std::int64_t visible = window->VisibleAtomCount();
    // Rock salt over 200 x 200 x 200 cells: gigabytes of atoms alone.
    TypeRange(200);
    FakeMessages messages;
    {
      const CheckMisjudges misjudged;
      const addresslimit::Scope limit(std::uint64_t{512} << 20);
      ASSERT_TRUE(limit.Set());
      Settings().pbDraw_Action();
    }
    EXPECT_EQ(messages.shown, std::vector<std::string>{platform::kOutOfMemoryMessage});
    EXPECT_EQ(Scene().HQAtoms, spheres);
    EXPECT_EQ(Scene().RenderAtoms().size(), renderAtoms);
    EXPECT_EQ(window->VisibleAtomCount(), visible);
    EXPECT_TRUE(window->View().DrawsModel());
    EXPECT_FALSE(platform::JobRunning());
    EXPECT_TRUE(NoErrorReport());
    EXPECT_TRUE(ShowsAgain(before));

    // A Redraw that fits runs as ever afterwards.
    TypeRange(2);
    Settings().pbDraw_Action();
    EXPECT_GT(window->VisibleAtomCount(), visible);
    EXPECT_EQ(messages.shown.size(), 1u);
  };
  IN_CHILD(child);
}

TEST_F(MemoryRunsOut, DuringTheLoadOfASecondFileTheShownModelStaysAndTheUserIsTold) {
  const auto child = [&] {
    // 64000 spheres: their meshes alone take some 470 MB.
    const fs::path big = scratch.File("grid.cif", GridCrystal(40));
    const ShownModel shown = Shown();
    const QImage before = Frame();
    FakeMessages messages;
    {
      const CheckMisjudges misjudged;
      const addresslimit::Scope limit(std::uint64_t{160} << 20);
      ASSERT_TRUE(limit.Set());
      app->OpenDocument(big);
    }
    EXPECT_EQ(messages.shown, std::vector<std::string>{platform::kOutOfMemoryMessage});
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(app->Quitting);
    ExpectStillShown(shown);
    EXPECT_FALSE(window->IsBusy());
    EXPECT_TRUE(NoErrorReport());
    EXPECT_TRUE(ShowsAgain(before));

    // With the memory there, the same file opens.
    app->OpenDocument(big);
    EXPECT_NE(window->View().Models[0], shown.scene);
    EXPECT_EQ(window->View().Models[0]->Atoms.size(), 64000u);
    EXPECT_EQ(messages.shown.size(), 1u);
  };
  IN_CHILD(child);
}

TEST_F(MemoryRunsOut, ARedrawThatFitsIsBuiltUnderARealAddressLimit) {
  const auto child = [&] {
    const QImage before = Frame();
    // Rock salt over 0..17: 42875 spheres, whose Redraw was measured to
    // take some 365 MB at its peak; the memory check once asked 1121 MB.
    TypeRange(17);
    FakeMessages messages;
    const addresslimit::Scope limit(std::uint64_t{640} << 20);
    ASSERT_TRUE(limit.Set());
    ASSERT_LT(util::AvailableMemory(), std::uint64_t{1121} << 20);
    Settings().pbDraw_Action();
    EXPECT_EQ(messages.shown, std::vector<std::string>{});
    EXPECT_EQ(window->VisibleAtomCount(), 42875);
    // The first frame, with its GL buffers, is drawn under the limit too.
    window->OpenGLSurface1->update();
    EXPECT_TRUE(WaitFor([&] { return Frame() != before; }));
    EXPECT_TRUE(NoErrorReport());
  };
  IN_CHILD(child);
}

TEST_F(MemoryRunsOut, ARedrawWhoseThreadsWouldFindNoRoomForTheirStacksIsRefused) {
  const auto child = [&] {
    // The spheres of rock salt over 0..17 would fit in what the limit
    // leaves, but not with the stacks of the threads the Redraw and the
    // drawing start (Qt's drawing would wait for ever for a thread whose
    // stack finds no room).
    const double spheres = 42875;
    const auto room = static_cast<std::uint64_t>(scene::RangeBytes(spheres)) + (std::uint64_t{16} << 20);
    const auto spheresShown = Scene().HQAtoms;
    TypeRange(17);
    FakeMessages messages;
    const addresslimit::Scope limit(room);
    ASSERT_TRUE(limit.Set());
    ASSERT_GE(platform::ReadMemoryFacts().ThreadStacks, std::uint64_t{32} << 20);
    Settings().pbDraw_Action();
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].rfind("The display range would hold about 42875 atoms, which need about ", 0), 0u)
        << messages.shown[0];
    EXPECT_EQ(Scene().HQAtoms, spheresShown);
    EXPECT_EQ(window->VisibleAtomCount(), 27);
    EXPECT_FALSE(platform::JobRunning());
  };
  IN_CHILD(child);
}
