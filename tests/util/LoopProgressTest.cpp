// The reporting rule of loop workers: every 1000th item, at most once per
// 0.2 s, Cancel polled after every item.  The clock is a fake, so nothing
// sleeps.
#include "util/LoopProgress.h"
#include "util/Formatting.h"

#include "FakeClock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <limits>
#include <thread>
#include <vector>

using ProgressWindow::LoopProgress;
using Sheet = ProgressWindow::ProgressWindow;

namespace {

// Runs items 0..last, advancing the clock by `stepMicroseconds` per item
// (before the item's report point), and returns the indexes after which a
// report came.
std::vector<std::int64_t> ReportPoints(FakeClock& clock, Sheet& sheet, std::int64_t last,
                                       double stepMicroseconds) {
  std::vector<std::int64_t> points;
  LoopProgress progress(&sheet, static_cast<double>(last));
  for (std::int64_t i = 0; i <= last; ++i) {
    clock.Advance(stepMicroseconds);
    double before = progress.pTicks;
    if (progress.Step(i)) break;
    if (progress.pTicks != before) points.push_back(i);
  }
  return points;
}

} // namespace

TEST(LoopProgress, ReportsOnlyAtEveryThousandthItem) {
  FakeClock clock;
  Sheet sheet;
  // One second per item: time never holds a report back.
  auto points = ReportPoints(clock, sheet, 2499, 1.0e6);
  EXPECT_EQ(points, (std::vector<std::int64_t>{0, 1000, 2000}));
  EXPECT_EQ(sheet.Progress(), 80);  // 2000 / 2499 = 80.03 %, truncated
}

TEST(LoopProgress, FewerThan1001ItemsReportOnceAfterItemZero) {
  FakeClock clock;
  Sheet sheet;
  auto points = ReportPoints(clock, sheet, 1000 - 1, 1.0e6);
  EXPECT_EQ(points, (std::vector<std::int64_t>{0}));
  EXPECT_EQ(sheet.Progress(), 0);
  EXPECT_EQ(sheet.Text(), mSubRoutines::FormatTicks(1.0e6f / 16666.666f, 0.0f));
}

TEST(LoopProgress, ReportsAtMostOnceEveryFifthOfASecond) {
  FakeClock clock;
  Sheet sheet;
  // 10 us per item: 20000 items take 0.2 s, so of the items 0, 1000, ...
  // only every 20th thousand may report.
  auto points = ReportPoints(clock, sheet, 60000, 10.0);
  EXPECT_EQ(points, (std::vector<std::int64_t>{0, 21000, 42000}));
}

TEST(LoopProgress, TheFifthOfASecondIsStrict) {
  FakeClock clock(5.0e15);  // far beyond any 32-bit tick count
  Sheet sheet;
  LoopProgress progress(&sheet, 10000);
  const double t0 = clock.Now();
  ASSERT_FALSE(progress.Step(0));
  EXPECT_EQ(progress.pStartTicks, t0);
  EXPECT_EQ(progress.pTicks, t0 + 200000.0);
  clock.Set(t0 + 200000.0);  // not yet below the clock
  ASSERT_FALSE(progress.Step(1000));
  EXPECT_EQ(progress.pTicks, t0 + 200000.0);
  EXPECT_EQ(sheet.Progress(), 0);
  clock.Set(t0 + 200001.0);
  ASSERT_FALSE(progress.Step(1001));  // not a multiple of 1000
  EXPECT_EQ(sheet.Progress(), 0);
  ASSERT_FALSE(progress.Step(2000));
  EXPECT_EQ(progress.pTicks, t0 + 400001.0);
  EXPECT_EQ(sheet.Progress(), 20);
}

TEST(LoopProgress, PostsTheRemainingTimeFromTheElapsedTicks) {
  FakeClock clock;
  Sheet sheet;
  LoopProgress progress(&sheet, 2000);
  progress.Step(0);
  // Half done after one second (60 ticks): about one second to go.
  clock.Advance(1.0e6);
  progress.Step(1000);
  EXPECT_EQ(sheet.Text(), "Remaining time : 2 sec");
  EXPECT_EQ(sheet.Progress(), 50);
  // A quarter done after ten seconds (600 ticks): 30 s to go.
  LoopProgress later(&sheet, 4000);
  clock.Advance(1.0e7);
  later.Step(1000);
  EXPECT_EQ(sheet.Text(), "Remaining time : 30 sec");
  EXPECT_EQ(sheet.Progress(), 25);
}

