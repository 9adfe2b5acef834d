#pragma once
// Running an external program and collecting what it prints.  The program is
// started directly from an argument vector (never through a shell, so no text
// is ever interpreted as shell syntax), with standard input from /dev/null and
// standard output and error collected together.
#include <chrono>
#include <string>
#include <vector>

namespace platform {

struct CommandResult {
  std::string Output;     // everything read from the program, in order
  bool Started = false;   // false when the program could not be started
  bool TimedOut = false;  // true when the time limit stopped it
};

// Runs argv[0] (looked up in PATH when it holds no "/") with the arguments
// argv[1..].  Reads its output until it ends or the time limit passes; at the
// limit the program and its process group are killed and what was read so far
// is returned.  Output beyond kMaxCommandOutput bytes is dropped.  An empty
// argv or a program that cannot be started gives an empty output.  Never
// throws for a failure of the program; only memory exhaustion escapes.
inline constexpr std::size_t kMaxCommandOutput = 4u << 20;
CommandResult RunCommand(const std::vector<std::string>& argv, std::chrono::milliseconds timeLimit);

// Ignores SIGXFSZ for the whole process, so that a write past the file-size
// limit (RLIMIT_FSIZE) fails with EFBIG like any other write error instead
// of ending the program.  Called once at start-up.  Programs started by
// RunCommand get the signal's default action back.
void IgnoreFileSizeLimitSignal();

}  // namespace platform
