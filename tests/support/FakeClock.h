/*
 * Installs itself as the platform clock source for its lifetime; the source reads now_, which
 * moves only through Advance or Set.
 */
#pragma once
// A clock that moves only when the test says so.
#include "platform/Clock.h"

#include <atomic>

class FakeClock {
public:
  explicit FakeClock(double startMicroseconds = 1.0e12) : now_(startMicroseconds) {
    platform::SetClockSource([this] { return now_.load(); });
  }
  // Leaves an empty source behind, not the one it replaced.
  ~FakeClock() { platform::SetClockSource({}); }
  FakeClock(const FakeClock&) = delete;
  FakeClock& operator=(const FakeClock&) = delete;

  void Advance(double microseconds) { now_ = now_.load() + microseconds; }
  void Set(double microseconds) { now_ = microseconds; }
  double Now() const { return now_.load(); }

private:
  std::atomic<double> now_;
};
