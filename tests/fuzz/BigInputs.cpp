#include "BigInputs.h"

#include <string>

namespace fuzz {
namespace {

// Each size is chosen so that reading the input in time that grows with the
// square of its size takes far longer than the replay's limit, while
// reading it in linear time takes a small part of it.
constexpr int kOperations = 48000;        // symmetry operations (40 x 40 x 30)
constexpr int kAtoms = 32;                // atoms expanded by them in the CIF
constexpr int kLoops = 300000;            // loops on one line of a CIF
constexpr int kSymmetryBlocks = 500000;   // Symmetry blocks of a worksheet

const char* const kCell =
    "_cell_length_a 10\n_cell_length_b 10\n_cell_length_c 10\n"
    "_cell_angle_alpha 90\n_cell_angle_beta 90\n_cell_angle_gamma 90\n";

// kOperations operations that move every site to a place of its own:
// the translations i/40, j/40, k/30.
std::string Operations(const char* separator) {
  std::string ops;
  ops.reserve(static_cast<std::size_t>(kOperations) * 24);
  for (int n = 0; n < kOperations; ++n) {
    if (n > 0) ops += separator;
    ops += "x+" + std::to_string(n % 40) + "/40,y+" + std::to_string(n / 40 % 40) + "/40,z+" +
           std::to_string(n / 1600) + "/30";
  }
  return ops;
}

// A CIF whose kAtoms atoms are expanded by kOperations operations.
std::string ManyOperationsCIF() {
  std::string cif = std::string("data_many_operations\n") + kCell + "loop_\n_symmetry_equiv_pos_as_xyz\n";
  cif += Operations("\n");
  cif += "\nloop_\n_atom_site_label\n_atom_site_fract_x\n_atom_site_fract_y\n_atom_site_fract_z\n";
  for (int i = 0; i < kAtoms; ++i) {
    const std::string f = std::to_string(i + 1);
    cif += "Si" + f + " 0." + f + "1 0.0" + f + "3 0." + f + "7\n";
  }
  return cif;
}

// A CIF with kLoops small loops on one line.
std::string LongLoopLineCIF() {
  std::string cif = std::string("data_long_line\n") + kCell;
  cif.reserve(cif.size() + static_cast<std::size_t>(kLoops) * 16);
  for (int i = 0; i < kLoops; ++i) cif += "loop_ _dummy_tag " + std::to_string(i % 10) + " ";
  cif += "\n";
  return cif;
}

// The 16 header lines of a crystal worksheet with space group 0.
std::string WorksheetHeader() {
  std::string ws = "v4.0\n Big Title\n";
  ws += "           5           5           5          90          90          90   Cells\n";
  ws += "                  999: Special   1 Symmetry_Operation\n";
  for (int line = 5; line <= 16; ++line) ws += "\n";
  return ws;
}

// A worksheet with kSymmetryBlocks Symmetry blocks of one operation each.
std::string ManySymmetryBlocksWorksheet() {
  std::string ws = WorksheetHeader();
  ws.reserve(ws.size() + static_cast<std::size_t>(kSymmetryBlocks) * 24);
  for (int i = 0; i < kSymmetryBlocks; ++i) ws += "Symmetry\n0\n0\n-x,-y,z\nEND\n";
  return ws;
}

}  // namespace

std::vector<Input> BigInputs(std::string_view target) {
  if (target == "cif") return {{"big: many operations", ManyOperationsCIF()}, {"big: long loop line", LongLoopLineCIF()}};
  if (target == "symmetry") return {{"big: many operations", Operations(";")}};
  if (target == "worksheet") return {{"big: many Symmetry blocks", ManySymmetryBlocksWorksheet()}};
  return {};
}

}  // namespace fuzz
