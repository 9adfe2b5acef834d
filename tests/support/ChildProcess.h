#pragma once
// Runs part of a test in a child process of its own (fork), so that a limit
// set there (on memory, on threads) binds the child alone.  Only for test
// programs that run no threads of their own (no Qt); FreshChild.h runs a
// part of the others in a fresh process.
#include "ChildDeadline.h"

#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>

namespace childprocess {

// Runs `body` in a child process.  The body returns the empty text when all
// it checked held, else what failed; that text comes back here.  A child
// that does not end normally gives a text that says so; one that runs past
// childdeadline::kDeadline is ended, and the test fails.
inline std::string Run(const std::function<std::string()>& body) {
  int pipeFds[2];
  if (::pipe(pipeFds) != 0) return "no pipe to the child";
  const pid_t pid = ::fork();
  if (pid < 0) return "no child process";
  if (pid == 0) {
    ::close(pipeFds[0]);
    std::string report;
    try {
      report = body();
    } catch (...) {
      report = "an exception left the child's body";
    }
    const char* p = report.data();
    std::size_t left = report.size();
    while (left > 0) {
      const ssize_t n = ::write(pipeFds[1], p, left);
      if (n <= 0) break;
      p += n;
      left -= static_cast<std::size_t>(n);
    }
    ::_exit(0);
  }
  ::close(pipeFds[1]);
  const childdeadline::Ended ended = childdeadline::Wait(pid, pipeFds[0]);
  ::close(pipeFds[0]);
  const std::string& report = ended.output;
  const int status = ended.status;
  if (!ended.waited || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
    return "the child did not end normally (status " + std::to_string(status) + ")" + (report.empty() ? "" : ": ") +
           report;
  return report;
}

}  // namespace childprocess
