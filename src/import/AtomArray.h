#pragma once
// Room in a model's atom array for the atoms an import appends.
#include "crystal/Atom.h"

#include <cstddef>
#include <thread>
#include <vector>

namespace import {

// Makes room for at least `more` atoms beyond the present ones.  A large new
// block is asked to come in large pages, so that filling it takes few page
// faults.  A count beyond the memory reserves nothing: the array then grows
// atom by atom and fails where it really runs out.
void ReserveAtoms(std::vector<Atom>& atoms, std::size_t more);

// Room for the atoms of one import that appends to one array.  A large block
// of room is made present in memory on a thread of its own while the import
// fills it from the front, so the appends find their pages ready instead of
// waiting for the system to clear each one.  The thread ends before the
// block can move (when the array has to grow further) and at the latest
// when the object is destroyed.
class AtomRoom {
public:
  explicit AtomRoom(std::vector<Atom>& atoms) : atoms_(atoms) {}
  ~AtomRoom() { Wait(); }
  AtomRoom(const AtomRoom&) = delete;
  AtomRoom& operator=(const AtomRoom&) = delete;

  // Makes room for `more` atoms (ReserveAtoms).
  void Reserve(std::size_t more);
  // Makes room for one more atom when the array is full: the capacity
  // doubles, as a vector's would.
  void MakeRoomForOne() {
    if (atoms_.size() == atoms_.capacity()) Grow();
  }

private:
  void Grow();
  void Wait();

  std::vector<Atom>& atoms_;
  std::thread populate_;
};

} // namespace import
