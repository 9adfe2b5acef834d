/*
 * Reads the figures that bound how much memory the process may still take, and passes hints about
 * large blocks to the kernel and the C library. ReadMemoryFacts gathers MemAvailable, the
 * address-space limit, VmSize and the thread-stack reserve, then hands the text of
 * /proc/self/cgroup to ReadProcessCgroups. That function finds the v2 path and the v1 memory line,
 * and ReadCgroupMemory walks from that cgroup up to the mount root, reading limit, usage and
 * memory.stat at each level. The parsers take text rather than files, and an unreadable file
 * simply reads as empty text.
 */
#include "platform/Memory.h"

#include "platform/MsgBox.h"
#include "platform/SystemFacts.h"
#include "platform/Text.h"

#include <algorithm>
#include <cstdint>
#include <new>
#include <stdexcept>
#include <thread>

#if defined(__GLIBC__)
#include <malloc.h>
#include <pthread.h>
#endif

#if defined(__linux__)
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>
#endif

namespace platform {

namespace {

// Gives `advice` for the whole stretches of `unit` bytes (a power of 2)
// inside the block; a hint: the result does not matter.
[[maybe_unused]] void AdviseWholeUnits(void* begin, std::size_t bytes, std::uintptr_t unit, int advice) {
#if defined(__linux__)
  const std::uintptr_t start = reinterpret_cast<std::uintptr_t>(begin);
  // Rounds the start up and the end down to whole units: with start 0x1000, bytes 0x400000 and
  // unit 0x200000, first is 0x200000 and last is 0x400000, so one 2 MB stretch is advised.
  const std::uintptr_t first = (start + unit - 1) & ~(unit - 1);
  const std::uintptr_t last = (start + bytes) & ~(unit - 1);
  // A block that holds no whole unit gives last <= first, and nothing is advised.
  if (begin == nullptr || last <= first) return;
  ::madvise(reinterpret_cast<void*>(first), last - first, advice);
#else
  (void)begin, (void)bytes, (void)unit, (void)advice;
#endif
}

std::string ReadText(const std::filesystem::path& file) {
  std::string text;
  // A file that cannot be read gives the empty text, which WholeCount reads as missing and the
  // line parsers read as no lines.
  if (!ReadWholeFile(file, text)) text.clear();
  return text;
}

// The whole decimal count that `text` holds, blanks and line ends around
// it allowed; missing for anything else.
std::optional<std::uint64_t> WholeCount(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  // Text that is empty after trimming, such as "" or "\n", counts as missing rather than 0.
  if (text.empty()) return std::nullopt;
  std::uint64_t n = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    const auto digit = static_cast<std::uint64_t>(c - '0');
    // Refuses any digit that would take n past UINT64_MAX, so a count of 21 digits comes out
    // missing instead of wrapping.
    if (n > (UINT64_MAX - digit) / 10) return std::nullopt;
    n = n * 10 + digit;
  }
  return n;
}

// A zero from the meminfo reader counts as not told.
std::optional<std::uint64_t> Known(std::uint64_t value) {
  return value > 0 ? std::optional<std::uint64_t>(value) : std::nullopt;
}

} // namespace

void AdviseLargeBlock(void* begin, std::size_t bytes) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  // 2 << 20 bytes is one 2 MB stretch.
  AdviseWholeUnits(begin, bytes, std::uintptr_t{2} << 20, MADV_HUGEPAGE);
#else
  (void)begin, (void)bytes;
#endif
}

void PopulateBlock(void* begin, std::size_t bytes) {
#if defined(__linux__) && defined(MADV_POPULATE_WRITE)
  AdviseWholeUnits(begin, bytes, static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE)), MADV_POPULATE_WRITE);
#else
  (void)begin, (void)bytes;
#endif
}

