#pragma once
// Room in a model's atom array for the atoms an import appends.
#include "crystal/Atom.h"

#include <cstddef>
#include <vector>

namespace import {

// Makes room for at least `more` atoms beyond the present ones.  A large new
// block is asked to come in large pages, so that filling it takes few page
// faults.  A count beyond the memory reserves nothing: the array then grows
// atom by atom and fails where it really runs out.
void ReserveAtoms(std::vector<Atom>& atoms, std::size_t more);

// Makes room for one more atom when the array is full: the capacity doubles,
// as a vector's would (ReserveAtoms for the new block).
inline void MakeRoomForOne(std::vector<Atom>& atoms) {
  constexpr std::size_t kFirst = 64;
  if (atoms.size() == atoms.capacity()) ReserveAtoms(atoms, atoms.capacity() < kFirst ? kFirst : atoms.capacity());
}

} // namespace import
