#pragma once
// A save made under a real file-size limit (RLIMIT_FSIZE), in a child
// process so that the test program and its other threads never live under it.
#include "platform/Process.h"

#include <functional>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testsupport {

// Runs `act` in a child process whose files may not grow past `limit` bytes,
// with SIGXFSZ ignored as the program ignores it: the child's exit code (the
// result of `act`), -1 when a signal ended it, -2 when no child could be run.
inline int UnderFileSizeLimit(rlim_t limit, const std::function<int()>& act) {
  const pid_t child = ::fork();
  if (child < 0) return -2;
  if (child == 0) {
    platform::IgnoreFileSizeLimitSignal();
    const struct rlimit l {limit, limit};
    if (::setrlimit(RLIMIT_FSIZE, &l) != 0) ::_exit(100);
    ::_exit(act());
  }
  int status = 0;
  if (::waitpid(child, &status, 0) != child) return -2;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace testsupport