void KeepHeapForDrawing() {
#if defined(__GLIBC__)
  // The largest mmap threshold the library accepts on 64-bit systems; fixing
  // it also stops the library from moving it on its own.
  constexpr int kMmapThreshold = 32 * 1024 * 1024;
  // The largest int, so the top of the heap is never trimmed in practice.
  constexpr int kNoTrim = 0x7fffffff;
  ::mallopt(M_MMAP_THRESHOLD, kMmapThreshold);
  ::mallopt(M_TRIM_THRESHOLD, kNoTrim);
#endif
}

std::string CgroupV2Path(std::string_view text) {
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::string_view line = NextLine(text, pos);
    // The v2 entry has hierarchy 0 and an empty controller list; the first such line wins, and the
    // rest of it is the path.
    if (line.substr(0, 3) == "0::") return std::string(line.substr(3));
  }
  return {};
}

CgroupV1Place CgroupV1MemoryPath(std::string_view text) {
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::string_view line = NextLine(text, pos);
    const std::size_t first = line.find(':');
    // Only the first two colons split the line, so a path that holds a colon stays whole; a line
    // with fewer than two colons is skipped.
    const std::size_t second = first == std::string_view::npos ? first : line.find(':', first + 1);
    if (second == std::string_view::npos) continue;
    const std::string_view controllers = line.substr(first + 1, second - first - 1);
    std::size_t from = 0;
    for (;;) {
      // When no comma is left, substr takes the rest: for "cpu,memory" it tries "cpu" at 0, then
      // "memory" at 4, which matches.
      const std::size_t comma = controllers.find(',', from);
      if (controllers.substr(from, comma - from) == "memory")
        return {std::string(controllers), std::string(line.substr(second + 1))};
      if (comma == std::string_view::npos) break;
      from = comma + 1;
    }
  }
  return {};
}

std::optional<std::uint64_t> CgroupMemoryLimit(std::string_view text) {
  const std::optional<std::uint64_t> limit = WholeCount(text);
  // The v2 text "max" is not a count, so it comes back missing from WholeCount.
  if (limit && *limit >= (std::uint64_t{1} << 62)) return std::nullopt;  // v1's "no limit"
  return limit;
}

std::uint64_t ReclaimableCache(std::string_view stat, bool v1) {
  const auto value = [stat, v1](std::string_view v2Key, std::string_view v1Key) {
    // v1 gives the hierarchical sums under a "total_" prefix.
    const std::string key = v1 ? "total_" + std::string(v1Key) : std::string(v2Key);
    std::size_t pos = 0;
    while (pos < stat.size()) {
      const std::string_view line = NextLine(stat, pos);
      // The key must be followed by a space, so "file" could not match "file_mapped".
      if (line.size() > key.size() && line.substr(0, key.size()) == key && line[key.size()] == ' ')
        return WholeCount(line.substr(key.size() + 1)).value_or(0);
    }
    return std::uint64_t{0};
  };
  const std::uint64_t inactive = value("inactive_file", "inactive_file");
  const std::uint64_t file = inactive + value("active_file", "active_file");
  const std::uint64_t held =
      value("file_mapped", "mapped_file") + value("file_dirty", "dirty") + value("file_writeback", "writeback");
  // Example: inactive 100, active 300, held 250 gives file 400 and 400 - 250 = 150, so the result
  // is 150; when held exceeds file, the inactive count stands alone.
  return std::max(inactive, file > held ? file - held : 0);
}

