// What the scene builds around its spheres: the twelve edges of the unit
// cell (the bounding box of a non-crystal), the six faces of the display
// box, and the visibility of a non-crystal's spheres in the display range.
#include "platform/RuntimeException.h"
#include "scene/ModelOpenGL.h"
#include "scene/RangeCount.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace {

// A corner of the unit cube as three bits: a (4), b (2), c (1).
constexpr int kA = 4, kB = 2, kC = 1;

// The twelve edges, from corner to corner: four along c, four along a, four
// along b; 0, 4 and 8 leave the cell origin.
constexpr std::array<std::array<int, 2>, 12> kEdges{{
    {0, kC}, {kA, kA | kC}, {kB, kB | kC}, {kA | kB, kA | kB | kC},
    {0, kA}, {kB, kA | kB}, {kC, kA | kC}, {kB | kC, kA | kB | kC},
    {0, kB}, {kA, kA | kB}, {kC, kB | kC}, {kA | kC, kA | kB | kC},
}};

// The six faces of the display box (c-low, c-high, a-low, a-high, b-low,
// b-high), each vertex a corner with a set bit for the high end of that
// axis.  Seen from inside the box every face runs counter-clockwise.
constexpr std::array<std::array<int, 4>, 6> kFaces{{
    {0, kA, kA | kB, kB},
    {kC, kB | kC, kA | kB | kC, kA | kC},
    {0, kB, kB | kC, kC},
    {kA, kA | kC, kA | kB | kC, kA | kB},
    {0, kC, kA | kC, kA},
    {kB, kA | kB, kA | kB | kC, kB | kC},
}};

// Per axis, the value of the low or the high end.
struct AxisEnds {
  std::array<float, 3> low{};
  std::array<float, 3> high{};

  Vector At(int corner) const {
    return Vector((corner & kA) ? high[0] : low[0], (corner & kB) ? high[1] : low[1],
                  (corner & kC) ? high[2] : low[2]);
  }
};

// The range clamped to 0..1, each value a float.
std::array<float, 6> Clamped(const std::array<float, 6>& range) {
  std::array<float, 6> q{};
  for (std::size_t i = 0; i < 6; ++i) q[i] = std::min(std::max(0.0f, range[i]), 1.0f);
  return q;
}

Vector LowCorner(const Exporter& box) { return Vector(box.m_dXmin, box.m_dYmin, box.m_dZmin); }

}  // namespace

std::shared_ptr<GroupGrid3D> ModelOpenGL::CreateGridCoord(bool isCrystal) const {
  const Transform& t = Trans();
  Vector shift;
  if (isCrystal) {
    const auto& r = Range;
    shift = Vector(-((r[0] + r[1]) / 2.0f), -((r[2] + r[3]) / 2.0f), -((r[4] + r[5]) / 2.0f));
  } else {
    shift = LowCorner(NonCrystalBox());
  }
  const AxisEnds unit{{0.0f, 0.0f, 0.0f}, {1.0f, 1.0f, 1.0f}};
  // A crystal's corners move in cell units before the transform, a
  // non-crystal's in length units after it.
  const auto place = [&](int corner) {
    const Vector p = unit.At(corner);
    return isCrystal ? t.EnXYZ(p.Sum(shift)) : t.EnXYZ(p).Sum(shift);
  };

  auto grid = std::make_shared<GroupGrid3D>();
  Grid3D segment;
  segment.m_color = Vector(0.0, 0.0, 0.0);
  for (const auto& edge : kEdges) {
    segment.SetOrigin(place(edge[0]));
    segment.SetEnd(place(edge[1]));
    grid->Append(segment);
  }
  return grid;
}

void ModelOpenGL::CreateGridPlaneCoord(bool isCrystal) {
  const Transform& t = Trans();
  AxisEnds ends;
  Vector offset;
  if (isCrystal) {
    // Only the extent counts: the box is centred on the origin, as the
    // range atoms are.
    for (std::size_t k = 0; k < 3; ++k) {
      const float extent = Range[2 * k + 1] - Range[2 * k];
      ends.high[k] = extent;
    }
    offset = Vector(-(ends.high[0] / 2.0f), -(ends.high[1] / 2.0f), -(ends.high[2] / 2.0f));
  } else {
    const std::array<float, 6> q = Clamped(Range);
    for (std::size_t k = 0; k < 3; ++k) {
      ends.low[k] = q[2 * k];
      ends.high[k] = q[2 * k + 1];
    }
    offset = LowCorner(NonCrystalBox());
  }

  GridPlaneBlock block;
  for (std::size_t f = 0; f < kFaces.size(); ++f) {
    for (std::size_t j = 0; j < 4; ++j) {
      const Vector u = ends.At(kFaces[f][j]);
      const Vector v = isCrystal ? t.EnXYZ(u.Sum(offset)) : t.EnXYZ(u).Sum(offset);
      block.faces[f][j] = Vec4Block{static_cast<float>(v.X()), static_cast<float>(v.Y()),
                                    static_cast<float>(v.Z()), 1.0f};
    }
  }
  GridPlane = block;
}

void ModelOpenGL::SetAtomsVisibility4NonCrystal(bool ask) {
  const std::int64_t last = static_cast<std::int64_t>(Atoms.size()) - 1;
  pOfferDispRange(ask, false);
  const scene::VisibleBox box = scene::NonCrystalVisibleBox(Range, Trans(), LowCorner(NonCrystalBox()));

  if (!HQAtoms) throw NilObjectException("The non-crystal has no spheres.");
  std::int64_t visible = 0;
  for (std::int64_t i = 0; i <= last; ++i) {
    Elem3D* e = HQAtoms->GetElem(i);
    if (e == nullptr) throw NilObjectException("Sphere " + std::to_string(i) + " has not been made.");
    const bool inside = box.Contains(e->Position());
    e->SetVisibility(inside ? 1 : 0);
    if (inside) ++visible;
  }
  HQAtoms->SetVisibleSize(visible - 1);
}

namespace scene {

VisibleBox NonCrystalVisibleBox(const std::array<float, 6>& range, const Transform& t, const Vector& corner) {
  constexpr float kMargin = 0.001f;
  const std::array<float, 6> q = Clamped(range);
  const Vector low(q[0] - kMargin, q[2] - kMargin, q[4] - kMargin);
  const Vector high(q[1] + kMargin, q[3] + kMargin, q[5] + kMargin);
  const Vector lo = t.EnXYZ(low).Sum(corner);
  const Vector hi = t.EnXYZ(high).Sum(corner);
  return VisibleBox{{static_cast<float>(lo.X()), static_cast<float>(lo.Y()), static_cast<float>(lo.Z())},
                    {static_cast<float>(hi.X()), static_cast<float>(hi.Y()), static_cast<float>(hi.Z())}};
}

std::int64_t CountNonCrystalRangeAtoms(const GroupElem3D& spheres, std::int64_t count, const VisibleBox& box) {
  std::int64_t inside = 0;
  for (std::int64_t i = 0; i < count; ++i) {
    const Elem3D* e = spheres.GetElem(i);
    if (e == nullptr) throw NilObjectException("Sphere " + std::to_string(i) + " has not been made.");
    if (box.Contains(e->Position())) ++inside;
  }
  return inside;
}

}  // namespace scene
