/*
 * Keeps one lazily opened log file, whose path is read from the environment once on first use, and
 * appends time-stamped lines to it under a mutex.
 */
#include "platform/TimingLog.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace platform {

namespace {

struct Log {
  std::FILE* file = nullptr;
  std::mutex mutex;

  Log() {
    const char* path = std::getenv("LUMIVANE_TIMING_LOG");
    if (path != nullptr && *path != '\0') file = std::fopen(path, "a");
  }
  ~Log() {
    if (file != nullptr) std::fclose(file);
  }
};

Log& TheLog() {
  // The log is built on the first call, and C++ makes that first construction thread-safe.
  static Log log;
  return log;
}

} // namespace

bool TimingLogOn() { return TheLog().file != nullptr; }

void TimingMark(std::string_view text) {
  Log& log = TheLog();
  if (log.file == nullptr) return;
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  const double ms = std::chrono::duration<double, std::milli>(now).count();
  std::lock_guard lock(log.mutex);
  std::fprintf(log.file, "%.3f %.*s\n", ms, static_cast<int>(text.size()), text.data());
  // Flushing each line lets an outside reader see every mark as soon as it is written.
  std::fflush(log.file);
}

} // namespace platform
