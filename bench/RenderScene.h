#pragma once
// The sphere list of the renderer's benchmarks: `count` spheres of radius
// 0.3 on a cubic lattice of spacing 1 around the origin, coloured by place.
#include "scene/GroupElem3D.h"

#include <cmath>
#include <cstdint>

inline void FillLattice(GroupElem3D& list, std::int64_t count) {
  const auto side = static_cast<std::int64_t>(std::ceil(std::cbrt(double(count))));
  const double half = (side - 1) / 2.0;
  list.SetElemSize(count - 1);
  for (std::int64_t i = 0; i < count; ++i) {
    const std::int64_t x = i % side, y = i / side % side, z = i / (side * side);
    Elem3D& e = *list.GetElem(i);
    e.Position(Vector(x - half, y - half, z - half));
    e.Size(0.3);
    e.Setup().myColor = Color::FromRGB(std::uint32_t(0x40 + 0xB0 * x / side) << 16 |
                                       std::uint32_t(0x40 + 0xB0 * y / side) << 8 |
                                       std::uint32_t(0x40 + 0xB0 * z / side));
    e.Type(Elem3DType::Sphere);
  }
  list.SetVisibleSize(count - 1);
}