std::vector<CgroupMemory> ReadCgroupMemory(const std::filesystem::path& root, std::string_view path, bool v1) {
  const char* limitFile = v1 ? "memory.limit_in_bytes" : "memory.max";
  const char* usageFile = v1 ? "memory.usage_in_bytes" : "memory.current";
  std::vector<CgroupMemory> limits;
  std::string level(path);
  while (!level.empty() && level.back() == '/') level.pop_back();
  for (;;) {
    // `level` is "" for the root itself, else "/a/b"; ".." never climbs
    // above the root.
    if ((level + "/").find("/../") != std::string::npos) return limits;
    // The leading slash is dropped because joining an absolute path with / would replace `root`
    // instead of extending it.
    const std::filesystem::path dir = level.empty() ? root : root / level.substr(1);
    std::string max;
    if (ReadWholeFile(dir / limitFile, max)) {
      CgroupMemory m;
      m.Max = CgroupMemoryLimit(max);
      const std::uint64_t usage = WholeCount(ReadText(dir / usageFile)).value_or(0);
      const std::uint64_t cache = ReclaimableCache(ReadText(dir / "memory.stat"), v1);
      // Missing usage reads as 0, and Current is clamped at 0.
      m.Current = usage > cache ? usage - cache : 0;
      limits.push_back(m);
    }
    if (level.empty()) return limits;
    // "/a/b" becomes "/a", then "", so the levels read are root/a/b, root/a and root.
    level.erase(level.rfind('/'));
  }
}

std::vector<CgroupMemory> ReadProcessCgroups(std::string_view procSelfCgroup, const std::filesystem::path& mounts) {
  std::vector<CgroupMemory> cgroups;
  const std::string v2 = CgroupV2Path(procSelfCgroup);
  if (!v2.empty()) cgroups = ReadCgroupMemory(mounts, v2);
  const CgroupV1Place v1 = CgroupV1MemoryPath(procSelfCgroup);
  // The mount must be a single name that is not "..", so the joined path cannot leave `mounts`.
  if (!v1.Mount.empty() && v1.Mount.find('/') == std::string::npos && v1.Mount != "..") {
    const std::vector<CgroupMemory> levels = ReadCgroupMemory(mounts / v1.Mount, v1.Path, true);
    cgroups.insert(cgroups.end(), levels.begin(), levels.end());
  }
  return cgroups;
}

std::uint64_t DefaultThreadStackSize() {
  std::size_t size = 0;
#if defined(__GLIBC__)
  pthread_attr_t attributes;
  if (::pthread_getattr_default_np(&attributes) == 0) {
    ::pthread_attr_getstacksize(&attributes, &size);
    ::pthread_attr_destroy(&attributes);
  }
#endif
  // Falls back to 8 MB when the C library gives no size or gives 0.
  return size > 0 ? size : std::uint64_t{8} << 20;
}

MemoryFacts ReadMemoryFacts() {
  MemoryFacts facts;
  try {
    facts.Available = Known(MemoryFromMeminfo(ReadText("/proc/meminfo"), "MemAvailable"));
#if defined(__linux__)
    if (!facts.Available) {
      // Free physical pages times the page size, used only when both are positive.
      const long pages = ::sysconf(_SC_AVPHYS_PAGES);
      const long pageSize = ::sysconf(_SC_PAGESIZE);
      if (pages > 0 && pageSize > 0)
        facts.Available = static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(pageSize);
    }
    struct rlimit limit {};
    if (::getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
      facts.AddressLimit = static_cast<std::uint64_t>(limit.rlim_cur);
    facts.Mapped = Known(MemoryFromMeminfo(ReadText("/proc/self/status"), "VmSize"));
    // hardware_concurrency may return 0, so at least one thread is counted; 8 cores at 8 MB give
    // 64 MB.
    facts.ThreadStacks = std::uint64_t{std::max(1u, std::thread::hardware_concurrency())} * DefaultThreadStackSize();
    facts.Cgroups = ReadProcessCgroups(ReadText("/proc/self/cgroup"), "/sys/fs/cgroup");
#endif
  } catch (const std::exception&) {
    // What was read so far stands.
  }
  return facts;
}

bool IsOutOfMemory(std::exception_ptr error) {
  if (!error) return false;
  try {
    // Rethrows the stored exception so that its type can be matched.
    std::rethrow_exception(error);
  } catch (const std::bad_alloc&) {
    return true;
  } catch (const std::length_error&) {
    return true;
  } catch (...) {
    return false;
  }
}

void ReportOutOfMemory() { MsgBox(kOutOfMemoryMessage); }

} // namespace platform
