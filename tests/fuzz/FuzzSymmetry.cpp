// The symmetry-operation parser.  The input is the operation text of a
// worksheet (Model::InitSymmetry): it is parsed in each of the six crystal
// settings, and then a few fixed atoms (a general position, special
// positions, one atom that names no element) are expanded by it, centre of
// symmetry included, on the expansion's worker thread as a loaded scene
// expands a crystal.  A text the parser
// refuses (a RuntimeException with its message) is an expected outcome; every
// operation it gives must hold finite numbers.
#include "FuzzSupport.h"

#include "crystal/Model.h"
#include "platform/RuntimeException.h"
#include "worksheet/WorkSheet1.h"

#include <cmath>
#include <memory>
#include <string>

namespace {

void CheckParsed(const SymArray& sym, int setting) {
  if (sym.Empty()) fuzz::Fail("setting " + std::to_string(setting) + " gave no operation");
  for (std::size_t g = 0; g < sym.Count(); ++g)
    for (int f = 0; f < 3; ++f)
      for (int k = 0; k < 4; ++k)
        if (!std::isfinite(sym(k, f, g)))
          fuzz::Fail("operation " + std::to_string(g + 1) + " in setting " + std::to_string(setting) +
                     " holds a value that is not a finite number");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Model model;
  model.WorkSheet1 = std::make_shared<WorkSheet1>();
  model.WorkSheet1->Symmetry = fuzz::Bytes(data, size);
  model.WorkSheet1->IsCenterOfSymmetry = true;

  for (int setting = 6; setting >= 1; --setting) {
    try {
      model.InitSymmetry(setting, model.WorkSheet1->Symmetry);
    } catch (const RuntimeException&) {
      return 0;
    }
    CheckParsed(model.Sym, setting);
  }

  // Name, occupancy, thermal parameter, atomic number, x, y, z.
  model.Atoms = {{"Si1", 1, 0, 14, 0.1234, 0.5678, 0.9012},
                 {"O1", 1, 0, 8, 0, 0, 0},
                 {"Na1", 1, 0, 11, 0.5, 0.5, 0.5},
                 {"Zn1", 1, 0, 30, 0.33333, 0.66667, 0.25},
                 {"Q1", 1, 0, -1, 1.5, -2, 3}};
  if (model.CreateAtomsFromSymmetryByThread(nullptr, model.Atoms, true)) fuzz::Fail("the expansion was cancelled");
  fuzz::CheckFinite(model.Atoms, "atom");
  return 0;
}
