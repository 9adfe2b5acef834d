#pragma once
// Facts about the machine and the process environment, as this platform
// offers them.  Stands in for the macOS Gestalt query and the hardware keys of
// `sysctl`: on Linux the kernel comes from uname(2), the processor model from
// /proc/cpuinfo, the core count from the scheduler and the memory size from
// /proc/meminfo.  Nothing here runs a shell.
#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

// The Gestalt query of the operating system.  Linux has none: always false,
// and `value` is left as it was.
bool Gestalt(std::string_view selector, std::int32_t& value);

// The value of an environment variable; the empty text when it is unset.
std::string EnvironmentVariable(const std::string& name);

struct HardwareFacts {
  std::string Kernel;            // "Linux 6.1.0-18-amd64 #1 SMP ... x86_64"; empty if unknown
  std::string CpuModel;          // the processor's model name; empty if unknown
  unsigned Cores = 0;            // processors online; 0 if unknown
  std::uint64_t MemoryBytes = 0; // installed memory; 0 if unknown
};

// The facts of this machine.  Missing facts stay empty / 0; never throws.
HardwareFacts ReadHardwareFacts();

// One line per known fact, each ended by "\n", in this order:
//   "kernel: ...", "cpu model: ...", "cpu cores: N", "memory: N bytes".
// The empty text when nothing is known.
std::string DescribeHardware(const HardwareFacts& facts);

// The processor model named in the text of /proc/cpuinfo: the first
// "model name" entry, else the first "Hardware", "Model" or "cpu" entry;
// the empty text when there is none.
std::string CpuModelFromCpuinfo(std::string_view cpuinfo);

// The entry `key` (MemTotal unless named) of the text of /proc/meminfo, in
// bytes; 0 when it is missing.
std::uint64_t MemoryFromMeminfo(std::string_view meminfo, std::string_view key = "MemTotal");

}  // namespace platform
