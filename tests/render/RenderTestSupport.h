#pragma once
// Sphere lists for the renderer's tests.
#include "scene/GroupElem3D.h"

#include <cstdint>

namespace rendertest {

struct SphereSpec {
  double x, y, z, radius;
  std::uint32_t rgb;
  std::int32_t visibility = 1;
};

// A sphere list of the given spheres (kind Sphere) whose visible count is
// the number of spheres with visibility 1.
inline void FillSpheres(GroupElem3D& list, std::initializer_list<SphereSpec> specs) {
  list.SetElemSize(static_cast<std::int64_t>(specs.size()) - 1);
  std::int64_t i = 0, visible = 0;
  for (const SphereSpec& s : specs) {
    Elem3D& e = *list.GetElem(i++);
    e.Position(Vector(s.x, s.y, s.z));
    e.Size(s.radius);
    e.Setup().myColor = Color::FromRGB(s.rgb);
    e.Type(Elem3DType::Sphere);
    e.SetVisibility(s.visibility);
    if (s.visibility == 1) ++visible;
  }
  list.SetVisibleSize(visible - 1);
}

// `count` visible unit spheres along x.
inline void FillRow(GroupElem3D& list, std::int64_t count) {
  list.SetElemSize(count - 1);
  for (std::int64_t i = 0; i < count; ++i) {
    Elem3D& e = *list.GetElem(i);
    e.Position(Vector(double(i), 0, 0));
    e.Size(0.5);
    e.Setup().myColor = Color::FromRGB(0x336699);
  }
  list.SetVisibleSize(count - 1);
}

}  // namespace rendertest
