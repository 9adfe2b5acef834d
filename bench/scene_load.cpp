// From a CIF file to finished render data, end to end: import, symmetry
// expansion, range filling for the range 0..1, sphere sizing and placement,
// cell grid and box faces, each step on its worker thread behind its
// (unshown) progress sheet, as a load runs them.  Two generated cubic
// structures of about 100,000 atoms in the cell:
//   P1      100,000 atom sites listed in the file;
//   Pm-3m   2,084 atom sites in general positions, 48 images each
//           (100,032 atoms in the cell).
// No atom lies near a cell face, so the range 0..1 holds each atom once.
#include "CubicStructure.h"
#include "crystal/mAtom.h"
#include "scene/ModelOpenGL.h"

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

// A cubic CIF file with `sites` atom sites under `operations`: in general
// positions of m-3m with `general`, otherwise anywhere inside the cell away
// from its faces.
std::filesystem::path MakeFile(const std::string& name, int sites, const std::vector<std::string>& operations,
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
    const auto p = general ? bench::GeneralPosition(random) : std::array<double, 3>{u(random), u(random), u(random)};
    const char* element = kElements[k % 6];
    std::snprintf(line, sizeof line, "%s%d %s %.6f %.6f %.6f\n", element, k + 1, element, p[0], p[1], p[2]);
    text += line;
  }
  std::ofstream(file, std::ios::binary) << text;
  return file;
}

void Load(benchmark::State& state, const std::filesystem::path& file, std::int64_t expected) {
  mAtom::InitAtom();
  std::int64_t spheres = 0;
  for (auto _ : state) {
    auto scene = std::make_unique<ModelOpenGL>();
    if (!scene->InitializeWithCIF(nullptr, file, true)) state.SkipWithError("load failed");
    spheres = scene->HQAtoms->GetSize();
    state.PauseTiming();
    scene.reset();  // freeing is not part of the load
    state.ResumeTiming();
  }
  if (spheres != expected) state.SkipWithError("unexpected sphere count");
  state.SetItemsProcessed(state.iterations() * spheres);
  state.counters["spheres"] = static_cast<double>(spheres);
}

void BM_SceneLoadP1(benchmark::State& state) {
  static const auto file = MakeFile("p1_100k", 100000, {"x, y, z"}, false);
  Load(state, file, 100000);
}

void BM_SceneLoadPm3m(benchmark::State& state) {
  static const auto file = MakeFile("pm3m_100k", 2084, bench::Pm3mOperations(), true);
  Load(state, file, 2084 * 48);
}

}  // namespace

BENCHMARK(BM_SceneLoadP1)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SceneLoadPm3m)->UseRealTime()->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
