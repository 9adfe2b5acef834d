// The progress sheet's shared state and the owner's side of the worker
// protocol, without a user interface.
#include "platform/ProgressWindow.h"
#include "platform/RuntimeException.h"

#include "WhenTaskRuns.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <stdexcept>
#include <thread>
#include <vector>

using Sheet = ProgressWindow::ProgressWindow;
using namespace std::chrono_literals;

namespace {

// Waits (a bounded time) until the condition holds; false when it never did.
template <typename F>
bool WaitFor(F condition, std::chrono::milliseconds limit = 10s) {
  auto end = std::chrono::steady_clock::now() + limit;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(1ms);
  }
  return true;
}

// Acts like the sheet on screen: records the show, optionally presses Cancel
// once the worker has posted something, and stays "up" until Finish.
class ScriptedPresenter : public platform::ProgressPresenter {
public:
  void ShowModalWithin(Sheet& sheet, platform::Window* parent) override {
    ++shows;
    shownTitle = sheet.Title;
    shownParent = parent;
    if (cancelWhenProgressReaches >= 0) {
      WaitFor([&] { return sheet.Progress() >= cancelWhenProgressReaches || sheet.IsFinished(); });
      sheet.Cancel();
    }
    closedByFinish = WaitFor([&] { return sheet.IsFinished(); });
  }
  void WaitForWorker(const std::function<bool()>& ended) override {
    ++waits;
    (void)ended;
  }

  int shows = 0;
  int waits = 0;
  int cancelWhenProgressReaches = -1;
  bool closedByFinish = false;
  std::string shownTitle;
  platform::Window* shownParent = nullptr;
};

class ThrowingPresenter : public platform::ProgressPresenter {
public:
  void ShowModalWithin(Sheet&, platform::Window*) override {
    throw std::runtime_error("no screen");
  }
};

} // namespace

TEST(ProgressWindowState, StartsClearAndStoresWhatTheWorkerPosts) {
  Sheet sheet;
  EXPECT_FALSE(sheet.Canceled());
  EXPECT_FALSE(sheet.IsFinished());
  EXPECT_FALSE(sheet.IsActivated());
  EXPECT_EQ(sheet.Progress(), 0);
  EXPECT_EQ(sheet.Text(), "");

  sheet.SetText("Remaining time : 2 sec");
  EXPECT_EQ(sheet.Text(), "Remaining time : 2 sec");
  sheet.Activate();
  EXPECT_TRUE(sheet.IsActivated());
  sheet.Cancel();
  sheet.Cancel();  // twice is the same as once
  EXPECT_TRUE(sheet.Canceled());
  EXPECT_FALSE(sheet.IsFinished());  // Cancel alone does not finish
  sheet.Finish();
  EXPECT_TRUE(sheet.IsFinished());
}

TEST(ProgressWindowState, ProgressIsKeptWithinZeroToHundred) {
  struct Case { std::int32_t in, out; };
  for (Case c : {Case{0, 0}, Case{57, 57}, Case{100, 100}, Case{-5, 0}, Case{250, 100},
                 Case{INT32_MIN, 0}, Case{INT32_MAX, 100}}) {
    Sheet sheet;
    sheet.SetProgress(c.in);
    EXPECT_EQ(sheet.Progress(), c.out) << c.in;
  }
}

TEST(RunWithProgress, WorkerFillsSharedDataReadableAfterReturn) {
  std::vector<int> items;
  platform::WaitingProgressPresenter presenter;
  bool canceled = platform::RunWithProgress(nullptr, "Create Atoms In Range",
      [&](Sheet& sheet) {
        for (int i = 0; i < 100000; ++i) {
          items.push_back(i);
          if (sheet.Canceled()) break;
        }
        sheet.Finish();
      },
      presenter);
  EXPECT_FALSE(canceled);
  ASSERT_EQ(items.size(), 100000u);  // joined: the whole array is there
  EXPECT_EQ(items.back(), 99999);
}

TEST(RunWithProgress, SheetIsShownWithTitleAndParentWhileWorkerRuns) {
  ScriptedPresenter presenter;
  auto* parent = reinterpret_cast<platform::Window*>(&presenter);
  std::atomic<bool> release{false};
  std::thread releaser([&] {
    std::this_thread::sleep_for(50ms);
    release = true;
  });
  bool canceled = platform::RunWithProgress(parent, "Set Atoms Positions",
      [&](Sheet&) { WaitFor([&] { return release.load(); }); },
      presenter);
  releaser.join();
  EXPECT_FALSE(canceled);
  EXPECT_EQ(presenter.shows, 1);
  EXPECT_EQ(presenter.shownTitle, "Set Atoms Positions");
  EXPECT_EQ(presenter.shownParent, parent);
  EXPECT_TRUE(presenter.closedByFinish);  // finished although the work never called Finish
  EXPECT_EQ(presenter.waits, 1);
}

