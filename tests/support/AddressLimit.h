#pragma once
// Runs part of a test under a real address-space limit (RLIMIT_AS), always
// in a child process: one forked for it (InChild), or, for a test that talks
// to a display and so cannot fork, the test program run again for that test
// (a death test's child), which sets the limit for a while (Scope).  The
// test program itself never runs under the limit.
#include "ChildProcess.h"
#include "platform/Memory.h"

#include <sys/resource.h>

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
  return childprocess::Run([&]() -> std::string {
    const Scope limit(room);
    return limit.Set() ? body() : "the limit could not be set";
  });
}

}  // namespace addresslimit
