#include "platform/Clock.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>

namespace platform {
namespace {
std::mutex gMutex;
std::shared_ptr<std::function<double()>> gSource;
// Whether a source is set: the steady clock, read on hot paths after every
// item, then takes no lock.
std::atomic<bool> gHasSource{false};

double SteadyMicroseconds() {
  using namespace std::chrono;
  return duration<double, std::micro>(steady_clock::now().time_since_epoch()).count();
}
} // namespace

double Microseconds() {
  if (!gHasSource.load(std::memory_order_acquire)) return SteadyMicroseconds();
  std::shared_ptr<std::function<double()>> source;
  {
    std::lock_guard<std::mutex> lock(gMutex);
    source = gSource;
  }
  return source ? (*source)() : SteadyMicroseconds();
}

void SetClockSource(std::function<double()> source) {
  std::lock_guard<std::mutex> lock(gMutex);
  gSource = source ? std::make_shared<std::function<double()>>(std::move(source)) : nullptr;
  gHasSource.store(gSource != nullptr, std::memory_order_release);
}

} // namespace platform
