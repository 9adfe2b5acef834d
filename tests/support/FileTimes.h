#pragma once
// File times in tests.
#include <chrono>
#include <ctime>
#include <filesystem>
#include <sys/stat.h>
#include <thread>

namespace testsupport {

// Waits until the clock that stamps files has passed the change time of
// `file`, so that a change made next gets a later change time even where the
// kernel stamps files with a coarse clock.
inline void WaitPastChangeTime(const std::filesystem::path& file) {
  struct stat st {};
  if (::stat(file.c_str(), &st) != 0) return;
  for (;;) {
    struct timespec now {};
    ::clock_gettime(CLOCK_REALTIME_COARSE, &now);
    if (now.tv_sec > st.st_ctim.tv_sec || (now.tv_sec == st.st_ctim.tv_sec && now.tv_nsec > st.st_ctim.tv_nsec)) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

}  // namespace testsupport
