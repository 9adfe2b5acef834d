// The example the run script opens: rock salt, Fm-3m, a = 5.6402, whose 192
// symmetry operations make the four Na and four Cl atoms of the cell.
#include "crystal/Model.h"
#include "crystal/mAtom.h"
#include "import/CIFImporter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <set>

namespace {

class Reader : public CIFImporter {
public:
  Reader() { Mode = 2; }
  std::vector<Atom> atoms;
  std::shared_ptr<WorkSheet1> ws;

protected:
  void NewAtom(Atom&& a, double) override { atoms.push_back(std::move(a)); }
  void NewWorkSheet1(std::shared_ptr<WorkSheet1> w) override { ws = std::move(w); }
};

const std::filesystem::path kExample = std::filesystem::path(LUMIVANE_TEST_DATA) / ".." / ".." / "examples" / "NaCl.cif";

} // namespace

TEST(ExampleFile, RockSaltExpandsToFourSodiumAndFourChlorine) {
  ASSERT_TRUE(std::filesystem::is_regular_file(kExample)) << kExample;
  mAtom::InitAtom();
  Reader reader;
  reader.Import(kExample);
  ASSERT_NE(reader.ws, nullptr);
  for (int i = 0; i < 3; ++i) {
    EXPECT_DOUBLE_EQ(reader.ws->Cell[i], 5.6402);
    EXPECT_DOUBLE_EQ(reader.ws->Cell[i + 3], 90.0);
  }
  ASSERT_EQ(reader.atoms.size(), 2u);

  Model model;
  model.InitSymmetry(1, reader.ws->Symmetry);
  std::vector<Atom> atoms = reader.atoms;
  model.CreateAtomsFromSymmetry(atoms, false);
  ASSERT_EQ(atoms.size(), 8u);

  using Position = std::array<int, 3>;  // in halves of the cell edge
  std::set<Position> na, cl;
  for (const Atom& a : atoms) {
    const Position p{static_cast<int>(std::lround(a.X * 2)), static_cast<int>(std::lround(a.Y * 2)),
                     static_cast<int>(std::lround(a.Z * 2))};
    EXPECT_NEAR(a.X * 2, p[0], 1e-6);
    if (a.Type == 11) {
      na.insert(p);
    } else if (a.Type == 17) {
      cl.insert(p);
    } else {
      ADD_FAILURE() << "atom of type " << a.Type;
    }
  }
  EXPECT_EQ(na, (std::set<Position>{{0, 0, 0}, {0, 1, 1}, {1, 0, 1}, {1, 1, 0}}));
  EXPECT_EQ(cl, (std::set<Position>{{1, 1, 1}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}}));
}

TEST(ExampleFile, ListsAll192OperationsOnce) {
  mAtom::InitAtom();
  Reader reader;
  reader.Import(kExample);
  ASSERT_NE(reader.ws, nullptr);
  Model model;
  model.InitSymmetry(1, reader.ws->Symmetry);
  ASSERT_EQ(model.Sym.Count(), 192u);
  // Every operation distinct: the 48 point operations of m-3m, each with the
  // four centring translations of the face-centred cell.
  std::set<std::array<float, 12>> operations;
  for (std::size_t g = 0; g < model.Sym.Count(); ++g) {
    std::array<float, 12> op{};
    for (int f = 0; f < 3; ++f)
      for (int k = 0; k < 4; ++k) op[static_cast<std::size_t>(f * 4 + k)] = model.Sym(k, f, g);
    operations.insert(op);
  }
  EXPECT_EQ(operations.size(), 192u);
}
