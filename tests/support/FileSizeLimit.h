#pragma once
// Saves made under a real file-size limit (RLIMIT_FSIZE), with SIGXFSZ
// ignored as the program ignores it.
#include "ChildDeadline.h"
#include "platform/Process.h"

#include <functional>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testsupport {

// Runs `act` in a child process whose files may not grow past `limit` bytes,
// so that the test program never lives under the limit: the child's exit
// code (the result of `act`), -1 when a signal ended it, -2 when no child
// could be run or waited for.  A child that runs past the deadline
// (childdeadline::kDeadline) is ended, and the test fails.  Only for test
// programs without threads of their own (no Qt), which a fork copies safely.
inline int UnderFileSizeLimit(rlim_t limit, const std::function<int()>& act) {
  const pid_t child = ::fork();
  if (child < 0) return -2;
  if (child == 0) {
    platform::IgnoreFileSizeLimitSignal();
    const struct rlimit l {limit, limit};
    if (::setrlimit(RLIMIT_FSIZE, &l) != 0) ::_exit(100);
    ::_exit(act());
  }
  const childdeadline::Ended ended = childdeadline::Wait(child);
  if (!ended.waited) return -2;
  return WIFEXITED(ended.status) ? WEXITSTATUS(ended.status) : -1;
}

// Holds the files of this process to `limit` bytes while it lives: the
// soft limit is lowered (the hard one stays, so it can be raised again) and
// SIGXFSZ ignored; both are put back when it goes.  For test programs whose
// other threads (Qt's) a fork would not copy; check nothing that writes a
// file while it lives.
class FileSizeLimitScope {
public:
  explicit FileSizeLimitScope(rlim_t limit) {
    saved_ = ::sigaction(SIGXFSZ, nullptr, &savedAction_) == 0 && ::getrlimit(RLIMIT_FSIZE, &savedLimit_) == 0;
    if (!saved_) return;
    platform::IgnoreFileSizeLimitSignal();
    const struct rlimit l {limit, savedLimit_.rlim_max};
    held_ = ::setrlimit(RLIMIT_FSIZE, &l) == 0;
  }
  ~FileSizeLimitScope() {
    // Nothing was changed when the old state could not be read.
    if (!saved_) return;
    ::setrlimit(RLIMIT_FSIZE, &savedLimit_);
    ::sigaction(SIGXFSZ, &savedAction_, nullptr);
  }
  FileSizeLimitScope(const FileSizeLimitScope&) = delete;
  FileSizeLimitScope& operator=(const FileSizeLimitScope&) = delete;
  // Whether the limit is in force.
  bool Held() const { return held_; }

private:
  struct sigaction savedAction_ {};
  struct rlimit savedLimit_ {};
  bool saved_ = false;  // the old limit and signal action were read
  bool held_ = false;
};

}  // namespace testsupport
