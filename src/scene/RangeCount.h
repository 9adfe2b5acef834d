#pragma once
// How many atoms a display range takes in, by the very rules the scene
// builds with, so that a count shown before a build is the number drawn.
#include "crystal/Atom.h"
#include "geometry/Transform.h"
#include "geometry/Vector.h"

#include <array>
#include <cstdint>
#include <vector>

class GroupElem3D;

namespace scene {

// A crystal: the number of render atoms the range filling makes from the
// cell atoms `atoms` (fractional) over `range` (cell units, both ends
// included; a swapped pair takes nothing).
std::int64_t CountCrystalRangeAtoms(const std::vector<Atom>& atoms, const std::array<float, 6>& range);

// A non-crystal: the box in which a sphere is shown for `range` (fractions
// of the bounding box, clamped to 0 to 1 and widened by 0.001 on both
// sides), through the box transform `t` and the box's low corner.
struct VisibleBox {
  float lo[3];
  float hi[3];
  bool Contains(const Vector& p) const {
    const float x = static_cast<float>(p.X()), y = static_cast<float>(p.Y()), z = static_cast<float>(p.Z());
    return !(x < lo[0] || x > hi[0]) && !(y < lo[1] || y > hi[1]) && !(z < lo[2] || z > hi[2]);
  }
};
VisibleBox NonCrystalVisibleBox(const std::array<float, 6>& range, const Transform& t, const Vector& corner);

// A non-crystal: the number of the first `count` spheres of `spheres` inside
// that box.  NilObjectException when a sphere is missing.
std::int64_t CountNonCrystalRangeAtoms(const GroupElem3D& spheres, std::int64_t count, const VisibleBox& box);

}  // namespace scene