TEST(LoopProgress, CancelIsPolledAfterEveryItem) {
  FakeClock clock;
  Sheet sheet;
  LoopProgress progress(&sheet, 100);
  std::int64_t stoppedAt = -1;
  for (std::int64_t i = 0; i <= 100; ++i) {
    if (i == 37) sheet.Cancel();  // pressed while item 37 is worked on
    if (progress.Step(i)) {
      stoppedAt = i;
      break;
    }
  }
  EXPECT_EQ(stoppedAt, 37);
  EXPECT_TRUE(sheet.IsFinished());
  EXPECT_TRUE(progress.IsCanceled());
}

TEST(LoopProgress, OneItemAndNoItems) {
  FakeClock clock;
  {
    // One item: the fraction is 0 / 0; the report must still be sound.
    Sheet sheet;
    LoopProgress progress(&sheet, 0);
    EXPECT_FALSE(progress.Step(0));
    progress.Finish();
    EXPECT_EQ(sheet.Progress(), 0);
    EXPECT_EQ(sheet.Text(), mSubRoutines::FormatTicks(0.0f, 0.0f));
    EXPECT_TRUE(sheet.IsFinished());
  }
  {
    // No items: Finish at once, no report.
    Sheet sheet;
    LoopProgress progress(&sheet, -1);
    progress.Finish();
    EXPECT_TRUE(sheet.IsFinished());
    EXPECT_EQ(sheet.Text(), "");
    EXPECT_EQ(progress.pTicks, 0.0);
  }
}

TEST(LoopProgress, WithoutASheetNothingIsPostedAndNothingCancels) {
  FakeClock clock;
  LoopProgress progress(nullptr, 10);
  for (std::int64_t i = 0; i <= 10; ++i) EXPECT_FALSE(progress.Step(i));
  EXPECT_FALSE(progress.IsCanceled());
  progress.Finish();
}

TEST(LoopProgress, FractionsAndPercentages) {
  EXPECT_EQ(LoopProgress::Fraction(0, 0), 0.0);
  EXPECT_EQ(LoopProgress::Fraction(5, -1), 0.0);
  EXPECT_EQ(LoopProgress::Fraction(1000, 2000), 0.5);
  struct Case { double fraction; std::int32_t percent; };
  const double inf = std::numeric_limits<double>::infinity();
  for (Case c : {Case{0, 0}, Case{0.4, 40}, Case{0.999, 99}, Case{1, 100}, Case{1.5, 100},
                 Case{-0.1, 0}, Case{std::nan(""), 0}, Case{inf, 100}, Case{-inf, 0}}) {
    EXPECT_EQ(LoopProgress::Percent(c.fraction), c.percent) << c.fraction;
  }
}

namespace {
// Presses Cancel as soon as the worker has posted its first report, then
// waits for the worker's Finish, as the sheet on screen does.
class CancelOnFirstReport : public platform::ProgressPresenter {
public:
  void ShowModalWithin(Sheet& sheet, platform::Window*) override {
    shown.store(true);
    while (sheet.Text().empty() && !sheet.IsFinished()) std::this_thread::yield();
    sheet.Cancel();
    while (!sheet.IsFinished()) std::this_thread::yield();
  }
  std::atomic<bool> shown{false};
};
} // namespace

TEST(LoopProgress, LoopWorkerBehindTheSheetStopsOnCancel) {
  // A worker as the symmetry, range, position, size and draw-data tasks are
  // written, run on a real thread with the real clock.
  const std::int64_t count = 5000000;
  std::vector<double> out;
  bool Finished = false;
  CancelOnFirstReport presenter;
  bool canceled = platform::RunWithProgress(nullptr, "Set Atoms Positions",
      [&](Sheet& sheet) {
        ProgressWindow::LoopProgress progress(&sheet, static_cast<double>(count - 1));
        for (std::int64_t i = 0; i < count; ++i) {
          out.push_back(static_cast<double>(i) * 0.5);
          if (progress.Step(i)) return;
          // However slowly the owner's thread comes to show the sheet, the
          // worker does not run away from it.
          if (i == 0) {
            for (int wait = 0; wait < 10000 && !presenter.shown.load(); ++wait)
              std::this_thread::sleep_for(std::chrono::milliseconds(1));
          }
        }
        progress.Finish();
        Finished = true;
      },
      presenter);
  EXPECT_TRUE(presenter.shown.load());
  EXPECT_TRUE(canceled);
  EXPECT_FALSE(Finished);
  EXPECT_GE(out.size(), 1u);
  EXPECT_LT(out.size(), static_cast<std::size_t>(count));
}
