/*
 * Prices the crystal display-range filling in bytes and turns the price into a refusal text.
 * RangeMemoryMessage counts atoms by the filling's rule (RangeAtomCount), prices them through
 * RangeBytes and BytesPerRenderAtom, and hands count, bytes and AvailableMemory to
 * util::MemoryRefusal. EstimatedRangeAtoms is a separate volume estimate built from AxisFactor.
 */
#include "scene/RangeMemory.h"

#include "scene/Elem3D.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace scene {
namespace {

// An axis's share of the estimate.
double AxisFactor(float low, float high) {
  const double extent = static_cast<double>(high) - static_cast<double>(low);
  if (!(extent >= 0.0)) return 0.0;  // swapped, or not a number
  // An extent under one cell still counts as one whole cell.
  return extent < 1.0 ? 1.0 : extent;
}

}  // namespace

// The tables end at INT64_MAX, so any smaller count stops inside them; 60000 stops at {100000, 12,
// 6}.
const MeshDetail& DetailFor(const MeshDetail* table, std::int64_t count) {
  while (count >= table->below) ++table;
  return *table;
}

double MeshBytes(int nH, int nV) {
  // At 20 x 10: 182 vertices and 360 triangles, 182 * 24 + 360 * 12 = 8688 bytes.
  const double rings = static_cast<double>(nH) * (nV - 1);
  return (rings + 2.0) * static_cast<double>(kMeshBytesPerVertex) +
         2.0 * rings * static_cast<double>(kMeshBytesPerTriangle);
}

double BytesPerRenderAtom(std::int64_t spheres) {
  const MeshDetail& first = DetailFor(kMeshDetails, spheres);
  const MeshDetail& rebuild = DetailFor(kRebuildMeshDetails, spheres);
  // The larger mesh is priced: at 450000 spheres the first table gives 4 x 2, the rebuild table 6
  // x 3.
  const double mesh = std::max(MeshBytes(first.nH, first.nV), MeshBytes(rebuild.nH, rebuild.nV));
  static_assert(kSphereBytes >= sizeof(Atom) + sizeof(Elem3D) + 4 * sizeof(Elem3D*));
  return 1.05 * (kSphereBytes + mesh);
}

double RangeBytes(double spheres) {
  if (!(spheres > 0.0)) return 0.0;
  // Keeps the cast to int64 in range.
  const double clamped = std::min(spheres, 9.0e18);
  // At 7500 spheres the fade is 0.5, so 12 MiB of drawing memory.
  const double fade = std::clamp((kDrawingFadesTo - spheres) / (kDrawingFadesTo - kDrawingFadesFrom), 0.0, 1.0);
  return spheres * BytesPerRenderAtom(static_cast<std::int64_t>(clamped)) + kDrawingBytes * fade;
}

double EstimatedRangeAtoms(std::size_t atoms, const std::array<float, 6>& range) {
  if (atoms == 0) return 0.0;
  return static_cast<double>(atoms) * AxisFactor(range[0], range[1]) * AxisFactor(range[2], range[3]) *
         AxisFactor(range[4], range[5]);
}

std::string RangeMemoryMessage(const std::vector<Atom>& atoms, const std::array<float, 6>& range) {
  const double count = RangeAtomCount(atoms, range);
  // A range that takes no atom gets the empty text.
  if (count == 0.0) return {};
  bool bounded = true;
  // Any infinite or NaN bound is priced as infinite.
  for (float v : range) bounded = bounded && std::isfinite(v);
  const double needed = bounded ? RangeBytes(count) : std::numeric_limits<double>::infinity();
  return util::MemoryRefusal("The display range", count, "atoms", needed, AvailableMemory(),
                             "The display range is unbounded.", "Please choose a smaller display range.");
}

}  // namespace scene
