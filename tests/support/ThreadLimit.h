#pragma once
// Runs part of a test in a child process under a real limit on its threads:
// a pids cgroup of its own with pids.max (where this process may make one:
// root with a writable pids hierarchy, v1 or v2), else RLIMIT_NPROC (which
// binds every user but root).  Where neither can be set, the test says so
// and skips.
#include "ChildProcess.h"

#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace threadlimit {

// The report when no limit on threads can be set here.
inline constexpr const char* kNoLimit = "no limit on threads can be set here";

namespace detail {

namespace fs = std::filesystem;

inline bool WriteText(const fs::path& file, const std::string& text) {
  std::ofstream out(file);
  out << text;
  out.flush();
  return static_cast<bool>(out);
}

// A new pids cgroup beside this process's own one: its folder, or nothing
// where none can be made.
inline std::optional<fs::path> MakePidsCgroup() {
  std::ifstream in("/proc/self/cgroup");
  std::string line, v1Path, v2Path;
  while (std::getline(in, line)) {
    const auto a = line.find(':'), b = line.find(':', a + 1);
    if (a == std::string::npos || b == std::string::npos) continue;
    const std::string controllers = "," + line.substr(a + 1, b - a - 1) + ",";
    if (controllers.find(",pids,") != std::string::npos) v1Path = line.substr(b + 1);
    if (line.compare(0, a, "0") == 0 && b == a + 1) v2Path = line.substr(b + 1);
  }
  std::vector<fs::path> candidates;
  if (!v1Path.empty()) candidates.push_back(fs::path("/sys/fs/cgroup/pids") / v1Path.substr(1));
  if (!v2Path.empty()) {
    candidates.push_back(fs::path("/sys/fs/cgroup") / v2Path.substr(1));
    candidates.push_back(fs::path("/sys/fs/cgroup/unified") / v2Path.substr(1));
  }
  const std::string name = "lumivane-test-threads-" + std::to_string(::getpid());
  for (const fs::path& parent : candidates) {
    std::error_code ec;
    const fs::path dir = parent / name;
    if (!fs::create_directory(dir, ec)) continue;
    if (fs::exists(dir / "pids.max", ec)) return dir;
    fs::remove(dir, ec);
  }
  return std::nullopt;
}

// Removes the cgroup once the kernel has let go of the child that was in it.
inline void RemoveCgroup(const fs::path& dir) {
  for (int tries = 0; tries < 100; ++tries) {
    std::error_code ec;
    if (fs::remove(dir, ec) || !fs::exists(dir, ec)) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

// The threads the real user of this process runs now, in every process.
inline long UserThreads() {
  long count = 0;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator("/proc", ec)) {
    std::ifstream status(entry.path() / "status");
    std::string line;
    bool mine = false;
    while (std::getline(status, line)) {
      std::istringstream fields(line);
      std::string key;
      long value = -1;
      fields >> key >> value;
      if (key == "Uid:") mine = value == static_cast<long>(::getuid());
      if (key == "Threads:" && mine) count += value;
    }
  }
  return count;
}

}  // namespace detail

// Runs `body` in a child process that may hold at most `threads` threads,
// its own main thread included (1: no new thread starts; 2: one more
// does).  The body returns the empty text when all it checked held, else
// what failed; that text comes back here, or kNoLimit.
inline std::string InChild(int threads, const std::function<std::string()>& body) {
  if (const auto cgroup = detail::MakePidsCgroup()) {
    const std::string report = childprocess::Run([&]() -> std::string {
      if (!detail::WriteText(*cgroup / "pids.max", std::to_string(threads)) ||
          !detail::WriteText(*cgroup / "cgroup.procs", std::to_string(::getpid())))
        return kNoLimit;
      return body();
    });
    detail::RemoveCgroup(*cgroup);
    return report;
  }
  if (::getuid() == 0) return kNoLimit;
  return childprocess::Run([&]() -> std::string {
    // The limit counts the user's threads in all processes; other programs
    // of the user that start threads meanwhile may take the room first.
    struct rlimit limit {};
    ::getrlimit(RLIMIT_NPROC, &limit);
    limit.rlim_cur = static_cast<rlim_t>(detail::UserThreads() + threads - 1);
    if (::setrlimit(RLIMIT_NPROC, &limit) != 0) return kNoLimit;
    return body();
  });
}

}  // namespace threadlimit
