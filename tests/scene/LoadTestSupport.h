#pragma once
// Files for the load tests: small CIF files of known structures (rock salt
// with the 192 operations of Fm-3m, rutile with the 16 of P4_2/mnm) written
// into a temporary folder, and worksheets with their atom databases.
#include "../../bench/CubicStructure.h"
#include "../import/WSTestSupport.h"

#include <string>
#include <vector>

namespace scenetest {

// A CIF file of one data block with the cell, the operations and the atoms
// (label, symbol, x, y, z per line).
inline std::string CifText(const std::string& name, const std::array<double, 6>& cell,
                           const std::vector<std::string>& operations, const std::vector<std::string>& atoms) {
  std::string text = "data_" + name + "\n";
  const char* keys[6] = {"_cell_length_a", "_cell_length_b", "_cell_length_c",
                         "_cell_angle_alpha", "_cell_angle_beta", "_cell_angle_gamma"};
  for (int k = 0; k < 6; ++k) text += std::string(keys[k]) + " " + std::to_string(cell[k]) + "\n";
  text += "loop_\n_symmetry_equiv_pos_as_xyz\n";
  for (const std::string& op : operations) text += op + "\n";
  text += "loop_\n_atom_site_label\n_atom_site_type_symbol\n_atom_site_fract_x\n_atom_site_fract_y\n"
          "_atom_site_fract_z\n";
  for (const std::string& a : atoms) text += a + "\n";
  return text;
}

// Rock salt: Na at the origin and Cl at the body centre under Fm-3m.
inline std::string RockSaltCif() {
  std::vector<std::string> ops;
  const char* centring[4][3] = {{"", "", ""}, {"", "+1/2", "+1/2"}, {"+1/2", "", "+1/2"}, {"+1/2", "+1/2", ""}};
  for (const auto& t : centring)
    for (const std::string& op : bench::Pm3mOperations()) {
      std::string shifted;
      int component = 0;
      for (char c : op) {
        if (c == ',') shifted += t[component++];
        shifted += c;
      }
      ops.push_back(shifted + t[2]);
    }
  return CifText("NaCl", {5.6402, 5.6402, 5.6402, 90, 90, 90}, ops, {"Na1 Na 0 0 0", "Cl1 Cl 0.5 0.5 0.5"});
}

// Rutile: Ti at the origin and O at (x, x, 0) under P4_2/mnm.
inline std::string RutileCif() {
  return CifText("TiO2", {4.5937, 4.5937, 2.9587, 90, 90, 90},
                 {"x,y,z", "-x,-y,z", "-y+1/2,x+1/2,z+1/2", "y+1/2,-x+1/2,z+1/2", "-x+1/2,y+1/2,-z+1/2",
                  "x+1/2,-y+1/2,-z+1/2", "y,x,-z", "-y,-x,-z", "-x,-y,-z", "x,y,-z", "y+1/2,-x+1/2,-z+1/2",
                  "-y+1/2,x+1/2,-z+1/2", "x+1/2,-y+1/2,z+1/2", "-x+1/2,y+1/2,z+1/2", "-y,-x,z", "y,x,z"},
                 {"Ti1 Ti 0 0 0", "O1 O 0.3053 0.3053 0"});
}

}  // namespace scenetest
