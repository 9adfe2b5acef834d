#pragma once
// The short description of the program and the machine that the error report
// shows, and the running of one external command.
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace mSubRoutines {

// Where GetUname takes its facts from; tests put in their own.
struct UnameSources {
  // The operating system's version query (selector "sysv"); false when it fails.
  std::function<bool(std::string_view selector, std::int32_t& value)> Gestalt;
  // The value of an environment variable, empty when unset.
  std::function<std::string(const std::string& name)> EnvironmentVariable;
  // The hardware lines, each ended by "\n"; empty when nothing is known.
  std::function<std::string()> Hardware;
};

// The sources of the running machine: platform::Gestalt (which fails on
// Linux), the process environment and platform::DescribeHardware of
// platform::ReadHardwareFacts.
UnameSources SystemUnameSources();

// The description, line by line, each line ended by "\n":
//   "Lumivane " + shortVersion
//   "Mac OS (" + the Gestalt "sysv" value in upper-case hex + ")", or
//   "Mac OS (unknown)" when the query fails
//   "LANG: " + $LANG, only when LANG is set and not empty
//   the hardware lines as they are, followed by one more "\n", only when
//   there are any.
// Never fails on a missing fact; safe to call from a worker thread.
std::string GetUname(std::string_view shortVersion);
std::string GetUname(std::string_view shortVersion, const UnameSources& sources);

// Runs a program from its argument vector (no shell) and returns everything
// it printed, standard output and error together, read until it ends or the
// time limit passes (it is then stopped).  A missing program or any failure
// gives what was read so far, often the empty text; nothing is thrown.
std::string exec(const std::vector<std::string>& argv,
                 std::chrono::milliseconds timeLimit = std::chrono::seconds(10));

}  // namespace mSubRoutines
