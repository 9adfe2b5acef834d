/*
 * Turns the display box's six faces into eye-space planes and finds where the viewing axis runs
 * through the box. GetPlaneEquation6 produces the PlaneBlock that the other functions read;
 * CentreOnViewAxis meets the axis x = y = 0 with each plane, keeps the crossings that lie inside
 * the other two pairs of faces through TestSectionInPolyhedron, and averages their z. Products are
 * summed in double and rounded to float at fixed points, so the results depend on that order.
 */
#include "view/RotationCentre.h"

namespace view {

namespace {

Vector Difference(const Vec4Block& a, const Vec4Block& b) {
  return Vector(static_cast<double>(a.x) - b.x, static_cast<double>(a.y) - b.y,
                static_cast<double>(a.z) - b.z);
}

// The planes each face's point is tested against: those of the two other
// pairs of faces.
struct PlaneRange {
  int first;
  int stop;
};
// Indexed by face / 2; a {0, 0} range is empty and is skipped, so c faces test planes 2 to 5, a
// faces test 0, 1, 4 and 5, and b faces test 0 to 3.
constexpr std::array<std::array<PlaneRange, 2>, 3> kOtherPairs{{
    {{{2, 6}, {0, 0}}},  // c faces: the a and b faces
    {{{0, 2}, {4, 6}}},  // a faces: the c faces, then the b faces
    {{{0, 4}, {0, 0}}},  // b faces: the c and a faces
}};

}  // namespace

PlaneBlock GetPlaneEquation6(const GridPlaneBlock& faces, const MatrixBlock& m) {
  PlaneBlock planes{};
  Vec4Block normal;
  Vec4Block turned;
  Vec4Block corner;
  Vec4Block placed;
  for (std::size_t k = 0; k < 6; ++k) {
    const auto& p = faces.faces[k];
    const Vector n = OpenGLModule::Crossproduct(Difference(p[1], p[0]), Difference(p[2], p[0]));
    // w = 0 keeps the matrix's translation out of the turned normal; the corner below uses w = 1
    // so that it does take the translation.
    normal = Vec4Block{static_cast<float>(n.X()), static_cast<float>(n.Y()), static_cast<float>(n.Z()), 0.0f};
    OpenGLModule::MultMatrixVect(m, normal, turned);
    corner = Vec4Block{p[0].x, p[0].y, p[0].z, 1.0f};
    OpenGLModule::MultMatrixVect(m, corner, placed);
    const double d = -((static_cast<double>(turned.x) * placed.x + static_cast<double>(turned.y) * placed.y) +
                       static_cast<double>(turned.z) * placed.z);
    planes[k] = Vec4Block{turned.x, turned.y, turned.z, static_cast<float>(d)};
  }
  return planes;
}

bool TestPointInPolyhedron(const Vec4Block& point, const PlaneBlock& planes, int first, int stop) {
  bool inside = true;
  for (int k = first; k < stop; ++k) {
    const Vec4Block& q = planes[static_cast<std::size_t>(k)];
    const double sum = (static_cast<double>(q.x) * point.x + static_cast<double>(q.y) * point.y) +
                       static_cast<double>(q.z) * point.z;
    // A point exactly on a plane counts as inside, and every plane in the range is still evaluated
    // after one has failed.
    if (static_cast<float>(sum + q.w) < 0.0f) inside = false;
  }
  return inside;
}

FaceFlagBlock TestSectionInPolyhedron(const PointBlock& points, const FaceFlagBlock& valid,
                                      const PlaneBlock& planes) {
  FaceFlagBlock result{};
  for (std::size_t k = 0; k < 6; ++k) {
    if (valid[k] != 1) continue;
    bool inside = true;
    for (const PlaneRange& r : kOtherPairs[k / 2])
      if (inside && r.first < r.stop) inside = TestPointInPolyhedron(points[k], planes, r.first, r.stop);
    result[k] = inside ? 1 : 0;
  }
  return result;
}

std::optional<float> CentreOnViewAxis(const PlaneBlock& planes) {
  PointBlock points{};
  FaceFlagBlock candidates{};
  for (std::size_t k = 0; k < 6; ++k) {
    const Vec4Block& q = planes[k];
    if (q.z == 0.0f) continue;
    candidates[k] = 1;
    // On the axis the plane reads C z + D = 0, so z = -D / C; the plane (0, 0, 2, 10) gives z =
    // -5.
    points[k] = Vec4Block{0.0f, 0.0f, static_cast<float>(-static_cast<double>(q.w) / q.z), 1.0f};
  }
  const FaceFlagBlock kept = TestSectionInPolyhedron(points, candidates, planes);
  volatile float sum = 0.0f;  // a float running sum, term by term
  int count = 0;
  for (std::size_t k = 0; k < 6; ++k) {
    if (kept[k] != 1) continue;
    sum = static_cast<float>(static_cast<double>(sum) + points[k].z);
    ++count;
  }
  if (count == 0) return std::nullopt;
  // Two kept crossings at z = -5 and z = -15 give -10.
  return static_cast<float>(static_cast<double>(sum) / count);
}

}  // namespace view
