#pragma once
// A deadline for every wait of a test for a child process.  A child still
// running when it passes is ended (SIGKILL), and the test fails saying so,
// with what the child printed, instead of waiting until CTest's limit ends
// the whole run.
//   Wait: for a child this process forked; reads what the child writes into
//         a pipe meanwhile.
//   DeathTestDeadline: for the child of a gtest death test, whose wait is
//         gtest's own; gtest shows what that child printed.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace childdeadline {

// Far beyond what any child of the tests takes, even on a busy machine.
inline constexpr std::chrono::seconds kDeadline{60};

struct Ended {
  bool waited = false;    // the child ended (or stopped) and `status` says how
  int status = 0;         // as waitpid gives it
  bool overran = false;   // still running at the deadline, and ended
  std::string output;     // what the child wrote into the pipe
};

// Waits for child `pid` until it ends (or stops, with WUNTRACED in
// `options`), at most `deadline`; meanwhile reads `outputFd` (the read end
// of a pipe the child writes into; -1 for none) until the child closes it.
// A child still running at the deadline is ended, and the test fails with
// what it wrote.
inline Ended Wait(pid_t pid, int outputFd = -1, int options = 0, std::chrono::seconds deadline = kDeadline) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point end = Clock::now() + deadline;
  const auto msLeft = [end] {
    return static_cast<int>(
        std::max<long long>(0, std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count()));
  };
  // Reads what is there (waiting at most `waitMs`); false at the end of the
  // pipe, or when nothing came in time.
  const auto readSome = [outputFd](std::string& into, int waitMs) {
    struct pollfd p {outputFd, POLLIN, 0};
    const int ready = ::poll(&p, 1, waitMs);
    if (ready < 0) return errno == EINTR;
    if (ready == 0) return false;
    char buffer[4096];
    const ssize_t n = ::read(outputFd, buffer, sizeof buffer);
    if (n < 0) return errno == EINTR;
    into.append(buffer, static_cast<std::size_t>(n));
    return n > 0;
  };
  Ended ended;
  if (outputFd >= 0)
    while (readSome(ended.output, msLeft())) {
    }
  for (;;) {
    const pid_t w = ::waitpid(pid, &ended.status, options | WNOHANG);
    if (w == pid) {
      ended.waited = true;
      return ended;
    }
    if (w < 0 && errno != EINTR) {
      ADD_FAILURE() << "child process " << pid << " could not be waited for";
      return ended;
    }
    if (msLeft() == 0) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ::kill(pid, SIGKILL);
  pid_t w;
  while ((w = ::waitpid(pid, &ended.status, 0)) < 0 && errno == EINTR) {
  }
  ended.waited = w == pid;
  ended.overran = true;
  // The child is gone: what it wrote last is in the pipe.
  if (outputFd >= 0)
    while (readSome(ended.output, 0)) {
    }
  ADD_FAILURE() << "child process " << pid << " was still running after " << deadline.count()
                << " s and has been ended; it printed: " << (ended.output.empty() ? "nothing" : ended.output);
  return ended;
}

namespace detail {

// The child processes of this process now.
inline std::vector<pid_t> Children() {
  std::vector<pid_t> children;
  const pid_t self = ::getpid();
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream in(entry.path() / "stat");
    std::string stat;
    std::getline(in, stat);
    // "pid (name) state ppid ...": the name may hold blanks and parentheses.
    const auto close = stat.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream rest(stat.substr(close + 1));
    char state = 0;
    long parent = 0;
    if (rest >> state >> parent && parent == self) children.push_back(static_cast<pid_t>(std::stol(name)));
  }
  return children;
}

}  // namespace detail

// While it lives (around a death test's EXPECT_EXIT or EXPECT_DEATH), ends
// the child processes this process starts once `deadline` has passed; gtest's
// wait then returns, and its failure shows what the child printed.  The test
// also fails saying that the child ran out of time.  (The death test's
// child, which runs the test up to there too, has one as well, which finds
// no children of its own to end.)
class DeathTestDeadline {
public:
  explicit DeathTestDeadline(std::chrono::seconds deadline = kDeadline)
      : deadline_(deadline), before_(detail::Children()), watch_([this] { Watch(); }) {}
  ~DeathTestDeadline() {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      done_ = true;
    }
    wake_.notify_all();
    watch_.join();
    if (ended_)
      ADD_FAILURE() << "the death test's child was still running after " << deadline_.count()
                    << " s and has been ended; what it printed is shown above";
  }
  DeathTestDeadline(const DeathTestDeadline&) = delete;
  DeathTestDeadline& operator=(const DeathTestDeadline&) = delete;

private:
  void Watch() {
    std::unique_lock<std::mutex> lock(mutex_);
    if (wake_.wait_for(lock, deadline_, [this] { return done_; })) return;
    for (const pid_t child : detail::Children()) {
      if (std::find(before_.begin(), before_.end(), child) != before_.end()) continue;
      ::kill(child, SIGKILL);
      ended_ = true;
    }
  }

  const std::chrono::seconds deadline_;
  const std::vector<pid_t> before_;  // children that were there before (not the death test's)
  std::mutex mutex_;
  std::condition_variable wake_;
  bool done_ = false;
  bool ended_ = false;
  std::thread watch_;
};

}  // namespace childdeadline
