#pragma once
// The geometry of the rotation centre: the display box's six faces as plane
// equations in eye space, point-in-box tests, and the point on the viewing
// axis (eye x = y = 0) in the middle of the stretch of the axis inside the
// box.
//
// Faces come in the order of a GridPlaneBlock (c-low, c-high, a-low,
// a-high, b-low, b-high), so faces 2k and 2k + 1 are opposite.  A plane
// (A, B, C, D) has the point (x, y, z) on its inner side when
// A x + B y + C z + D, rounded to float, is not negative.
#include "geometry/MatrixBlock.h"
#include "scene/ModelOpenGL.h"

#include <array>
#include <cstdint>
#include <optional>

namespace view {

using PlaneBlock = std::array<Vec4Block, 6>;
using PointBlock = std::array<Vec4Block, 6>;
// One flag per face: 1 yes, 0 no.
using FaceFlagBlock = std::array<std::uint8_t, 6>;

// The planes of the faces placed by m: for face k with first vertices P0,
// P1, P2 the normal n = (P1 - P0) x (P2 - P0) (pointing into the box, not
// made unit) turned by m without its translation, and D = -(n' . P0') with
// P0' = m P0.
PlaneBlock GetPlaneEquation6(const GridPlaneBlock& faces, const MatrixBlock& m);

// True when the point's x, y, z lie on the inner side of every plane from
// `first` to `stop` - 1 (true for an empty range).
bool TestPointInPolyhedron(const Vec4Block& point, const PlaneBlock& planes, int first, int stop);

// Result k = 1 when valid k = 1 and point k lies inside the planes of the two
// other pairs of faces.
FaceFlagBlock TestSectionInPolyhedron(const PointBlock& points, const FaceFlagBlock& valid,
                                      const PlaneBlock& planes);

// The eye z of the middle of the viewing axis's stretch inside the box: the
// float mean of the z where the axis meets a face inside the box; none when
// it meets none.  Faces parallel to the axis (C exactly 0) give no point.
std::optional<float> CentreOnViewAxis(const PlaneBlock& planes);

}  // namespace view
