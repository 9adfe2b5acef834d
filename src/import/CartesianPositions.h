#pragma once
// Cartesian atom positions (lengths in Angstrom, as _atom_site_Cartn_x/y/z
// give them) turned into fractions of the cell, with gemmi's UnitCell.
//
// A data block may give the matrix M and vector v of its own conversion,
// fraction = M * position + v (_atom_sites.fract_transf_matrix[i][j] and
// _atom_sites.fract_transf_vector[i] in mmCIF, _atom_sites_fract_tran_matrix_ij
// and _atom_sites_fract_tran_vector_i in CIF 1.1).  Without a whole matrix the
// standard orthogonalisation of mmCIF and PDB files is taken: a along x, b in
// the x-y plane.
#include <array>
#include <memory>
#include <optional>
#include <string>

namespace import {

// What a data block gives of its conversion, entry by entry: matrix entry
// (i, j) at index 3i + j, counted from 0.
struct FractTransf {
  std::array<std::optional<double>, 9> matrix;
  std::array<std::optional<double>, 3> vector;

  void Clear() { *this = FractTransf{}; }
};

// True when all nine matrix entries are given and the matrix can be
// inverted: only then is the block's own matrix taken.
bool UsableMatrix(const FractTransf& given);

class CartesianToFractional {
public:
  // The conversion of the cell (a, b, c in Angstrom, alpha, beta, gamma in
  // degrees) and what the block gives of its own.  The block's matrix is
  // taken when all nine entries are given and it can be inverted; its vector
  // (entries not given read as 0) goes with either matrix.  An impossible
  // cell gives no conversion (Valid is false).
  CartesianToFractional(const std::array<double, 6>& cell, const FractTransf& given);
  ~CartesianToFractional();
  CartesianToFractional(const CartesianToFractional&) = delete;
  CartesianToFractional& operator=(const CartesianToFractional&) = delete;

  bool Valid() const { return impl_ != nullptr; }
  // The fractions of position (x, y, z), written over it; nothing without a
  // conversion.
  void Apply(double& x, double& y, double& z) const;

private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// The farthest, in cells, that a fractional coordinate may lie from the
// cell.  The symmetry expansion adds an operation's translation to a
// coordinate in single precision and then tells by a tolerance of 1e-3
// whether the image lies on a cell face.  A float holds 24 significant bits,
// so below 2^10 = 1024 its spacing is at most 2^-14 (about 6e-5), a
// sixteenth of that tolerance; farther out the spacing grows with the
// coordinate until, near 2^23, a translation of 1/2 is lost altogether, and
// images would be placed, or merged on a face, by rounding alone.
constexpr double kFarthestFraction = 1024.0;

// True when every coordinate of the fraction (x, y, z) is a number within
// kFarthestFraction of the cell.
bool WithinReachOfCell(double x, double y, double z);

// The refusal of an atom whose fraction lies beyond that reach: "The
// [Cartesian ]position of the atom NAME in the FILE lies too far outside
// its cell", FILE naming the file as CIFTokenizer::FileNamed does.
std::string TooFarOutsideMessage(bool cartesian, const std::string& name, const std::string& file);

}  // namespace import
