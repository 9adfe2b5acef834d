/*
 * Checks the platform clock and message layer against fakes. While a FakeClock or FakeMessages
 * object is alive, platform::Microseconds, MsgBox and AskYesNo go to it. Once the object leaves
 * scope, the real behaviour is back.
 */
#include "FakeClock.h"
#include "FakeMessages.h"

#include <gtest/gtest.h>

TEST(Clock, RealClockIsMonotonicAndFakeClockReplacesIt) {
  double a = platform::Microseconds();
  double b = platform::Microseconds();
  EXPECT_LE(a, b);
  {
    FakeClock clock(5.0e15);  // far beyond 32-bit ranges
    EXPECT_EQ(platform::Microseconds(), 5.0e15);
    clock.Advance(200000.0);
    EXPECT_EQ(platform::Microseconds(), 5.0e15 + 200000.0);
  }
  EXPECT_LT(platform::Microseconds(), 5.0e15);  // real clock again
}

TEST(Messages, PresenterRecordsAndAnswersAndDefaultsToNo) {
  {
    FakeMessages messages;
    messages.answers.push_back(platform::Answer::Yes);
    MsgBox("hello");
    EXPECT_EQ(AskYesNo("sure?"), platform::Answer::Yes);
    // The answer queue held only one Yes, which the first question used up, so this second
    // question gets the default No.
    EXPECT_EQ(AskYesNo("again?"), platform::Answer::No);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0], "hello");
    EXPECT_EQ(messages.asked.size(), 2u);
  }
  // Without a presenter a question answers No (text goes to stderr).
  EXPECT_EQ(AskYesNo("nobody listens"), platform::Answer::No);
}
