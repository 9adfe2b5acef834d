#include "import/AtomArray.h"

#include "platform/Memory.h"

#include <new>
#include <stdexcept>

namespace import {

void ReserveAtoms(std::vector<Atom>& atoms, std::size_t more) {
  constexpr std::size_t kLargeBytes = std::size_t{4} << 20;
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

} // namespace import
