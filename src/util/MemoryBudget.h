#pragma once
// The memory a job may spend: what the system can give now, and the message
// that refuses a job whose every byte, counted before anything is
// allocated, would not fit in it.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace util {

// The memory the system can give now, in bytes: MemAvailable of
// /proc/meminfo, else the free physical memory; 0 when neither is known.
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
