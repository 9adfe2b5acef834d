#pragma once
// Looking along an axis: the rotation whose view axis points at the viewer
// and whose reference axis (its part across the view axis) points to the
// right of the screen, and the three axes of a model.
#include "geometry/MatrixBlock.h"
#include "geometry/Transform.h"
#include "geometry/Vector.h"

#include <array>

namespace view {

// The identity with its 3x3 rows o, f, s: s = the view axis made unit,
// f = s x r made unit (r the reference made unit), o = f x s made unit.
// The rows are orthonormal with o x f = s.
MatrixBlock AxisViewMatrix(const Vector& view, const Vector& reference);

// The axes a, b, c: for a crystal the columns of the transform's Change
// (Cartesian cell edges), else the unit vectors x, y, z.
std::array<Vector, 3> ModelAxes(bool isCrystal, const Transform* trans);

}  // namespace view
