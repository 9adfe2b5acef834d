#pragma once
// The memory check of the display-range filling: a range whose copies of
// the cell's atoms would not fit in the memory available is refused before
// anything is allocated.
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace scene {

// What one render atom costs from the range filling to the draw data: the
// render atom, its sphere and list slot, and the smallest sphere mesh the
// renderer builds (4 x 2 divisions: 6 vertices with normal and colour, 8
// triangles).
double BytesPerRenderAtom();

// The number of render atoms the filling of `atoms` cell atoms over `range`
// (a min, a max, b min, b max, c min, c max, in cell units) makes, as
// estimated from the volume of the range: the atom count times, per axis,
// the extent max - min (at least 1; 0 for a swapped pair or a value that is
// not a number).  Infinite for an infinite range.
double EstimatedRangeAtoms(std::size_t atoms, const std::array<float, 6>& range);

// The memory the system can give now, in bytes: MemAvailable of
// /proc/meminfo, else the free physical memory; 0 when neither is known.
std::uint64_t AvailableMemory();
// Replaces the source of AvailableMemory (tests); an empty function restores
// the system's.
void SetAvailableMemorySource(std::function<std::uint64_t()> source);

// The message that refuses the filling when its estimated memory exceeds
// the memory available; the empty text when it fits (or when the memory
// available is not known).
std::string RangeMemoryMessage(std::size_t atoms, const std::array<float, 6>& range);

}  // namespace scene
