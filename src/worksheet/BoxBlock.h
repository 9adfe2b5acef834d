#pragma once
// The bounding box of a set of atom positions as six floats, each minimum
// before its maximum: XMin, XMax, YMin, YMax, ZMin, ZMax (24 bytes, the
// floats at bytes 0, 4, 8, 12, 16 and 20).  The worksheet keeps one as the
// rotated unit of its "ModelView" block; the bounding-box calculator of the
// import layer produces them.
#include <array>
#include <cstddef>

using BoxBlock = std::array<float, 6>;
static_assert(sizeof(BoxBlock) == 24);

// Indexes of the six values.
namespace boxblock {
inline constexpr std::size_t XMin = 0;
inline constexpr std::size_t XMax = 1;
inline constexpr std::size_t YMin = 2;
inline constexpr std::size_t YMax = 3;
inline constexpr std::size_t ZMin = 4;
inline constexpr std::size_t ZMax = 5;
}  // namespace boxblock
