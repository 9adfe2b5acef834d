// A child process that never ends holds no test past its deadline: the test
// ends it and fails saying so, with what the child printed.
#include "ChildDeadline.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

TEST(ChildDeadline, AForkedChildThatNeverEndsIsEndedAndTheTestFailsWithWhatItPrinted) {
  int pipeFds[2];
  ASSERT_EQ(::pipe(pipeFds), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  // Only the child runs this branch. It writes "half way" without its terminating NUL (sizeof
  // minus one), then pauses forever, so only the deadline can end it. A failed write exits with
  // code 2 instead.
  if (child == 0) {
    ::close(pipeFds[0]);
    const char text[] = "half way";
    if (::write(pipeFds[1], text, sizeof text - 1) < 0) ::_exit(2);
    for (;;) ::pause();
  }
  ::close(pipeFds[1]);
  const Clock::time_point start = Clock::now();
  ::testing::TestPartResultArray failures;
  childdeadline::Ended ended;
  {
    // Failures that Wait reports are collected in failures and do not fail this test. That lets
    // the test check there is exactly one and that it quotes the child's output.
    const ::testing::ScopedFakeTestPartResultReporter reporter(
        ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &failures);
    ended = childdeadline::Wait(child, pipeFds[0], 0, std::chrono::seconds(1));
  }
  ::close(pipeFds[0]);
  // The 20 s bound is far above the 1 s deadline, so this only fails if Wait blocked on the child
  // instead of ending it.
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(20));
  EXPECT_TRUE(ended.overran);
  EXPECT_TRUE(ended.waited) << "the child was not reaped";
  // The status must show the child was killed by SIGKILL rather than exiting by itself.
  EXPECT_TRUE(WIFSIGNALED(ended.status) && WTERMSIG(ended.status) == SIGKILL);
  EXPECT_EQ(ended.output, "half way");
  ASSERT_EQ(failures.size(), 1);
  EXPECT_NE(std::string(failures.GetTestPartResult(0).message()).find("it printed: half way"), std::string::npos)
      << failures.GetTestPartResult(0).message();
}

TEST(ChildDeadline, ADeathTestsChildThatNeverEndsIsEndedAndTheTestFailsWithWhatItPrinted) {
  // This style makes gtest re-execute the test binary to run the death test body in the child.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const Clock::time_point start = Clock::now();
  ::testing::TestPartResultArray failures;
  {
    const ::testing::ScopedFakeTestPartResultReporter reporter(
        ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &failures);
    // The deadline lives across EXPECT_EXIT, so it covers the child that EXPECT_EXIT starts.
    const childdeadline::DeathTestDeadline deadline(std::chrono::seconds(1));
    EXPECT_EXIT(
        {
          std::fprintf(stderr, "half way\n");
          std::fflush(stderr);
          for (;;) ::pause();
        },
        ::testing::ExitedWithCode(0), "");
  }
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(20));
  std::string messages;
  for (int i = 0; i < failures.size(); ++i) messages += std::string(failures.GetTestPartResult(i).message()) + "\n";
  // Two intercepted failures are expected. Together their text must carry what the child wrote to
  // stderr and the deadline's 1 s message.
  EXPECT_EQ(failures.size(), 2) << messages;
  EXPECT_NE(messages.find("half way"), std::string::npos) << messages;
  EXPECT_NE(messages.find("still running after 1 s"), std::string::npos) << messages;
}

}  // namespace
