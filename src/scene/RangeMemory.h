#pragma once
// The memory check of the display-range filling: a range whose spheres
// would not fit in the memory available is refused before anything is
// allocated.  The spheres are counted by the filling's own rule, and the
// estimate follows what a Redraw of the real window was measured to cost,
// from the filling to the first frame drawn (bench/ui_range_memory): per
// sphere its render atom, its sphere and list slots and one copy of its
// mesh (the draw blocks are handed to GL and freed at the first frame), and
// for a few thousand spheres the software driver's memory for the frame.
// Under an address-space limit the threads' stacks are kept out of the
// room (util::MemoryBudget); the heap arenas that new threads reserve are
// not needed (the allocator falls back on the arenas it has).
#include "crystal/Atom.h"
#include "util/MemoryBudget.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace scene {

// The sizes the sphere meshes are built with: per vertex a position of
// three floats, a normal of four 16-bit values and a colour of four bytes,
// per triangle three 32-bit vertex numbers.  The renderer's tests check that
// its own layout needs no more than these.
inline constexpr std::size_t kMeshBytesPerVertex = 3 * sizeof(float) + 4 * sizeof(std::int16_t) + 4;
inline constexpr std::size_t kMeshBytesPerTriangle = 3 * sizeof(std::uint32_t);

// The sphere-mesh resolution (nH vertices per ring, nV polar steps) for a
// number of spheres: the finest for fewer than `below`.
struct MeshDetail {
  std::int64_t below;
  int nH;
  int nV;
};
// A first display counts every sphere; a rebuild counts the visible ones and
// keeps 6 x 3 up to 499999, so it may show finer spheres than the first.
inline constexpr MeshDetail kMeshDetails[] = {
    {50000, 20, 10}, {100000, 12, 6}, {200000, 8, 4}, {400000, 6, 3}, {INT64_MAX, 4, 2}};
inline constexpr MeshDetail kRebuildMeshDetails[] = {
    {50000, 20, 10}, {100000, 12, 6}, {200000, 8, 4}, {500000, 6, 3}, {INT64_MAX, 4, 2}};
// The entry of `table` for `count` spheres.
const MeshDetail& DetailFor(const MeshDetail* table, std::int64_t count);

// The bytes of one sphere's mesh at (nH, nV): nH * (nV - 1) + 2 vertices and
// 2 * nH * (nV - 1) triangles.
double MeshBytes(int nH, int nV);

// What one sphere costs when `spheres` spheres are shown: the render atom,
// the sphere, its list slots and the allocator's share (kSphereBytes), and
// its mesh at the finer of the two resolutions chosen for that count, with
// a twentieth more.  Measured: some 221 bytes and one mesh per sphere.
inline constexpr double kSphereBytes = 240;
double BytesPerRenderAtom(std::int64_t spheres);

// The memory `spheres` spheres cost from the filling to the drawn frame:
// BytesPerRenderAtom each, and the software driver's memory for drawing the
// frame, kDrawingBytes up to kDrawingFadesFrom spheres, less and less above
// it and none from kDrawingFadesTo (with that many spheres it was measured
// to need no memory of its own beyond the spheres').
inline constexpr double kDrawingBytes = 24.0 * 1024 * 1024;
inline constexpr double kDrawingFadesFrom = 5000;
inline constexpr double kDrawingFadesTo = 10000;
double RangeBytes(double spheres);

// The number of render atoms the filling of `atoms` cell atoms over `range`
// (a min, a max, b min, b max, c min, c max, in cell units) makes, as
// estimated from the volume of the range: the atom count times, per axis,
// the extent max - min (at least 1; 0 for a swapped pair or a value that is
// not a number).  Infinite for an infinite range.
double EstimatedRangeAtoms(std::size_t atoms, const std::array<float, 6>& range);

// The number of render atoms the filling of the cell atoms `atoms` over
// `range` makes, counted by the filling's rule (every face copy included)
// without making them; a double, so that no count overflows.
double RangeAtomCount(const std::vector<Atom>& atoms, const std::array<float, 6>& range);

using util::AvailableMemory;
using util::SetAvailableMemorySource;

// The message that refuses the filling when its spheres would need more
// memory than is available; the empty text when they fit (or when the
// memory available is not known).
std::string RangeMemoryMessage(const std::vector<Atom>& atoms, const std::array<float, 6>& range);

}  // namespace scene
