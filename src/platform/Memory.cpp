#include "platform/Memory.h"

#include <cstdint>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#if defined(__linux__)
#include <sys/mman.h>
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

} // namespace platform
