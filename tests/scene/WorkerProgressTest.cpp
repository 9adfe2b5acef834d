// The progress rule that the scene's three workers share: a report after
// item 0 and then at every 1000th item at the most, at most once per 0.2 s,
// with the fraction index / last index; no division by zero for one item or
// none; Cancel polled after every item; the sheet always finished at the end.
#include "WorkerRuns.h"

#include "FakeClock.h"

#include <gtest/gtest.h>

namespace {

using namespace scenetest;

template <class Run>
class WorkerProgress : public ::testing::Test {};

using Runs = ::testing::Types<SizingRun, FillRun, PlacementRun>;
TYPED_TEST_SUITE(WorkerProgress, Runs);

TYPED_TEST(WorkerProgress, ReportsOnlyAtEveryThousandthItem) {
  // A clock that moves a second at every reading: every multiple of 1000
  // reports (0 %, 40 %, 80 % of 2499), nothing else.
  TypeParam run(2500);
  std::vector<int> shown{-1};
  double now = 1.0e9;
  platform::SetClockSource([&] {
    if (shown.back() != run.sheet.Progress()) shown.push_back(run.sheet.Progress());
    return now += 1.0e6;
  });
  run.worker.Event_Run();
  platform::SetClockSource({});
  EXPECT_EQ(std::vector<int>(shown.begin() + 1, shown.end()), (std::vector<int>{0, 40, 80}));
  EXPECT_NE(run.sheet.Text().find("Remaining time : "), std::string::npos);
  EXPECT_TRUE(run.worker.Finished);
  EXPECT_TRUE(run.sheet.IsFinished());
}

TYPED_TEST(WorkerProgress, ReportsAtMostOncePerFifthOfASecond) {
  FakeClock clock;  // stands still: only the report after item 0 is due
  TypeParam run(2500);
  run.worker.Event_Run();
  EXPECT_EQ(run.worker.pStartTicks, clock.Now());
  EXPECT_EQ(run.worker.pTicks, clock.Now() + 200000.0);
  EXPECT_EQ(run.sheet.Progress(), 0);
  EXPECT_TRUE(run.worker.Finished);
}

TYPED_TEST(WorkerProgress, OneItemOrNoneNeverDividesByZero) {
  FakeClock clock;
  TypeParam one(1);
  one.worker.Event_Run();
  EXPECT_TRUE(one.worker.Finished);
  EXPECT_EQ(one.sheet.Progress(), 0);
  EXPECT_EQ(one.sheet.Text().rfind("Remaining time : ", 0), 0u);
  EXPECT_EQ(one.sheet.Text().find("nan"), std::string::npos);
  EXPECT_EQ(one.sheet.Text().find("inf"), std::string::npos);

  TypeParam none(0);
  none.worker.Event_Run();
  EXPECT_TRUE(none.worker.Finished);
  EXPECT_TRUE(none.sheet.IsFinished());
  EXPECT_EQ(none.sheet.Text(), "");  // no report
}

TYPED_TEST(WorkerProgress, CancelStopsAfterTheFirstItemAndFinishesTheSheet) {
  FakeClock clock;
  TypeParam run(3);
  run.sheet.Cancel();
  run.worker.Event_Run();
  EXPECT_FALSE(run.worker.Finished);
  EXPECT_TRUE(run.sheet.IsFinished());
  EXPECT_TRUE(run.worker.IsCanceled());
}

}  // namespace
