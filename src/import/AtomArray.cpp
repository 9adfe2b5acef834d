#include "import/AtomArray.h"

#include "platform/Memory.h"

#include <new>
#include <stdexcept>
#include <system_error>

namespace import {

namespace {
// A block from this size on is worth large pages and a thread of its own.
constexpr std::size_t kLargeBytes = std::size_t{4} << 20;
} // namespace

void ReserveAtoms(std::vector<Atom>& atoms, std::size_t more) {
  if (more > atoms.max_size() - atoms.size()) return;
  try {
    atoms.reserve(atoms.size() + more);
  } catch (const std::bad_alloc&) {
    return;
  } catch (const std::length_error&) {
    return;
  }
  const std::size_t freeBytes = (atoms.capacity() - atoms.size()) * sizeof(Atom);
  if (freeBytes >= kLargeBytes) platform::AdviseLargeBlock(atoms.data() + atoms.size(), freeBytes);
}

void AtomRoom::Reserve(std::size_t more) {
  Wait();  // the block may move
  ReserveAtoms(atoms_, more);
  Atom* free = atoms_.data() + atoms_.size();
  const std::size_t freeBytes = (atoms_.capacity() - atoms_.size()) * sizeof(Atom);
  if (freeBytes < kLargeBytes) return;
  try {
    populate_ = std::thread([free, freeBytes] { platform::PopulateBlock(free, freeBytes); });
  } catch (const std::system_error&) {
    // No thread: the appends take the page faults themselves.
  }
}

void AtomRoom::Grow() {
  constexpr std::size_t kFirst = 64;
  Reserve(atoms_.capacity() < kFirst ? kFirst : atoms_.capacity());
}

void AtomRoom::Wait() {
  if (populate_.joinable()) populate_.join();
}

} // namespace import
