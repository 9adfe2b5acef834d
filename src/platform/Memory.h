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

// The memory limit of one cgroup (v2's memory.max, v1's
// memory.limit_in_bytes), missing for no limit, and what the cgroup holds
// that the kernel cannot take back: its use (memory.current,
// memory.usage_in_bytes) less the page cache it can reclaim.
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
  // The process's memory cgroup (v2, or v1's memory controller) and every
  // cgroup above it that has a limit file.
  std::vector<CgroupMemory> Cgroups;
  // The address space that the threads started during a step reserve for
  // their stacks (its worker and the sphere mesh's helpers, one per core),
  // at the system's default stack size.  Under an address-space limit a
  // thread that cannot have its stack is not always a failure that can be
  // answered: Qt's drawing then waits for it for ever.
  std::uint64_t ThreadStacks = 0;
};

// The stack size of a thread started without one of its own (the C
// library's default; 8 MB where it tells none).
std::uint64_t DefaultThreadStackSize();

// The facts of this process now; never throws.
MemoryFacts ReadMemoryFacts();

// The process's cgroup v2 path in the text of /proc/self/cgroup (its "0::"
// line), as "/a/b"; the empty text when there is none.
std::string CgroupV2Path(std::string_view procSelfCgroup);
// The cgroup v1 memory controller's line of /proc/self/cgroup
// ("4:memory:/a/b"): the folder its hierarchy is mounted on under the
// cgroup mounts ("memory", or the controller list as the line gives it),
// and the path "/a/b"; both empty when there is no such line.
struct CgroupV1Place {
  std::string Mount;
  std::string Path;
};
CgroupV1Place CgroupV1MemoryPath(std::string_view procSelfCgroup);
// The text of memory.max or memory.limit_in_bytes: its byte count; missing
// for "max", for v1's "no limit" (a count of 2^62 or more) and for a text
// that is not a count.
std::optional<std::uint64_t> CgroupMemoryLimit(std::string_view text);
// The page cache that a cgroup's memory.stat (v2, or v1 with `v1`) says
// the kernel can take back from it, in bytes: its inactive file pages, or,
// when more, all its file pages less those mapped, dirty or under
// writeback (the active ones the kernel drops once the inactive are gone).
std::uint64_t ReclaimableCache(std::string_view memoryStat, bool v1);
// The limits of the cgroup `path` ("/a/b") under the cgroup v2 mount `root`
// (or a v1 memory hierarchy's mount with `v1`) and of each cgroup above it
// up to `root` itself, innermost first; a cgroup without a readable limit
// file is left out.
std::vector<CgroupMemory> ReadCgroupMemory(const std::filesystem::path& root, std::string_view path,
                                           bool v1 = false);
// The memory cgroups of a process whose /proc/self/cgroup reads
// `procSelfCgroup`, with the cgroup file systems mounted under `mounts`
// (/sys/fs/cgroup): its cgroup v2 levels, and its v1 memory controller's.
std::vector<CgroupMemory> ReadProcessCgroups(std::string_view procSelfCgroup, const std::filesystem::path& mounts);

// The message of a step that ran out of memory.
inline constexpr char kOutOfMemoryMessage[] = "There is not enough memory to build this model.";
// True when `error` is an allocation that failed: std::bad_alloc, or the
// std::length_error of a container asked to hold more than it can.
bool IsOutOfMemory(std::exception_ptr error);
// Tells the user that a step ran out of memory (kOutOfMemoryMessage).
void ReportOutOfMemory();

} // namespace platform
