/*
 * Gathers machine facts from uname, /proc/cpuinfo, sysconf and /proc/meminfo and renders them as
 * text. The file texts go to small parsers built on ValueOf, which scans them line by line for a
 * trimmed "key : value" pair. An unreadable file gives an empty text, which the parsers turn into
 * an empty name or 0, so one missing fact never stops the others.
 */
#include "platform/SystemFacts.h"

#include "platform/Text.h"

#include <cstdlib>
#include <sys/utsname.h>
#include <unistd.h>

namespace platform {

namespace {

std::string ReadSmallFile(const char* path) {
  std::string text;
  ReadWholeFile(path, text);
  return text;
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
    s.remove_suffix(1);
  return s;
}

// The value of the first "key : value" line whose key is `key`.
std::string_view ValueOf(std::string_view text, std::string_view key) {
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::string_view line = NextLine(text, pos);
    const auto colon = line.find(':');
    // Lines without a colon, such as the blank lines between processor blocks, are skipped; keys
    // match exactly, case included.
    if (colon == std::string_view::npos) continue;
    if (Trim(line.substr(0, colon)) == key) return Trim(line.substr(colon + 1));
  }
  return {};
}

}  // namespace

bool Gestalt(std::string_view, std::int32_t&) { return false; }

std::string EnvironmentVariable(const std::string& name) {
  const char* value = std::getenv(name.c_str());
  return value ? std::string(value) : std::string();
}

std::string CpuModelFromCpuinfo(std::string_view cpuinfo) {
  // Keys are tried in this order, so "model name" wins over the others wherever it appears in the
  // text.
  for (std::string_view key : {"model name", "Hardware", "Model", "cpu"}) {
    std::string_view v = ValueOf(cpuinfo, key);
    if (!v.empty()) return std::string(v);
  }
  return {};
}

std::uint64_t MemoryFromMeminfo(std::string_view meminfo, std::string_view key) {
  std::string_view v = ValueOf(meminfo, key);
  std::uint64_t n = 0;
  std::size_t i = 0;
  bool any = false;
  for (; i < v.size() && v[i] >= '0' && v[i] <= '9'; ++i) {
    const std::uint64_t digit = static_cast<std::uint64_t>(v[i] - '0');
    // A value whose next digit would overflow 64 bits is refused before the multiplication.
    if (n > (UINT64_MAX - digit) / 10) return 0;  // not a plausible size
    n = n * 10 + digit;
    any = true;
  }
  if (!any) return 0;
  std::string_view unit = Trim(v.substr(i));
  std::uint64_t factor = 1;
  // For example "MemTotal: 16384 kB" gives 16384 and the unit "kB", so 16384 × 1024 = 16777216
  // bytes; an unknown or absent unit leaves the factor at 1.
  if (unit == "kB" || unit == "KB" || unit == "kb") factor = 1024;
  else if (unit == "MB") factor = 1024 * 1024;
  else if (unit == "GB") factor = 1024ull * 1024 * 1024;
  if (n > UINT64_MAX / factor) return 0;
  return n * factor;
}

HardwareFacts ReadHardwareFacts() {
  HardwareFacts facts;
  struct utsname u {};
  if (::uname(&u) == 0) {
    facts.Kernel = std::string(u.sysname) + " " + u.release + " " + u.version + " " + u.machine;
  }
  facts.CpuModel = CpuModelFromCpuinfo(ReadSmallFile("/proc/cpuinfo"));
  const long cores = ::sysconf(_SC_NPROCESSORS_ONLN);
  // sysconf gives -1 when the count is unknown, which becomes 0.
  facts.Cores = cores > 0 ? static_cast<unsigned>(cores) : 0u;
  facts.MemoryBytes = MemoryFromMeminfo(ReadSmallFile("/proc/meminfo"));
  return facts;
}

std::string DescribeHardware(const HardwareFacts& facts) {
  std::string text;
  if (!facts.Kernel.empty()) text += "kernel: " + facts.Kernel + "\n";
  if (!facts.CpuModel.empty()) text += "cpu model: " + facts.CpuModel + "\n";
  if (facts.Cores > 0) text += "cpu cores: " + std::to_string(facts.Cores) + "\n";
  if (facts.MemoryBytes > 0) text += "memory: " + std::to_string(facts.MemoryBytes) + " bytes\n";
  return text;
}

}  // namespace platform
