// The input files of bench/onscreen.sh, written into the folder given as the
// only argument: the cubic structures of the load benchmarks, kept.
//   pm3m_10k.cif  208 sites in general positions of Pm-3m (9,984 atoms)
//   p1_100k.cif   100,000 sites of P1 inside the cell, away from its faces
//   p1_1m.cif     1,000,000 such sites
#include "CubicFiles.h"

#include <filesystem>
#include <iostream>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: " << argv[0] << " <folder>\n";
    return 2;
  }
  const std::filesystem::path folder = argv[1];
  std::filesystem::create_directories(folder);
  const struct {
    const char* name;
    int sites;
    bool pm3m;
  } files[] = {{"pm3m_10k", 208, true}, {"p1_100k", 100000, false}, {"p1_1m", 1000000, false}};
  for (const auto& f : files) {
    const auto made = bench::MakeFile(f.name, f.sites, f.pm3m ? bench::Pm3mOperations() : std::vector<std::string>{"x,y,z"},
                                      f.pm3m);
    std::filesystem::copy_file(made, folder / made.filename(), std::filesystem::copy_options::overwrite_existing);
    std::cout << (folder / made.filename()).string() << "\n";
  }
  return 0;
}
