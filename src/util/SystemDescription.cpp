/*
 * Builds the multi-line report of program version, system version, language and hardware from
 * replaceable sources, and runs an external command for its output. GetUname asks each source in
 * turn. A source that is missing, throws or answers nothing drops its line, or turns the system
 * line into "unknown". So the report always has at least its first two lines.
 */
#include "util/SystemDescription.h"

#include "platform/Process.h"
#include "platform/SystemFacts.h"

namespace mSubRoutines {

namespace {

constexpr const char* kEndOfLine = "\n";

std::string Hex(std::int32_t value) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  // Negative values show as their 32-bit two's complement: -1 gives "FFFFFFFF", 255 gives "FF".
  auto u = static_cast<std::uint32_t>(value);
  if (u == 0) return "0";
  std::string text;
  while (u != 0) {
    text.insert(text.begin(), kDigits[u & 0xF]);
    u >>= 4;
  }
  return text;
}

}  // namespace

UnameSources SystemUnameSources() {
  UnameSources s;
  s.Gestalt = [](std::string_view selector, std::int32_t& value) {
    return platform::Gestalt(selector, value);
  };
  s.EnvironmentVariable = [](const std::string& name) { return platform::EnvironmentVariable(name); };
  // The hardware facts are read each time this source is called, not when the sources are made.
  s.Hardware = [] { return platform::DescribeHardware(platform::ReadHardwareFacts()); };
  return s;
}

std::string GetUname(std::string_view shortVersion) {
  return GetUname(shortVersion, SystemUnameSources());
}

std::string GetUname(std::string_view shortVersion, const UnameSources& sources) {
  std::string text = "Lumivane ";
  text += shortVersion;
  text += kEndOfLine;

  std::int32_t version = 0;
  bool known = false;
  // A query that throws is treated the same as one that fails.
  try {
    known = sources.Gestalt && sources.Gestalt("sysv", version);
  } catch (...) {
    known = false;
  }
  text += known ? "Mac OS (" + Hex(version) + ")" : std::string("Mac OS (unknown)");
  text += kEndOfLine;

  std::string lang;
  try {
    if (sources.EnvironmentVariable) lang = sources.EnvironmentVariable("LANG");
  } catch (...) {
    lang.clear();
  }
  if (!lang.empty()) {
    text += "LANG: " + lang;
    text += kEndOfLine;
  }

  std::string hardware;
  try {
    if (sources.Hardware) hardware = sources.Hardware();
  } catch (...) {
    hardware.clear();
  }
  if (!hardware.empty()) {
    text += hardware;
    text += kEndOfLine;
  }
  return text;
}

std::string exec(const std::vector<std::string>& argv, std::chrono::milliseconds timeLimit) {
  try {
    // Any exception from running the command yields the empty text instead.
    return platform::RunCommand(argv, timeLimit).Output;
  } catch (...) {
    return {};
  }
}

}  // namespace mSubRoutines
