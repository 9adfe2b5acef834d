#pragma once
// Generated cubic CIF files for the load benchmarks, in a temporary folder
// removed when the program ends.
#include "CubicStructure.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace bench {

// A cubic CIF file with `sites` atom sites under `operations`: in general
// positions of m-3m with `general`, otherwise anywhere inside the cell away
// from its faces.
inline std::filesystem::path MakeFile(const std::string& name, int sites, const std::vector<std::string>& operations,
                               bool general) {
  // The folder of the generated files, removed when the program ends.
  static const struct Folder {
    std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("lumivane-bench-" + std::to_string(::getpid()));
    Folder() { std::filesystem::create_directories(path); }
    ~Folder() {
      std::error_code ec;
      std::filesystem::remove_all(path, ec);
    }
  } folder;
  const auto file = folder.path / (name + ".cif");
  std::string text = "data_" + name +
                     "\n_cell_length_a 40.0\n_cell_length_b 40.0\n_cell_length_c 40.0\n"
                     "_cell_angle_alpha 90\n_cell_angle_beta 90\n_cell_angle_gamma 90\n"
                     "loop_\n_symmetry_equiv_pos_as_xyz\n";
  for (const std::string& op : operations) text += "'" + op + "'\n";
  text += "loop_\n_atom_site_label\n_atom_site_type_symbol\n_atom_site_fract_x\n"
                     "_atom_site_fract_y\n_atom_site_fract_z\n";
  static const char* const kElements[] = {"O", "Si", "Fe", "Al", "Ca", "Na"};
  std::mt19937_64 random(20240611);
  std::uniform_real_distribution<double> u(0.002, 0.998);
  char line[128];
  for (int k = 0; k < sites; ++k) {
    const auto p = general ? GeneralPosition(random) : std::array<double, 3>{u(random), u(random), u(random)};
    const char* element = kElements[k % 6];
    std::snprintf(line, sizeof line, "%s%d %s %.6f %.6f %.6f\n", element, k + 1, element, p[0], p[1], p[2]);
    text += line;
  }
  std::ofstream(file, std::ios::binary) << text;
  return file;
}

}  // namespace bench
