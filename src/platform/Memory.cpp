#include "platform/Memory.h"

#include "platform/MsgBox.h"
#include "platform/SystemFacts.h"
#include "platform/Text.h"

#include <cstdint>
#include <new>
#include <stdexcept>

#if defined(__GLIBC__)
#include <malloc.h>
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
  const std::uintptr_t first = (start + unit - 1) & ~(unit - 1);
  const std::uintptr_t last = (start + bytes) & ~(unit - 1);
  if (begin == nullptr || last <= first) return;
  ::madvise(reinterpret_cast<void*>(first), last - first, advice);
#else
  (void)begin, (void)bytes, (void)unit, (void)advice;
#endif
}

std::string ReadText(const std::filesystem::path& file) {
  std::string text;
  if (!ReadWholeFile(file, text)) text.clear();
  return text;
}

// The whole decimal count that `text` holds, blanks and line ends around
// it allowed; missing for anything else.
std::optional<std::uint64_t> WholeCount(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  if (text.empty()) return std::nullopt;
  std::uint64_t n = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    const auto digit = static_cast<std::uint64_t>(c - '0');
    if (n > (UINT64_MAX - digit) / 10) return std::nullopt;
    n = n * 10 + digit;
  }
  return n;
}

std::optional<std::uint64_t> Known(std::uint64_t value) {
  return value > 0 ? std::optional<std::uint64_t>(value) : std::nullopt;
}

} // namespace

void AdviseLargeBlock(void* begin, std::size_t bytes) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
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
  constexpr int kNoTrim = 0x7fffffff;
  ::mallopt(M_MMAP_THRESHOLD, kMmapThreshold);
  ::mallopt(M_TRIM_THRESHOLD, kNoTrim);
#endif
}

std::string CgroupV2Path(std::string_view text) {
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::string_view line = NextLine(text, pos);
    if (line.substr(0, 3) == "0::") return std::string(line.substr(3));
  }
  return {};
}

std::optional<std::uint64_t> CgroupMemoryLimit(std::string_view text) { return WholeCount(text); }

std::vector<CgroupMemory> ReadCgroupMemory(const std::filesystem::path& root, std::string_view path) {
  std::vector<CgroupMemory> limits;
  std::string level(path);
  while (!level.empty() && level.back() == '/') level.pop_back();
  for (;;) {
    // `level` is "" for the root itself, else "/a/b"; ".." never climbs
    // above the root.
    if ((level + "/").find("/../") != std::string::npos) return limits;
    const std::filesystem::path dir = level.empty() ? root : root / level.substr(1);
    std::string max;
    if (ReadWholeFile(dir / "memory.max", max)) {
      CgroupMemory m;
      m.Max = CgroupMemoryLimit(max);
      m.Current = WholeCount(ReadText(dir / "memory.current")).value_or(0);
      limits.push_back(m);
    }
    if (level.empty()) return limits;
    level.erase(level.rfind('/'));
  }
}

MemoryFacts ReadMemoryFacts() {
  MemoryFacts facts;
  try {
    facts.Available = Known(MemoryFromMeminfo(ReadText("/proc/meminfo"), "MemAvailable"));
#if defined(__linux__)
    if (!facts.Available) {
      const long pages = ::sysconf(_SC_AVPHYS_PAGES);
      const long pageSize = ::sysconf(_SC_PAGESIZE);
      if (pages > 0 && pageSize > 0)
        facts.Available = static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(pageSize);
    }
    struct rlimit limit {};
    if (::getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
      facts.AddressLimit = static_cast<std::uint64_t>(limit.rlim_cur);
    facts.Mapped = Known(MemoryFromMeminfo(ReadText("/proc/self/status"), "VmSize"));
    const std::string cgroup = CgroupV2Path(ReadText("/proc/self/cgroup"));
    if (!cgroup.empty()) facts.Cgroups = ReadCgroupMemory("/sys/fs/cgroup", cgroup);
#endif
  } catch (const std::exception&) {
    // What was read so far stands.
  }
  return facts;
}

bool IsOutOfMemory(std::exception_ptr error) {
  if (!error) return false;
  try {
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
