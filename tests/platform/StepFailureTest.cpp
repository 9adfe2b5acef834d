// The failures that end a step as Cancel does: a thread that cannot start
// (under a real limit on threads in a child process) is told as such, never
// as memory; a thread whose stack the address space cannot hold is memory.
#include "platform/StepFailure.h"

#include "AddressLimit.h"
#include "FakeMessages.h"
#include "ThreadLimit.h"
#include "platform/Memory.h"
#include "platform/ProgressWindow.h"

#include <gtest/gtest.h>

#include <atomic>
#include <new>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <vector>

namespace {

using Sheet = ProgressWindow::ProgressWindow;

// Starts a thread and waits for it; throws what std::thread throws.
void StartAThread() {
  std::thread t([] {});
  t.join();
}

// What one step did under the limit, for the child's report.
std::string Outcome(bool ended, bool canceled, const FakeMessages& messages, const std::string& message) {
  std::string failed;
  if (!ended) failed += "an exception left the step; ";
  if (!canceled) failed += "not ended as cancelled; ";
  if (messages.shown != std::vector<std::string>{message}) {
    failed += "messages:";
    for (const auto& m : messages.shown) failed += " \"" + m + "\"";
    failed += "; ";
  }
  return failed;
}

// A step under the limit: the step's worker, or a thread of the work's own,
// or a thread started on the calling thread (RunStep).
struct Case {
  const char* name;
  int threads;  // what the child may hold, its main thread included
  std::function<bool()> step;  // true when ended as Cancel
};

}  // namespace

TEST(StepFailure, OnlyAThreadThatCouldNotStartCountsAsOne) {
  const auto eagain = std::make_error_code(std::errc::resource_unavailable_try_again);
  EXPECT_TRUE(platform::IsThreadStartFailure(std::make_exception_ptr(std::system_error(eagain))));
  EXPECT_FALSE(platform::IsThreadStartFailure(
      std::make_exception_ptr(std::system_error(std::make_error_code(std::errc::invalid_argument)))));
  EXPECT_FALSE(platform::IsThreadStartFailure(std::make_exception_ptr(std::bad_alloc())));
  EXPECT_FALSE(platform::IsThreadStartFailure(nullptr));
  // Neither ends a step when it is not one of the two.
  FakeMessages messages;
  EXPECT_FALSE(platform::ReportStepFailure(std::make_exception_ptr(std::runtime_error("x"))));
  EXPECT_THROW(platform::RunStep([] { throw std::out_of_range("row"); }), std::out_of_range);
  EXPECT_TRUE(messages.shown.empty());
}

TEST(StepFailure, AThreadLimitEndsTheStepAsCancelWithItsOwnMessage) {
  platform::WaitingProgressPresenter presenter;
  const Case cases[] = {
      {"the step's worker", 1,
       [&] {
         bool ran = false;
         const bool canceled = platform::RunWithProgress(nullptr, "Set Atoms Positions", [&](Sheet&) { ran = true; },
                                                         presenter);
         return canceled && !ran;
       }},
      {"a thread of the worker's own", 2,
       [&] { return platform::RunWithProgress(nullptr, "Set Atoms Positions", [](Sheet&) { StartAThread(); },
                                              presenter); }},
      {"a thread started on the calling thread", 1, [] { return !platform::RunStep(StartAThread); }},
  };
  for (const Case& c : cases) {
    const std::string report = threadlimit::InChild(c.threads, [&] {
      FakeMessages messages;
      bool ended = true, canceled = false;
      try {
        canceled = c.step();
      } catch (...) {
        ended = false;
      }
      return Outcome(ended, canceled, messages, platform::kThreadStartMessage);
    });
    if (report == threadlimit::kNoLimit) GTEST_SKIP() << report;
    EXPECT_EQ(report, "") << c.name;
  }
}

TEST(StepFailure, AStackTheAddressSpaceCannotHoldIsMemory) {
  const std::string report = addresslimit::InChild(std::uint64_t{2} << 20, [] {
    // The C library keeps the stacks of ended threads for new ones: threads
    // that wait take them all, so the step's worker needs a new stack.
    std::atomic<bool> release{false};
    std::vector<std::thread> holders;
    try {
      while (holders.size() < 1000) holders.emplace_back([&release] { release.wait(false); });
    } catch (const std::system_error&) {
    }
    FakeMessages messages;
    platform::WaitingProgressPresenter presenter;
    bool ended = true, canceled = false, ran = false;
    try {
      canceled = platform::RunWithProgress(nullptr, "Set Atoms Positions", [&](Sheet&) { ran = true; }, presenter);
    } catch (...) {
      ended = false;
    }
    release = true;
    release.notify_all();
    for (std::thread& t : holders) t.join();
    return Outcome(ended, canceled && !ran, messages, platform::kOutOfMemoryMessage);
  });
  EXPECT_EQ(report, "");
}