TEST(RunWithProgress, CancelStopsTheWorkerAfterItsCurrentItemAndReturnsTrue) {
  ScriptedPresenter presenter;
  presenter.cancelWhenProgressReaches = 1;
  const int total = 100000;
  std::vector<int> done;
  bool finished = false;
  bool canceled = platform::RunWithProgress(nullptr, "Set Element Size",
      [&](Sheet& sheet) {
        for (int i = 0; i < total; ++i) {
          done.push_back(i);
          sheet.SetProgress(static_cast<std::int32_t>(i * 100LL / total));
          if (sheet.Canceled()) {
            sheet.Finish();
            return;
          }
          std::this_thread::sleep_for(std::chrono::microseconds(5));
        }
        sheet.Finish();
        finished = true;
      },
      presenter);
  EXPECT_TRUE(canceled);
  EXPECT_FALSE(finished);
  EXPECT_GT(done.size(), 0u);
  EXPECT_LT(done.size(), static_cast<std::size_t>(total));
}

TEST(RunWithProgress, CancelAfterTheLastPollStillCountsAsCancel) {
  ScriptedPresenter presenter;
  presenter.cancelWhenProgressReaches = 100;
  std::vector<int> done;
  bool canceled = platform::RunWithProgress(nullptr, "Preparing Draw Data for All Atoms",
      [&](Sheet& sheet) {
        for (int i = 0; i < 10; ++i) done.push_back(i);
        sheet.SetProgress(100);
        // The user presses Cancel after the last poll, before the sheet closes.
        WaitFor([&] { return sheet.Canceled(); });
        sheet.Finish();
      },
      presenter);
  EXPECT_TRUE(canceled);
  EXPECT_EQ(done.size(), 10u);  // the work is complete all the same
}

TEST(RunWithProgress, NoItemsFinishesAtOnceAndReturnsFalse) {
  ScriptedPresenter presenter;
  bool finishedFlag = false;
  bool canceled = platform::RunWithProgress(nullptr, "Create Atoms From Symmetry",
      [&](Sheet& sheet) {
        sheet.Finish();
        finishedFlag = true;
      },
      presenter);
  EXPECT_FALSE(canceled);
  EXPECT_TRUE(finishedFlag);
  EXPECT_LE(presenter.shows, 1);
  EXPECT_EQ(presenter.waits, 1);
}

TEST(RunWithProgress, WorkerExceptionFinishesTheSheetAndReachesTheOwner) {
  ScriptedPresenter presenter;
  try {
    platform::RunWithProgress(nullptr, "CIF Importer",
        [&](Sheet& sheet) {
          sheet.SetText("Opening...");
          std::this_thread::sleep_for(20ms);
          throw IOException("The disk went away.");
        },
        presenter);
    FAIL() << "the worker's exception did not reach the owner";
  } catch (const IOException& e) {
    EXPECT_EQ(e.Message, "The disk went away.");
    EXPECT_EQ(e.ClassName(), "IOException");
  }
  // A sheet that was shown was closed by the finish flag, not left waiting.
  if (presenter.shows == 1) {
    EXPECT_TRUE(presenter.closedByFinish);
  }
}

TEST(RunWithProgress, ExceptionOfAnyTypeIsCarried) {
  platform::WaitingProgressPresenter presenter;
  EXPECT_THROW(platform::RunWithProgress(nullptr, "WS importer",
                   [](Sheet&) { throw std::out_of_range("row"); }, presenter),
               std::out_of_range);
}

TEST(RunWithProgress, PresenterFailureCancelsAndJoinsTheWorker) {
  ThrowingPresenter presenter;
  std::atomic<bool> sawCancel{false};
  EXPECT_THROW(platform::RunWithProgress(nullptr, "Set Atoms Positions",
                   [&](Sheet& sheet) {
                     // Runs until cancelled: only the owner's cancel ends it.
                     WaitFor([&] { return sheet.Canceled(); }, 60s);
                     sawCancel = sheet.Canceled();
                   },
                   presenter),
               std::runtime_error);
  EXPECT_TRUE(sawCancel);  // joined before the exception left
}

