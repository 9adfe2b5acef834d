#pragma once
// The memory check of the display-range filling: a range whose spheres
// would not fit in the memory available is refused before anything is
// allocated.  The spheres are counted by the filling's own rule, and each is
// charged every byte the path from the filling to the drawn frame spends on
// it: its render atom, its sphere and the list slots that hold it, and its
// mesh, both in the draw arrays and in the GL buffer that a frame draws from.
#include "crystal/Atom.h"
#include "util/MemoryBudget.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace scene {

// The sizes the sphere meshes are built with: per vertex a position, a
// normal and a colour of three floats each, per triangle three 32-bit
// vertex numbers.  The renderer's tests check that its own layout needs no
// more than these.
inline constexpr std::size_t kMeshBytesPerVertex = 3 * 3 * sizeof(float);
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
// the sphere and its three list slots (the scene's, the merged list and the
// renderer's), and twice its mesh at the finer of the two resolutions
// chosen for that count (the draw arrays and the GL buffer), with a quarter
// more for the allocator and the copies made while the lists are built.
double BytesPerRenderAtom(std::int64_t spheres);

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
