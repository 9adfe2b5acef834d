#pragma once
// Runs part of a test under a real address-space limit (RLIMIT_AS), always
// in a child process: one forked for it (InChild), or, for a test that talks
// to a display and so cannot fork, the test program run again for that test
// (a death test's child), which sets the limit for a while (Scope).  The
// test program itself never runs under the limit.
#include "platform/Memory.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <functional>
#include <string>

namespace addresslimit {

// What the process maps now (VmSize), in bytes; 0 when unknown.
inline std::uint64_t MappedNow() { return platform::ReadMemoryFacts().Mapped.value_or(0); }

// Limits this process's address space to what it maps now plus `room`
// bytes, until the scope ends; only in a child process.
class Scope {
public:
  explicit Scope(std::uint64_t room) {
    ::getrlimit(RLIMIT_AS, &old_);
    struct rlimit tight = old_;
    tight.rlim_cur = static_cast<rlim_t>(MappedNow() + room);
    set_ = ::setrlimit(RLIMIT_AS, &tight) == 0;
  }
  ~Scope() {
    if (set_) ::setrlimit(RLIMIT_AS, &old_);
  }
  Scope(const Scope&) = delete;
  Scope& operator=(const Scope&) = delete;
  bool Set() const { return set_; }

private:
  struct rlimit old_ {};
  bool set_ = false;
};

// Runs `body` in a child process whose address space is limited to what
// it maps plus `room` bytes.  The body returns the empty text when all it
// checked held, else what failed; that text comes back here.  A child that
// does not end normally gives a text that says so.
inline std::string InChild(std::uint64_t room, const std::function<std::string()>& body) {
  int pipeFds[2];
  if (::pipe(pipeFds) != 0) return "no pipe to the child";
  const pid_t pid = ::fork();
  if (pid < 0) return "no child process";
  if (pid == 0) {
    ::close(pipeFds[0]);
    std::string report;
    try {
      const Scope limit(room);
      report = limit.Set() ? body() : "the limit could not be set";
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
  std::string report;
  char buffer[4096];
  ssize_t n;
  while ((n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0) report.append(buffer, static_cast<std::size_t>(n));
  ::close(pipeFds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    return "the child did not end normally (status " + std::to_string(status) + ")" + (report.empty() ? "" : ": ") +
           report;
  return report;
}

}  // namespace addresslimit
