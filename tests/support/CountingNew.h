#pragma once
// Counts the C++ allocations (operator new) of one stretch of a test, and
// makes one allocation fail as memory that runs out would.  Include this
// header in exactly one source file of a test program: it replaces the
// global operator new and delete of that program.
#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>

namespace countingnew {

inline std::atomic<bool> gCounting{false};
inline std::atomic<long> gAllocations{0};
inline std::atomic<std::size_t> gBytes{0};

// What `work` asked of operator new.
struct Counted {
  long allocations;
  std::size_t bytes;
};
template <class F>
Counted Count(F&& work) {
  gAllocations = 0;
  gBytes = 0;
  gCounting = true;
  work();
  gCounting = false;
  return {gAllocations.load(), gBytes.load()};
}

// The next allocation of at least this many bytes that this thread asks
// for throws std::bad_alloc; 0 for none.  Set back to 0 when it fails.
inline thread_local std::size_t tFailFrom = 0;

}  // namespace countingnew

void* operator new(std::size_t size) {
  if (countingnew::gCounting.load(std::memory_order_relaxed)) {
    countingnew::gAllocations.fetch_add(1, std::memory_order_relaxed);
    countingnew::gBytes.fetch_add(size, std::memory_order_relaxed);
  }
  if (countingnew::tFailFrom != 0 && size >= countingnew::tFailFrom) {
    countingnew::tFailFrom = 0;
    throw std::bad_alloc();
  }
  if (size == 0) size = 1;
  if (void* p = std::malloc(size)) return p;
  throw std::bad_alloc();
}
// The replacement new takes its memory from malloc, so free is the match;
// GCC cannot see that through the replacement.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop
