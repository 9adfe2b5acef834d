/*
 * Works out how many bytes the process may still allocate, and phrases the refusal for a job that
 * needs more. MemoryBudget lowers the budget to the smallest remainder that any known limit
 * leaves. AvailableMemory feeds it the platform's facts, unless SetAvailableMemorySource installed
 * a replacement, and reduces the answer to a count in which 0 means unknown.
 */
#include "util/MemoryBudget.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <mutex>

namespace util {
namespace {

std::mutex gMutex;
// The replacement source; while it is empty, the platform facts are read. Guarded by gMutex.
std::function<std::uint64_t()> gSource;

// A finite count or size as whole digits.
std::string Whole(double value) {
  // A finite double printed with %.0f has at most 309 digits plus a sign, so it always fits.
  char text[400];
  std::snprintf(text, sizeof text, "%.0f", value);
  return text;
}

}  // namespace

std::uint64_t AvailableMemory() {
  // The source is copied under the lock and called outside it, so a slow source never holds the
  // mutex.
  std::function<std::uint64_t()> source;
  {
    std::lock_guard<std::mutex> lock(gMutex);
    source = gSource;
  }
  if (source) return source();
  const std::optional<std::uint64_t> budget = MemoryBudget(platform::ReadMemoryFacts());
  // A budget used up still counts as known.
  return budget ? std::max<std::uint64_t>(*budget, 1) : 0;
}

std::optional<std::uint64_t> MemoryBudget(const platform::MemoryFacts& facts) {
  std::optional<std::uint64_t> budget;
  // Each limit lowers the budget to what it leaves, clamped at 0. Example: Available 8000 gives
  // 7200; a cgroup with Max 5000 and Current 6000 gives 0, so the budget is 0 and AvailableMemory
  // reports 1.
  const auto bound = [&budget](std::uint64_t limit, std::uint64_t used) {
    const std::uint64_t left = limit > used ? limit - used : 0;
    budget = budget ? std::min(*budget, left) : left;
  };
  if (facts.Available) bound(*facts.Available, *facts.Available / 10);
  if (facts.AddressLimit) bound(*facts.AddressLimit, facts.Mapped.value_or(0) + facts.ThreadStacks);
  for (const platform::CgroupMemory& cgroup : facts.Cgroups)
    if (cgroup.Max) bound(*cgroup.Max, cgroup.Current);
  return budget;
}

void SetAvailableMemorySource(std::function<std::uint64_t()> source) {
  std::lock_guard<std::mutex> lock(gMutex);
  gSource = std::move(source);
}

std::string MemoryRefusal(std::string_view what, double count, std::string_view items, double bytes,
                          std::uint64_t available, std::string_view unbounded, std::string_view advice) {
  // The need is rounded up and the availability down: 1.5 MB against 1.2 MB reads "about 2 MB ...
  // only 1 MB". A NaN size fails this comparison and reaches the unbounded text.
  if (available == 0 || bytes <= static_cast<double>(available)) return {};
  if (!std::isfinite(bytes) || !std::isfinite(count)) return std::string(unbounded) + " " + std::string(advice);
  constexpr double kMB = 1024.0 * 1024.0;
  return std::string(what) + " would hold about " + Whole(count) + " " + std::string(items) + ", which need about " +
         Whole(std::ceil(bytes / kMB)) + " MB of memory, but only " +
         Whole(std::floor(static_cast<double>(available) / kMB)) + " MB are available. " + std::string(advice);
}

}  // namespace util