TEST(RunWithProgress, UsesTheInstalledPresenter) {
  ScriptedPresenter presenter;
  platform::ProgressPresenter* previous = platform::SetProgressPresenter(&presenter);
  ASSERT_NE(previous, nullptr);
  std::atomic<bool> release{false};
  std::thread releaser([&] {
    std::this_thread::sleep_for(30ms);
    release = true;
  });
  platform::RunWithProgress(nullptr, "WS importer",
                            [&](Sheet&) { WaitFor([&] { return release.load(); }); });
  releaser.join();
  EXPECT_EQ(presenter.shows, 1);
  EXPECT_EQ(platform::SetProgressPresenter(nullptr), &presenter);
  // Without one, the owner just waits for the worker.
  int runs = 0;
  EXPECT_FALSE(platform::RunWithProgress(nullptr, "", [&](Sheet&) { ++runs; }));
  EXPECT_EQ(runs, 1);
}

TEST(RunWithProgress, APresenterThatHoldsTheWorkerAtItsStartActsWhileATaskOfNoLengthRuns) {
  // The work returns at once, so without the hold it often ends before the
  // owner looks, and no sheet would be about to be put up.  A task of
  // another title is not held.
  for (int run = 0; run < 200; ++run) {
    SCOPED_TRACE(run);
    bool finishedDuringAct = true;
    bool workSawCancel = false;
    int others = 0;
    testsupport::WhenTaskRuns act("Set Atoms Positions", [&](Sheet& sheet) {
      finishedDuringAct = sheet.IsFinished();
      sheet.Cancel();
    });
    EXPECT_FALSE(platform::RunWithProgress(nullptr, "Set Element Size", [&](Sheet&) { ++others; }));
    EXPECT_TRUE(
        platform::RunWithProgress(nullptr, "Set Atoms Positions", [&](Sheet& s) { workSawCancel = s.Canceled(); }));
    ASSERT_TRUE(act.Acted());
    EXPECT_EQ(others, 1);
    EXPECT_FALSE(finishedDuringAct);
    EXPECT_TRUE(workSawCancel);  // the act came before the work began
  }
}

TEST(ProgressWindowState, TheFinishNotifierHearsTheFinishAtOnceAndNeverAfterItsRemoval) {
  // Set before the finish: called by the finishing thread itself.
  Sheet sheet;
  std::atomic<int> calls{0};
  std::thread::id caller;
  sheet.SetFinishNotifier([&] {
    ++calls;
    caller = std::this_thread::get_id();
  });
  EXPECT_EQ(calls.load(), 0);
  std::thread worker([&] { sheet.Finish(); });
  const std::thread::id workerId = worker.get_id();
  worker.join();
  EXPECT_EQ(calls.load(), 1);
  EXPECT_EQ(caller, workerId);
  // Removed: a later Finish reaches nobody.
  sheet.SetFinishNotifier({});
  sheet.Finish();
  EXPECT_EQ(calls.load(), 1);

  // Set after the finish: called at once.
  Sheet done;
  done.Finish();
  int late = 0;
  done.SetFinishNotifier([&] { ++late; });
  EXPECT_EQ(late, 1);
}

TEST(JobScope, NestedScopesAreOneJobAndItsEndIsAnnouncedOnce) {
  int ended = 0;
  std::function<void()> previous = platform::SetJobsEndedNotifier([&] { ++ended; });
  EXPECT_FALSE(platform::JobRunning());
  {
    const platform::JobScope outer;
    EXPECT_TRUE(platform::JobRunning());
    {
      const platform::JobScope inner;
      EXPECT_TRUE(platform::JobRunning());
    }
    // Each task behind a sheet is a job of its own, inside the outer one.
    bool runningInside = false;
    platform::RunWithProgress(nullptr, "Set Element Size", [&](Sheet&) { runningInside = platform::JobRunning(); });
    EXPECT_TRUE(runningInside);
    EXPECT_TRUE(platform::JobRunning());
    EXPECT_EQ(ended, 0);
  }
  EXPECT_FALSE(platform::JobRunning());
  EXPECT_EQ(ended, 1);
  // A task alone is a job too.
  platform::RunWithProgress(nullptr, "Set Element Size", [](Sheet&) {});
  EXPECT_EQ(ended, 2);
  platform::SetJobsEndedNotifier(previous);
}
