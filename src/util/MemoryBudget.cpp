#include "util/MemoryBudget.h"

#include "platform/SystemFacts.h"
#include "platform/Text.h"

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <mutex>

namespace util {
namespace {

std::mutex gMutex;
std::function<std::uint64_t()> gSource;

// MemAvailable of /proc/meminfo in bytes; 0 when it cannot be read.
std::uint64_t MemAvailable() {
  std::string meminfo;
  if (!platform::ReadWholeFile("/proc/meminfo", meminfo)) return 0;
  return platform::MemoryFromMeminfo(meminfo, "MemAvailable");
}

std::uint64_t SystemAvailableMemory() {
  if (const std::uint64_t available = MemAvailable()) return available;
  const long pages = sysconf(_SC_AVPHYS_PAGES);
  const long pageSize = sysconf(_SC_PAGESIZE);
  if (pages <= 0 || pageSize <= 0) return 0;
  return static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(pageSize);
}

// A finite count or size as whole digits.
std::string Whole(double value) {
  char text[400];
  std::snprintf(text, sizeof text, "%.0f", value);
  return text;
}

}  // namespace

std::uint64_t AvailableMemory() {
  std::function<std::uint64_t()> source;
  {
    std::lock_guard<std::mutex> lock(gMutex);
    source = gSource;
  }
  return source ? source() : SystemAvailableMemory();
}

void SetAvailableMemorySource(std::function<std::uint64_t()> source) {
  std::lock_guard<std::mutex> lock(gMutex);
  gSource = std::move(source);
}

std::string MemoryRefusal(std::string_view what, double count, std::string_view items, double bytes,
                          std::uint64_t available, std::string_view unbounded, std::string_view advice) {
  if (available == 0 || bytes <= static_cast<double>(available)) return {};
  if (!std::isfinite(bytes) || !std::isfinite(count)) return std::string(unbounded) + " " + std::string(advice);
  constexpr double kMB = 1024.0 * 1024.0;
  return std::string(what) + " would hold about " + Whole(count) + " " + std::string(items) + ", which need about " +
         Whole(std::ceil(bytes / kMB)) + " MB of memory, but only " +
         Whole(std::floor(static_cast<double>(available) / kMB)) + " MB are available. " + std::string(advice);
}

}  // namespace util
