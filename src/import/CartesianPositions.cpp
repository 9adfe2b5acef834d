/*
 * Turns Cartesian positions into fractions through a gemmi UnitCell, built only from a cell that
 * passes InvalidCellMessage. When all nine entries of the block's matrix are given and it can be
 * inverted, that matrix replaces the cell's own; the block's vector is always used. Apply rewrites
 * a position in place, and does nothing when the cell was refused. WithinReachOfCell and
 * TooFarOutsideMessage test and report fractions that lie beyond kFarthestFraction.
 */
#include "import/CartesianPositions.h"

#include "import/UnitCellCheck.h"

#include <gemmi/unitcell.hpp>

#include <cmath>

namespace import {

namespace {

// Entries not given read as 0, but both callers reach this only after every entry has been found
// present.
gemmi::Mat33 GivenMatrix(const FractTransf& given) {
  gemmi::Mat33 m;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) m[i][j] = given.matrix[static_cast<std::size_t>(3 * i + j)].value_or(0.0);
  return m;
}

}  // namespace

bool UsableMatrix(const FractTransf& given) {
  for (const auto& entry : given.matrix)
    if (!entry.has_value()) return false;
  const double det = GivenMatrix(given).determinant();
  // A zero determinant means the matrix has no inverse; a NaN or infinite one is refused as well.
  return std::isfinite(det) && det != 0.0;
}

struct CartesianToFractional::Impl {
  gemmi::UnitCell cell;
};

CartesianToFractional::CartesianToFractional(const std::array<double, 6>& cell, const FractTransf& given) {
  // gemmi refuses an impossible cell with an exception; such a cell gives
  // no conversion here.
  if (!InvalidCellMessage(cell, "CIF file").empty()) return;
  impl_ = std::make_unique<Impl>();
  impl_->cell.set(cell[0], cell[1], cell[2], cell[3], cell[4], cell[5]);

  // Starting from the cell's own transform keeps its matrix whenever the block's cannot be used.
  gemmi::Transform own = impl_->cell.frac;
  if (UsableMatrix(given)) own.mat = GivenMatrix(given);
  // The vector is always overwritten, so missing entries become 0: a given (0.5, none, none)
  // becomes (0.5, 0, 0).
  for (int i = 0; i < 3; ++i) own.vec.at(i) = given.vector[static_cast<std::size_t>(i)].value_or(0.0);
  // Keeps the cell's own matrices when the block's agree with them to the
  // digits such files carry.
  impl_->cell.set_matrices_from_fract(own);
}

CartesianToFractional::~CartesianToFractional() = default;

void CartesianToFractional::Apply(double& x, double& y, double& z) const {
  if (!impl_) return;
  const gemmi::Fractional f = impl_->cell.fractionalize(gemmi::Position(x, y, z));
  x = f.x;
  y = f.y;
  z = f.z;
}

bool WithinReachOfCell(double x, double y, double z) {
  // A NaN fails every comparison and so counts as out of reach; 1023.9 passes, while -1024 fails.
  return std::fabs(x) < kFarthestFraction && std::fabs(y) < kFarthestFraction && std::fabs(z) < kFarthestFraction;
}

std::string TooFarOutsideMessage(bool cartesian, const std::string& name, const std::string& file) {
  return std::string(cartesian ? "The Cartesian position of " : "The position of ") +
         (name.empty() ? "an atom" : "the atom " + name) + " in the " + file + " lies too far outside its cell.";
}

}  // namespace import
