#pragma once
// Runs part of a test in a child process under a real limit on its threads:
// a pids cgroup of its own with pids.max (where this process may make one:
// root with a writable pids hierarchy, v1 or v2), else RLIMIT_NPROC (which
// binds every user but root).  Where neither can be set, the test says so
// and skips.  The child is forked (InChild) in a test program without
// threads of its own, and is the test program run again (InFreshChild) in
// one that runs Qt's threads, which a fork must not copy.
#include "ChildDeadline.h"
#include "ChildProcess.h"
#include "FreshChild.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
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

// The folders under which this process's pids cgroups may be made: its
// own cgroup in the pids hierarchy (v1) or in the unified one (v2).
inline std::vector<fs::path> PidsParents() {
  std::ifstream in("/proc/self/cgroup");
  std::string line, v1Path, v2Path;
  while (std::getline(in, line)) {
    const auto a = line.find(':'), b = line.find(':', a + 1);
    if (a == std::string::npos || b == std::string::npos) continue;
    const std::string controllers = "," + line.substr(a + 1, b - a - 1) + ",";
    if (controllers.find(",pids,") != std::string::npos) v1Path = line.substr(b + 1);
    if (line.compare(0, a, "0") == 0 && b == a + 1) v2Path = line.substr(b + 1);
  }
  std::vector<fs::path> parents;
  if (!v1Path.empty()) parents.push_back(fs::path("/sys/fs/cgroup/pids") / v1Path.substr(1));
  if (!v2Path.empty()) {
    parents.push_back(fs::path("/sys/fs/cgroup") / v2Path.substr(1));
    parents.push_back(fs::path("/sys/fs/cgroup/unified") / v2Path.substr(1));
  }
  return parents;
}

// The name of the cgroup that process `owner` removes once its child ends.
inline std::string CgroupName(pid_t owner) { return "lumivane-test-threads-" + std::to_string(owner); }

// A pids cgroup for a child of `owner`, under this process's own cgroup
// (one left by an earlier child of `owner` is taken again): its folder, or
// nothing where none can be made.
inline std::optional<fs::path> MakePidsCgroup(pid_t owner) {
  for (const fs::path& parent : PidsParents()) {
    std::error_code ec;
    const fs::path dir = parent / CgroupName(owner);
    const bool made = fs::create_directory(dir, ec);
    if (ec) continue;
    if (fs::exists(dir / "pids.max", ec)) return dir;
    if (made) fs::remove(dir, ec);
  }
  return std::nullopt;
}

// Removes the cgroup this process (`owner`) had made for its child, once
// the kernel has let go of the child that was in it.
inline void RemoveCgroup(pid_t owner) {
  for (const fs::path& parent : PidsParents()) {
    const fs::path dir = parent / CgroupName(owner);
    std::error_code ec;
    if (!fs::exists(dir / "pids.max", ec)) continue;
    for (int tries = 0; tries < 100; ++tries) {
      if (fs::remove(dir, ec) || !fs::exists(dir, ec)) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
}

// The threads the real user of this process runs now, in every process.
inline long UserThreads() {
  long count = 0;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator("/proc", ec)) {
    // Processes only: "self" and "thread-self" would count this one again.
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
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

// The number at the start of `file`, or -1.
inline long ReadNumber(const fs::path& file) {
  std::ifstream in(file);
  long value = -1;
  in >> value;
  return in ? value : -1;
}

// Limits this process to `threads - 1` threads more than it runs now (a
// process with one thread may then hold `threads`): it moves into a pids
// cgroup of its own, which `owner` removes once this process has ended,
// else (but for root) it lowers RLIMIT_NPROC.  False where neither can be
// set.
inline bool LimitThisProcess(int threads, pid_t owner) {
  if (const auto cgroup = MakePidsCgroup(owner)) {
    if (!WriteText(*cgroup / "cgroup.procs", std::to_string(::getpid()))) return false;
    // Moving in is never refused for the count; starting a thread is.
    const long now = ReadNumber(*cgroup / "pids.current");
    return now > 0 && WriteText(*cgroup / "pids.max", std::to_string(now + threads - 1));
  }
  if (::getuid() == 0) return false;
  // The limit counts the user's threads in all processes; other programs
  // of the user that start threads meanwhile may take the room first.
  struct rlimit limit {};
  ::getrlimit(RLIMIT_NPROC, &limit);
  limit.rlim_cur = static_cast<rlim_t>(UserThreads() + threads - 1);
  return ::setrlimit(RLIMIT_NPROC, &limit) == 0;
}

// The exit status of a fresh child that could set no limit on its threads.
inline constexpr int kNoLimitStatus = 3;

// The statement of InFreshChild's death test, in the child.
[[noreturn]] inline void EndUnderLimit(int threads, const std::function<void()>& body) {
  if (!LimitThisProcess(threads, ::getppid())) {
    std::fprintf(stderr, "%s\n", kNoLimit);
    std::fflush(stderr);
    std::_Exit(kNoLimitStatus);
  }
  freshchild::EndWithExpectations(body);
}

}  // namespace detail

// Runs `body` in a forked child process that may hold at most `threads`
// threads, its own main thread included (1: no new thread starts; 2: one
// more does).  The body returns the empty text when all it checked held,
// else what failed; that text comes back here, or kNoLimit.  Only for test
// programs without threads of their own (no Qt).
inline std::string InChild(int threads, const std::function<std::string()>& body) {
  const pid_t owner = ::getpid();
  const std::string report = childprocess::Run(
      [&]() -> std::string { return detail::LimitThisProcess(threads, owner) ? body() : kNoLimit; });
  detail::RemoveCgroup(owner);
  return report;
}

// Runs `body` in a fresh child process (the test program run again for
// this test, which runs the test up to here too) that may start at most
// `threads - 1` threads beyond those it runs when the body begins (Qt's):
// as InChild counts them, its own main thread included.  The body checks
// with gtest's expectations; one that fails there fails the test here.
// False, with no failure, where no limit on threads can be set (the test
// then skips with kNoLimit).
inline bool InFreshChild(int threads, const std::function<void()>& body) {
  int status = 0;
  const auto endedWell = [&status](int exitStatus) {
    status = exitStatus;
    return WIFEXITED(exitStatus) &&
           (WEXITSTATUS(exitStatus) == 0 || WEXITSTATUS(exitStatus) == detail::kNoLimitStatus);
  };
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  {
    const childdeadline::DeathTestDeadline deadline;
    EXPECT_EXIT(detail::EndUnderLimit(threads, body), endedWell, "");
  }
  detail::RemoveCgroup(::getpid());
  return !(WIFEXITED(status) && WEXITSTATUS(status) == detail::kNoLimitStatus);
}

}  // namespace threadlimit
