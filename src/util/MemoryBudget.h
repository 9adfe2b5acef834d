#pragma once
// The memory a job may spend: what the process may still take, and the
// message that refuses a job whose every byte, counted before anything is
// allocated, would not fit in it.
#include "platform/Memory.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace util {

// The memory the process may still take, in bytes, by the facts: the
// smallest of
//   - the memory the system can give now, less a tenth of it, which is
//     kept free,
//   - the address-space limit less what the process maps already and
//     the stacks of the threads a step may start,
//   - for each cgroup with a limit, the limit less what the cgroup holds
//     that the kernel cannot reclaim (its page cache is not counted);
// missing when no fact is known.
std::optional<std::uint64_t> MemoryBudget(const platform::MemoryFacts& facts);

// The memory budget of this process now (MemoryBudget of the facts read
// now), in bytes; 0 when it is not known, and at least 1 otherwise.
std::uint64_t AvailableMemory();
// Replaces the source of AvailableMemory (tests); an empty function restores
// the system's.
void SetAvailableMemorySource(std::function<std::uint64_t()> source);

// The refusal of a job that would make `count` `items` needing `bytes`
// bytes in all: "<what> would hold about <count> <items>, which need about
// <n> MB of memory, but only <m> MB are available. <advice>"; the empty
// text when they fit in `available` bytes (or when `available` is 0, not
// known).  A count or size that is not finite gives "<unbounded> <advice>".
std::string MemoryRefusal(std::string_view what, double count, std::string_view items, double bytes,
                          std::uint64_t available, std::string_view unbounded, std::string_view advice);

}  // namespace util
