#include "import/UnitCellCheck.h"

#include "util/NumberText.h"

#include <cmath>

namespace import {

std::string InvalidCellMessage(const std::array<double, 6>& c, std::string_view fileKind) {
  const std::string head = "The unit cell of the " + std::string(fileKind) + " is not valid: ";
  for (int i = 0; i < 3; ++i) {
    const double v = c[static_cast<std::size_t>(i)];
    if (!(v > 0.0) || !std::isfinite(v))
      return head + "every cell length must be greater than 0 (a = " + Str(c[0]) + ", b = " + Str(c[1]) +
             ", c = " + Str(c[2]) + ").";
  }
  const std::string angles = "alpha = " + Str(c[3]) + ", beta = " + Str(c[4]) + ", gamma = " + Str(c[5]);
  for (int i = 3; i < 6; ++i) {
    const double v = c[static_cast<std::size_t>(i)];
    if (!(v > 0.0 && v < 180.0))
      return head + "every cell angle must lie between 0 and 180 degrees (" + angles + ").";
  }
  // The squared volume of a cell with unit edges; it vanishes when the three
  // angles describe a flat cell (for instance 90, 90 and 0, or 120, 120, 120).
  constexpr double kDeg = 3.14159265358979323846 / 180.0;
  const double ca = std::cos(c[3] * kDeg), cb = std::cos(c[4] * kDeg), cg = std::cos(c[5] * kDeg);
  const double g = 1.0 - ca * ca - cb * cb - cg * cg + 2.0 * ca * cb * cg;
  if (!(g > 1e-10)) return head + "its three angles do not form a cell (" + angles + ").";
  return {};
}

} // namespace import
