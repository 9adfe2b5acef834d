#include "platform/Clock.h"

#include <chrono>
#include <memory>
#include <mutex>

namespace platform {
namespace {
std::mutex gMutex;
std::shared_ptr<std::function<double()>> gSource;

double SteadyMicroseconds() {
  using namespace std::chrono;
  return duration<double, std::micro>(steady_clock::now().time_since_epoch()).count();
}
} // namespace

double Microseconds() {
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
}

} // namespace platform
