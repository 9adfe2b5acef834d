#pragma once
// Hints to the operating system about large memory blocks; the facts that
// bound the memory the process may still take; allocations that fail.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Asks the system to back a large block that has been allocated but not yet
// written with large pages, so that filling it takes far fewer page faults.
// Only whole 2 MB stretches inside the block are affected.  A hint only: it
// does nothing where the system offers no such thing, and never fails.
void AdviseLargeBlock(void* begin, std::size_t bytes);

// Makes every page of an allocated block present and writable at once, so
// that the first writes into it take no page faults; the block's content is
// not changed.  It takes as long as the system needs to clear the pages, so
// callers run it on a thread of their own, ahead of the writes.  A hint
// only: it does nothing where the system offers no such thing, and never
// fails (a block freed meanwhile is simply not touched).
void PopulateBlock(void* begin, std::size_t bytes);

// Keeps the heap's freed memory for reuse instead of handing it back to the
// system after every free, for programs that draw with a software OpenGL
// driver: such a driver allocates and frees its large per-frame buffers on
// every frame, and with the C library's default trimming each frame would
// fault those pages in (and clear them) anew.  Blocks of up to 32 MB come
// from the heap and freed heap memory is not returned; larger blocks (the
// model's own arrays) are still mapped and unmapped as before.  Call it once
// at start-up, before any thread or window exists.  Does nothing where the C
// library offers no such settings.
void KeepHeapForDrawing();

// The memory limit of one cgroup (v2): its memory.max, missing for "max"
// (no limit), and its memory.current.
struct CgroupMemory {
  std::optional<std::uint64_t> Max;
  std::uint64_t Current = 0;
};

// What bounds the memory this process may still take, in bytes.  A fact
// the system does not tell is missing.
struct MemoryFacts {
  // What the system can give now: MemAvailable of /proc/meminfo, else its
  // free physical memory.
  std::optional<std::uint64_t> Available;
  // The process's address-space limit (RLIMIT_AS); missing when unlimited.
  std::optional<std::uint64_t> AddressLimit;
  // What the process maps now (VmSize of /proc/self/status).
  std::optional<std::uint64_t> Mapped;
  // The process's cgroup and every cgroup above it that has a memory.max.
  std::vector<CgroupMemory> Cgroups;
};

// The facts of this process now; never throws.
MemoryFacts ReadMemoryFacts();

// The process's cgroup v2 path in the text of /proc/self/cgroup (its "0::"
// line), as "/a/b"; the empty text when there is none.
std::string CgroupV2Path(std::string_view procSelfCgroup);
// The text of memory.max: its byte count; missing for "max" and for a text
// that is not a count.
std::optional<std::uint64_t> CgroupMemoryLimit(std::string_view text);
// The limits of the cgroup `path` ("/a/b") under the cgroup v2 mount `root`
// and of each cgroup above it up to `root` itself, innermost first; a
// cgroup without a readable memory.max is left out.
std::vector<CgroupMemory> ReadCgroupMemory(const std::filesystem::path& root, std::string_view path);

// The message of a step that ran out of memory.
inline constexpr char kOutOfMemoryMessage[] = "There is not enough memory to build this model.";
// True when `error` is an allocation that failed: std::bad_alloc, or the
// std::length_error of a container asked to hold more than it can.
bool IsOutOfMemory(std::exception_ptr error);
// Tells the user that a step ran out of memory (kOutOfMemoryMessage).
void ReportOutOfMemory();

} // namespace platform
