// The expansion of an asymmetric unit into the unit cell, directly and on a
// worker thread behind the progress sheet.
#include "crystal/Model.h"
#include "crystal/SymmetryExpansion.h"
#include "crystal/mAtom.h"
#include "platform/Clock.h"
#include "platform/ProgressWindow.h"
#include "platform/RuntimeException.h"
#include "util/Formatting.h"

#include "FakeClock.h"
#include "SpaceGroupOperations.h"
#include "TestAtoms.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <fstream>
#include <limits>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

namespace {

using testsupport::At;

std::vector<Atom> Expanded(std::string_view ops, std::vector<Atom> atoms, bool centro = false) {
  Model m;
  m.InitSymmetry(1, ops);
  m.CreateAtomsFromSymmetry(atoms, centro);
  return atoms;
}

std::size_t CountNamed(const std::vector<Atom>& atoms, const std::string& name) {
  return static_cast<std::size_t>(
      std::count_if(atoms.begin(), atoms.end(), [&](const Atom& a) { return a.Name == name; }));
}

// Positions rounded to 1e-6, to compare sets of positions.
std::set<std::array<long, 3>> Positions(const std::vector<Atom>& atoms, const std::string& name) {
  std::set<std::array<long, 3>> out;
  for (const Atom& a : atoms)
    if (a.Name == name) out.insert({std::lround(a.X * 1e6), std::lround(a.Y * 1e6), std::lround(a.Z * 1e6)});
  return out;
}

void ExpectInsideCell(const std::vector<Atom>& atoms) {
  for (const Atom& a : atoms) {
    if (a.Type < 0) continue;
    for (double v : {a.X, a.Y, a.Z}) {
      EXPECT_GE(v, 0.0) << a.Name;
      EXPECT_LT(v, 1.0) << a.Name;
    }
  }
}

std::string Replace(std::string s, const std::string& from, const std::string& to) {
  for (std::size_t p = s.find(from); p != std::string::npos; p = s.find(from, p + to.size()))
    s.replace(p, from.size(), to);
  return s;
}

// ---------------------------------------------------------------- basics

TEST(SymmetryExpansion, EmptyArrayStaysEmpty) {
  std::vector<Atom> atoms = Expanded("x,y,z;-x,-y,-z", {});
  EXPECT_TRUE(atoms.empty());
}

TEST(SymmetryExpansion, SingleOperationMovesAtomsIntoTheCell) {
  const auto atoms = Expanded("x,y,z", {At("A", 6, 1.5, -0.25, 0.5), At("B", 8, 0.25, 2.0, -3.0)});
  ASSERT_EQ(atoms.size(), 2u);
  EXPECT_EQ(atoms[0].X, 0.5);
  EXPECT_EQ(atoms[0].Y, 0.75);
  EXPECT_EQ(atoms[0].Z, 0.5);
  EXPECT_EQ(atoms[1].Y, 0.0);
  EXPECT_EQ(atoms[1].Z, 0.0);
}

TEST(SymmetryExpansion, CentrosymmetricImages) {
  const auto atoms = Expanded("x,y,z", {At("A", 6, 0.25, 0.125, 0.625), At("B", 6, 0, 0.5, 0)}, true);
  ASSERT_EQ(atoms.size(), 3u);  // B's inversion wraps onto itself
  EXPECT_EQ(atoms[0].X, 0.25);
  EXPECT_EQ(atoms[2].Name, "A");
  EXPECT_EQ(atoms[2].X, 0.75);
  EXPECT_EQ(atoms[2].Y, 0.875);
  EXPECT_EQ(atoms[2].Z, 0.375);
}

TEST(SymmetryExpansion, ImagesFollowAllSourceAtomsInOrder) {
  // P2/m written as its two operations plus the inversion flag.
  const auto atoms = Expanded("x,y,z;-x,y,-z", {At("A", 6, 0.1, 0.2, 0.3), At("B", 8, 0.4, 0.0, 0.2)}, true);
  // A: inversion, 2-fold, its inversion (all distinct). B on the mirror:
  // inversion (0.6, 0, 0.8), 2-fold (0.6, 0, 0.8) duplicate, its inversion
  // (0.4, 0, 0.2) = B itself.
  ASSERT_EQ(atoms.size(), 6u);
  const char* names[] = {"A", "B", "A", "A", "A", "B"};
  for (std::size_t k = 0; k < 6; ++k) EXPECT_EQ(atoms[k].Name, names[k]) << k;
  EXPECT_FLOAT_EQ(static_cast<float>(atoms[2].X), 0.9f);  // inversion of A
  EXPECT_FLOAT_EQ(static_cast<float>(atoms[3].X), 0.9f);  // 2-fold: (-x, y, -z)
  EXPECT_FLOAT_EQ(static_cast<float>(atoms[3].Y), 0.2f);
  EXPECT_FLOAT_EQ(static_cast<float>(atoms[4].Y), 0.8f);  // inversion of the 2-fold image
  // Images are copies: Occupancy and Thermal are not carried over.
  EXPECT_EQ(atoms[2].Occupancy, 0.0);
}

TEST(SymmetryExpansion, ImagesHaveSinglePrecisionCoordinates) {
  const auto atoms = Expanded("x,y,z;-x,-y,-z", {At("A", 6, 0.1, 0.2, 0.3)});
  for (const Atom& a : atoms)
    for (double v : {a.X, a.Y, a.Z}) EXPECT_EQ(v, static_cast<double>(static_cast<float>(v)));
  EXPECT_EQ(atoms[1].X, static_cast<double>(mSubRoutines::ONE(static_cast<float>(-0.1))));
}

TEST(SymmetryExpansion, SpecialPositionsAndEquivalentSources) {
  // 4-fold axis along z through the origin: an atom on it has no images.
  const char* p4 = "x,y,z;-y,x,z;-x,-y,z;y,-x,z";
  EXPECT_EQ(Expanded(p4, {At("A", 6, 0, 0, 0.3)}).size(), 1u);
  EXPECT_EQ(Expanded(p4, {At("A", 6, 0.5, 0, 0.3)}).size(), 2u);
  // Two symmetry-equivalent source atoms both add all their images.
  EXPECT_EQ(Expanded(p4, {At("A", 6, 0.1, 0.2, 0.3), At("B", 6, 0.8, 0.1, 0.3)}).size(), 8u);
}

TEST(SymmetryExpansion, AtomsNamingNoElementAreLeftAlone) {
  const auto atoms = Expanded("x,y,z;-x,-y,-z", {At("Q1", -1, 1.5, -0.2, 0.3), At("O1", 8, 0.1, 0.2, 0.3)});
  ASSERT_EQ(atoms.size(), 3u);
  EXPECT_EQ(atoms[0].X, 1.5);
  EXPECT_EQ(atoms[0].Y, -0.2);
  EXPECT_EQ(CountNamed(atoms, "Q1"), 1u);
}

TEST(SymmetryExpansion, MissingOperationsAreAnError) {
  Model m;
  std::vector<Atom> atoms{At("A", 6, 0.1, 0.2, 0.3)};
  EXPECT_THROW(m.CreateAtomsFromSymmetry(atoms, false), OutOfBoundsException);
}

// ------------------------------------------------ wraps and duplicates

TEST(SymmetryExpansion, TranslationsInAnySpellingShiftAlike) {
  const auto fraction = Expanded("x,y,z;x+1/2,y,z", {At("A", 6, 0.1, 0.2, 0.3)});
  ASSERT_EQ(fraction.size(), 2u);
  EXPECT_FLOAT_EQ(static_cast<float>(fraction[1].X), 0.6f);
  for (const char* ops : {"x,y,z;x+0.5,y,z", "x,y,z;1/2+x,y,z", "x, y, z; x + 0.5 , y, z", "x,y,z;0.5+x,y,z"}) {
    const auto atoms = Expanded(ops, {At("A", 6, 0.1, 0.2, 0.3)});
    ASSERT_EQ(atoms.size(), 2u) << ops;
    EXPECT_EQ(atoms[1].X, fraction[1].X) << ops;
  }
  // A whole-cell translation maps an atom onto itself.
  EXPECT_EQ(Expanded("x,y,z;x+1,y-1,z+2", {At("A", 6, 0.1, 0.2, 0.3)}).size(), 1u);
}

TEST(SymmetryExpansion, ValuesWrappingToOneAreStoredAsZero) {
  // 0.7f - 0.7 ends a little below 0, which the fractional part makes 1.0;
  // the image is stored at 0.0 and the image exactly at 0.0 is then the same
  // atom.
  ASSERT_EQ(mSubRoutines::ONE(static_cast<float>(static_cast<double>(0.7f) - 0.7)), 1.0f);
  const auto atoms = Expanded("x,y,z;-x+7/10,y,z;-x-3/10,y,z", {At("A", 6, 0.7, 0.5, 0.5)});
  ASSERT_EQ(atoms.size(), 2u);
  EXPECT_EQ(atoms[1].X, 0.0);

  const auto small = Expanded("x,y,z", {At("A", 6, -1e-9, 0.5, 0.5)});
  EXPECT_EQ(small[0].X, 0.0);
}

TEST(SymmetryExpansion, AtomsOnCellFacesAndEdgesAreNotDoubled) {
  // The duplicate test takes the shortest difference across the cell.
  std::vector<Atom> atoms{At("A", 6, 0.9999999, 0.5, 0.0)};
  mAtom::AddAtom(atoms, 0, At("A", 6, 0.0000001, 0.5, 0.9999995), 0);
  EXPECT_EQ(atoms.size(), 1u);
  mAtom::AddAtom(atoms, 0, At("A", 6, 0.5, 0.5, 0.0), 0);
  ASSERT_EQ(atoms.size(), 2u);
  mAtom::AddAtom(atoms, 0, At("A", 6, 0.5000001, 0.4999999, 0.9999999), 0);
  EXPECT_EQ(atoms.size(), 2u);
  // Only the source atom and the images behind index w count.
  mAtom::AddAtom(atoms, 0, At("A", 6, 0.5, 0.5, 0.0), 1);
  EXPECT_EQ(atoms.size(), 3u);
  EXPECT_EQ(atoms[2].Occupancy, 0.0);
}

TEST(SymmetryExpansion, CoordinatesNearACellFaceGoOnTheFace) {
  struct Case {
    float in, out;
  };
  const Case cases[] = {
      {3.6e-7f, 0.0f},  {-3.6e-7f, 0.0f}, {0.0009f, 0.0f},    {0.9991f, 0.0f},    {1.0f, 0.0f},
      {2.0004f, 0.0f},  {-0.0004f, 0.0f}, {0.0011f, 0.0011f}, {0.9989f, 0.9989f}, {1.25f, 0.25f},
      {-0.25f, 0.75f},  {0.5f, 0.5f},
  };
  for (const Case& c : cases) {
    const float wrapped = symexpansion::WrapIntoCell(c.in);
    if (c.out == 0.0f)
      EXPECT_EQ(wrapped, 0.0f) << c.in;  // exactly on the face
    else
      EXPECT_NEAR(wrapped, c.out, 1e-6) << c.in;
  }
  EXPECT_TRUE(std::isnan(symexpansion::WrapIntoCell(std::numeric_limits<float>::infinity())));

  // An atom 0.0004 inside a face is moved onto it, and its image across the
  // face is the same atom.
  const auto atoms = Expanded("x,y,z;-x,y,z", {At("A", 6, 0.9996, 0.5, 3.6e-7)});
  ASSERT_EQ(atoms.size(), 1u);
  EXPECT_EQ(atoms[0].X, 0.0);
  EXPECT_EQ(atoms[0].Z, 0.0);
}

TEST(SymmetryExpansion, ACoordinateAThousandthFromEitherFaceStaysWhereItIs) {
  // As floats, 0.999 lies a little nearer to its face than 0.001 to its
  // own; in double precision both are the tolerance away, and stay.
  for (double v : {0.001, 0.999, -0.001, 1.001, 2.999})
    EXPECT_NE(symexpansion::WrapIntoCell(v), 0.0f) << v;
  EXPECT_EQ(symexpansion::WrapIntoCell(0.0009999), 0.0f);
  EXPECT_EQ(symexpansion::WrapIntoCell(0.9990001), 0.0f);

  // Under -1 an atom 0.001 from one face has its image 0.001 from the
  // other, however the operation or the inversion reaches it: two atoms,
  // neither on a face, whichever face the file's atom is near.
  for (const double x : {0.001, 0.999})
    for (const auto& [ops, centro] : {std::pair{"x,y,z;-x,-y,-z", false}, std::pair{"x,y,z;-x+1,-y,-z", false},
                                      std::pair{"x,y,z", true}, std::pair{"x,y,z;x,-y,z", true}}) {
      const auto atoms = Expanded(ops, {At("A", 6, x, 0.25, 0.3)}, centro);
      std::multiset<long> xs;
      for (const Atom& a : atoms) xs.insert(std::lround(a.X * 1e6));
      EXPECT_EQ(xs.count(1000), xs.count(999000)) << x << " " << ops << " " << centro;
      EXPECT_EQ(xs.count(0), 0u) << x << " " << ops << " " << centro;
      EXPECT_EQ(atoms.size(), xs.size());
      EXPECT_GE(atoms.size(), 2u);
    }
  // The same when the sum that reaches the face is rounded: 0.501 + 1/2 is a
  // hair below 1.001 in double precision.
  const auto shifted = Expanded("x,y,z;x+1/2,y,z", {At("A", 6, 0.501, 0.25, 0.3), At("B", 6, 0.499, 0.25, 0.3)});
  ASSERT_EQ(shifted.size(), 4u);
  EXPECT_NEAR(shifted[2].X, 0.001, 1e-7);
  EXPECT_NEAR(shifted[3].X, 0.999, 1e-7);
}

TEST(SymmetryExpansion, ImagesCloserThanAThousandthAlongEveryAxisAreOne) {
  // Images 0.0009 apart along one axis are one atom, 0.0011 apart two; an
  // image close along two axes but not the third is another atom.
  EXPECT_EQ(Expanded("x,y,z;x+0.0009,y,z", {At("A", 6, 0.2, 0.3, 0.4)}).size(), 1u);
  EXPECT_EQ(Expanded("x,y,z;x+0.0011,y,z", {At("A", 6, 0.2, 0.3, 0.4)}).size(), 2u);
  EXPECT_EQ(Expanded("x,y,z;x+0.0005,y+0.0005,z+0.002", {At("A", 6, 0.2, 0.3, 0.4)}).size(), 2u);
  // Across a face (minimum image).
  EXPECT_EQ(Expanded("x,y,z;x+0.9995,y,z", {At("A", 6, 0.2, 0.3, 0.4)}).size(), 1u);
}

// ------------------------------------------- structures of known content

TEST(SymmetryExpansion, ThirdsWrittenWithFourOrFiveDecimalsGiveOneAtomPerSite) {
  struct Structure {
    const char* name;
    const char* ops;
    std::size_t count;
    // Positions with t standing for 1/3 and u for 2/3.
    std::vector<Atom> (*atoms)(double t, double u);
  };
  const Structure structures[] = {
      {"zinc", kP63mmc, 2, [](double t, double u) { return std::vector<Atom>{At("Zn1", 30, t, u, 0.25)}; }},
      {"graphite", kP63mmc, 4,
       [](double t, double u) { return std::vector<Atom>{At("C1", 6, 0, 0, 0.25), At("C2", 6, t, u, 0.25)}; }},
      {"wurtzite", kP63mc, 4,
       [](double t, double u) { return std::vector<Atom>{At("Zn1", 30, t, u, 0), At("S1", 16, t, u, 0.375)}; }},
  };
  const std::pair<double, double> thirds[] = {{1.0 / 3, 2.0 / 3}, {0.3333, 0.6667}, {0.33333, 0.66667}};
  for (const Structure& s : structures)
    for (const auto& [t, u] : thirds) {
      const auto atoms = Expanded(s.ops, s.atoms(t, u));
      EXPECT_EQ(atoms.size(), s.count) << s.name << " with 1/3 as " << t;
      ExpectInsideCell(atoms);
    }
  // Zinc's two atoms are at (1/3, 2/3, 1/4) and (2/3, 1/3, 3/4).
  const auto zinc = Expanded(kP63mmc, {At("Zn1", 30, 0.3333, 0.6667, 0.25)});
  ASSERT_EQ(zinc.size(), 2u);
  EXPECT_NEAR(zinc[1].X, 2.0 / 3, 1e-3);
  EXPECT_NEAR(zinc[1].Y, 1.0 / 3, 1e-3);
  EXPECT_NEAR(zinc[1].Z, 0.75, 1e-6);
}

TEST(SymmetryExpansion, RockSaltHasEightAtomsInTheCell) {
  const auto atoms = Expanded(kFm3m, {At("Na1", 11, 0, 0, 0), At("Cl1", 17, 0.5, 0.5, 0.5)});
  EXPECT_EQ(atoms.size(), 8u);
  EXPECT_EQ(CountNamed(atoms, "Na1"), 4u);
  EXPECT_EQ(CountNamed(atoms, "Cl1"), 4u);
  const std::set<std::array<long, 3>> na = {{0, 0, 0}, {0, 500000, 500000}, {500000, 0, 500000}, {500000, 500000, 0}};
  const std::set<std::array<long, 3>> cl = {
      {500000, 500000, 500000}, {500000, 0, 0}, {0, 500000, 0}, {0, 0, 500000}};
  EXPECT_EQ(Positions(atoms, "Na1"), na);
  EXPECT_EQ(Positions(atoms, "Cl1"), cl);
  ExpectInsideCell(atoms);

  // The same operations with decimal translations give the same atoms.
  const auto decimal = Expanded(Replace(kFm3m, "1/2", "0.5"), {At("Na1", 11, 0, 0, 0), At("Cl1", 17, 0.5, 0.5, 0.5)});
  EXPECT_EQ(decimal.size(), 8u);
  EXPECT_EQ(Positions(decimal, "Cl1"), cl);
}

TEST(SymmetryExpansion, RutileHasSixAtomsInTheCell) {
  // P4_2/mnm as a CIF file lists it.
  const std::string ops =
      "x, y, z; -x, -y, z; 1/2-y, 1/2+x, 1/2+z; 1/2+y, 1/2-x, 1/2+z; 1/2-x, 1/2+y, 1/2-z;"
      "1/2+x, 1/2-y, 1/2-z; y, x, -z; -y, -x, -z; -x, -y, -z; x, y, -z; 1/2+y, 1/2-x, 1/2-z;"
      "1/2-y, 1/2+x, 1/2-z; 1/2+x, 1/2-y, 1/2+z; 1/2-x, 1/2+y, 1/2+z; -y, -x, z; y, x, z";
  const std::vector<Atom> source{At("Ti1", 22, 0, 0, 0), At("O1", 8, 0.3053, 0.3053, 0)};
  const auto atoms = Expanded(ops, source);
  EXPECT_EQ(atoms.size(), 6u);
  EXPECT_EQ(CountNamed(atoms, "Ti1"), 2u);
  EXPECT_EQ(CountNamed(atoms, "O1"), 4u);
  EXPECT_EQ(Positions(atoms, "Ti1"), (std::set<std::array<long, 3>>{{0, 0, 0}, {500000, 500000, 500000}}));
  ExpectInsideCell(atoms);

  // The eight operations without the inversion, with the inversion flag.
  const std::string half = ops.substr(0, ops.find("-x, -y, -z;"));
  EXPECT_EQ(Expanded(half, source, true).size(), 6u);
  // Decimal spelling.
  EXPECT_EQ(Positions(Expanded(Replace(ops, "1/2", "0.5"), source), "O1"), Positions(atoms, "O1"));
}

TEST(SymmetryExpansion, SphaleriteHasEightAtomsInTheCell) {
  const auto atoms = Expanded(kF43m, {At("Zn1", 30, 0, 0, 0), At("S1", 16, 0.25, 0.25, 0.25)});
  EXPECT_EQ(atoms.size(), 8u);
  EXPECT_EQ(CountNamed(atoms, "Zn1"), 4u);
  EXPECT_EQ(CountNamed(atoms, "S1"), 4u);
  ExpectInsideCell(atoms);
}

TEST(SymmetryExpansion, DiamondSiliconHasEightAtomsInTheCell) {
  const auto atoms = Expanded(kFd3m, {At("Si1", 14, 0.125, 0.125, 0.125)});
  EXPECT_EQ(atoms.size(), 8u);
  ExpectInsideCell(atoms);
  // An atom in a general position has all 192 images.
  EXPECT_EQ(Expanded(kFd3m, {At("X1", 6, 0.01, 0.02, 0.03)}).size(), 192u);
  EXPECT_EQ(Expanded(kFm3m, {At("X1", 6, 0.01, 0.02, 0.03)}).size(), 192u);
}

// The operations of a CIF file, joined with ";".
std::string CifOperations(const std::string& path) {
  std::ifstream in(path);
  std::string line, ops;
  bool inLoop = false;
  while (std::getline(in, line)) {
    if (line.rfind("_space_group_symop_operation_xyz", 0) == 0) {
      inLoop = true;
      continue;
    }
    if (!inLoop) continue;
    if (line.empty() || line[0] != '\'') break;
    if (!ops.empty()) ops += ';';
    ops += line.substr(1, line.rfind('\'') - 1);
  }
  return ops;
}

TEST(SymmetryExpansion, SiteMultiplicitiesOfAPerovskiteFromItsCifFile) {
  const std::string ops = CifOperations(LUMIVANE_TEST_DATA "/CCDC_1446529_Pm-3m.cif");
  Model m;
  m.InitSymmetry(1, ops);
  ASSERT_EQ(m.Sym.Count(), 48u);
  // Labels, positions and site-symmetry orders as the file lists them: each
  // site has 48 / order atoms in the cell.
  std::vector<Atom> atoms{At("Pb01", 82, 0.5, 0.5, 0.5), At("Br02", 35, 0.0, 0.5, 0.5),
                          At("C1", 6, 0.0, -0.120, 0.0), At("C2", 6, 0.085, 0.0, -0.085),
                          At("C3", 6, 0.069, 0.069, 0.069)};
  m.CreateAtomsFromSymmetry(atoms, false);
  EXPECT_EQ(CountNamed(atoms, "Pb01"), 48u / 48u);
  EXPECT_EQ(CountNamed(atoms, "Br02"), 48u / 16u);
  EXPECT_EQ(CountNamed(atoms, "C1"), 48u / 8u);
  EXPECT_EQ(CountNamed(atoms, "C2"), 48u / 4u);
  EXPECT_EQ(CountNamed(atoms, "C3"), 48u / 6u);
  ExpectInsideCell(atoms);
}

// --------------------------------------------------------- worker thread

TEST(SymmetryExpansionByThread, GivesTheSameAtomsAsTheDirectForm) {
  Model m;
  m.InitSymmetry(1, kFm3m);
  std::vector<Atom> direct{At("Na1", 11, 0, 0, 0), At("Cl1", 17, 0.5, 0.5, 0.5), At("X", 6, 0.1, 0.2, 0.3)};
  std::vector<Atom> threaded = direct;
  m.CreateAtomsFromSymmetry(direct, true);
  EXPECT_FALSE(m.CreateAtomsFromSymmetryByThread(nullptr, threaded, true));
  ASSERT_EQ(threaded.size(), direct.size());
  for (std::size_t k = 0; k < direct.size(); ++k) {
    EXPECT_EQ(threaded[k].Name, direct[k].Name);
    EXPECT_EQ(std::tie(threaded[k].X, threaded[k].Y, threaded[k].Z), std::tie(direct[k].X, direct[k].Y, direct[k].Z));
  }
}

TEST(SymmetryExpansionByThread, EmptyArrayFinishesAtOnceWithoutAReport) {
  Model m;
  m.InitSymmetry(1, "x,y,z");
  ProgressWindow::ProgressWindow sheet;
  std::vector<Atom> atoms;
  CreateAtomsFromSymmetryThread worker;
  worker.Model = &m;
  worker.atoms = &atoms;
  worker.ProgressWindow = &sheet;
  worker.Event_Run();
  EXPECT_TRUE(worker.Finished);
  EXPECT_TRUE(sheet.IsFinished());
  EXPECT_EQ(sheet.Text(), "");
  EXPECT_EQ(sheet.Progress(), 0);
  EXPECT_FALSE(m.CreateAtomsFromSymmetryByThread(nullptr, atoms, false));
}

// Runs the worker over `count` atoms on a sheet of its own.
struct WorkerRun {
  Model model;
  std::vector<Atom> atoms;
  ProgressWindow::ProgressWindow sheet;
  CreateAtomsFromSymmetryThread worker;

  explicit WorkerRun(std::size_t count, const char* ops = "x,y,z;-x,-y,-z") {
    model.InitSymmetry(1, ops);
    for (std::size_t k = 0; k < count; ++k) atoms.push_back(At("A", 6, 0.1 + 1e-4 * double(k % 5000), 0.2, 0.3));
    worker.Model = &model;
    worker.atoms = &atoms;
    worker.ProgressWindow = &sheet;
  }
};

TEST(SymmetryExpansionByThread, ReportsAtMostOncePerFifthOfASecond) {
  FakeClock clock;  // never moves: only the report after source atom 0 is due
  WorkerRun run(2500);
  run.worker.Event_Run();
  EXPECT_TRUE(run.worker.Finished);
  EXPECT_EQ(run.sheet.Progress(), 0);
  EXPECT_EQ(run.sheet.Text(), mSubRoutines::FormatTicks(0.0f, 0.0f));
  EXPECT_EQ(run.worker.pStartTicks, clock.Now());
  EXPECT_EQ(run.worker.pTicks, clock.Now() + 200000.0);
  EXPECT_EQ(run.atoms.size(), 5000u);
}

// Runs the worker with a clock that moves by a second at every reading, and
// returns the percentages the sheet showed, in the order shown.
std::vector<int> ReportsWithAMovingClock(WorkerRun& run) {
  double now = 5.0e9;
  std::vector<int> shown;
  platform::SetClockSource([&] {
    if (shown.empty() || shown.back() != run.sheet.Progress()) shown.push_back(run.sheet.Progress());
    return now += 1.0e6;
  });
  run.worker.Event_Run();
  platform::SetClockSource({});
  if (shown.back() != run.sheet.Progress()) shown.push_back(run.sheet.Progress());
  return shown;
}

TEST(SymmetryExpansionByThread, ReportsOnlyAtEveryThousandthAtom) {
  // Every thousandth source atom of 0..2499 reports, and no other: 0, 1000
  // and 2000 give 0 %, 40 % and 80 % (truncated).
  WorkerRun run(2500);
  EXPECT_EQ(ReportsWithAMovingClock(run), (std::vector<int>{0, 40, 80}));
  EXPECT_TRUE(run.worker.Finished);
  EXPECT_NE(run.sheet.Text().find("Remaining time : "), std::string::npos);
}

TEST(SymmetryExpansionByThread, SharedWorkReportsAndCancelsAtTheSameSourceAtoms) {
  // 20,000 source atoms: enough work for helper threads.  Reports come after
  // every thousandth source atom all the same.
  WorkerRun full(20000);
  std::vector<int> every5;
  for (int p = 0; p < 100; p += 5) every5.push_back(p);
  EXPECT_EQ(ReportsWithAMovingClock(full), every5);
  EXPECT_TRUE(full.worker.Finished);
  EXPECT_EQ(full.atoms.size(), 40000u);

  // Cancel pressed during the report after source atom 1000: the worker
  // stops there, source atoms 0 to 1000 moved and followed by their images,
  // the others as they were.
  WorkerRun run(20000);
  run.atoms[1000].X = 1.2;
  run.atoms[1001].X = 1.25;
  double now = 5.0e9;
  platform::SetClockSource([&] {
    if (run.sheet.Progress() > 0) run.sheet.Cancel();
    return now += 1.0e6;
  });
  run.worker.Event_Run();
  platform::SetClockSource({});
  EXPECT_FALSE(run.worker.Finished);
  EXPECT_TRUE(run.sheet.IsFinished());
  EXPECT_EQ(run.sheet.Progress(), 5);
  ASSERT_EQ(run.atoms.size(), 20000u + 1001u);
  EXPECT_FLOAT_EQ(static_cast<float>(run.atoms[1000].X), 0.2f);
  EXPECT_EQ(run.atoms[1001].X, 1.25);
  EXPECT_FLOAT_EQ(static_cast<float>(run.atoms.back().X), 0.8f);  // the image of source atom 1000
}

TEST(SymmetryExpansionByThread, CancelIsSeenWithinTheOperationsOfOneSourceAtom) {
  // 5000 operations on one source atom: a cancel drops the atom's work, and
  // the atom stays as it was.
  std::string ops = "x,y,z";
  for (int k = 1; k < 5000; ++k) ops += ";x+" + std::to_string(k) + "/5000,y,z";
  FakeClock clock;
  WorkerRun run(1, ops.c_str());
  run.atoms[0].X = 1.25;
  run.sheet.Cancel();
  run.worker.Event_Run();
  EXPECT_FALSE(run.worker.Finished);
  EXPECT_TRUE(run.sheet.IsFinished());
  ASSERT_EQ(run.atoms.size(), 1u);
  EXPECT_EQ(run.atoms[0].X, 1.25);
}

TEST(SymmetryExpansionByThread, CancelStopsTheExpansionAtOnce) {
  // 16,000 operations on 4000 source atoms: about a second of work on eight
  // cores, 8000 atoms when done.
  std::string ops;
  for (int k = 0; k < 8000; ++k) ops += "x,y,z;-x,-y,-z;";
  WorkerRun run(4000, ops.c_str());
  // Each reading of the clock is a second later, so a report is due at every
  // look; the user cancels at the second look, which is at the first source
  // atom's report.
  std::atomic<int> looks{0};
  std::atomic<double> now{1.0e12};
  platform::SetClockSource([&] {
    if (++looks == 2) run.sheet.Cancel();
    return now.fetch_add(1.0e6) + 1.0e6;
  });
  run.worker.Event_Run();  // returns once the worker and its helpers have ended
  platform::SetClockSource({});
  EXPECT_TRUE(run.sheet.IsFinished());
  EXPECT_FALSE(run.worker.Finished);
  // No source atom after the cancel was expanded.
  EXPECT_LE(run.atoms.size(), 4000u + 2u);
}

TEST(SymmetryExpansionByThread, AtomsNamingNoElementCountForTheReports) {
  WorkerRun run(2500);
  for (std::size_t k = 0; k < run.atoms.size(); k += 2) {
    run.atoms[k].Type = -1;
    run.atoms[k].X = 1.5;
  }
  EXPECT_EQ(ReportsWithAMovingClock(run), (std::vector<int>{0, 40, 80}));
  EXPECT_TRUE(run.worker.Finished);
  ASSERT_EQ(run.atoms.size(), 2500u + 1250u);  // one image per atom of Type 6
  EXPECT_EQ(run.atoms[0].X, 1.5);
  EXPECT_EQ(run.atoms[2498].X, 1.5);
}

TEST(SymmetryExpansionByThread, OneSourceAtomReportsWithoutDividingByZero) {
  FakeClock clock;
  WorkerRun run(1);
  run.worker.Event_Run();
  EXPECT_TRUE(run.worker.Finished);
  EXPECT_GE(run.sheet.Progress(), 0);
  EXPECT_LE(run.sheet.Progress(), 100);
  EXPECT_EQ(run.sheet.Text().rfind("Remaining time : ", 0), 0u);
  EXPECT_EQ(run.atoms.size(), 2u);
}

TEST(SymmetryExpansionByThread, CancelStopsAfterTheCurrentSourceAtom) {
  FakeClock clock;
  WorkerRun run(3);
  run.atoms[1].X = 1.25;  // would be wrapped if it were reached
  run.sheet.Cancel();
  run.worker.Event_Run();
  EXPECT_FALSE(run.worker.Finished);
  EXPECT_TRUE(run.sheet.IsFinished());
  ASSERT_EQ(run.atoms.size(), 4u);  // three sources, one image of atom 0
  EXPECT_EQ(run.atoms[1].X, 1.25);
  EXPECT_FLOAT_EQ(static_cast<float>(run.atoms[3].X), 0.9f);

  // Cancel during the last (only) source atom: cancelled, array complete.
  WorkerRun last(1);
  last.sheet.Cancel();
  last.worker.Event_Run();
  EXPECT_FALSE(last.worker.Finished);
  EXPECT_EQ(last.atoms.size(), 2u);
}

// Cancels the sheet as soon as it is shown, then waits for it to close.
class CancellingPresenter : public platform::ProgressPresenter {
public:
  std::atomic<bool> shown{false};
  std::string title;
  void ShowModalWithin(ProgressWindow::ProgressWindow& sheet, platform::Window*) override {
    title = sheet.Title;
    sheet.Cancel();
    shown = true;
    while (!sheet.IsFinished()) std::this_thread::yield();
  }
};

TEST(SymmetryExpansionByThread, CancelFromTheSheetReturnsTrue) {
  CancellingPresenter presenter;
  platform::ProgressPresenter* previous = platform::SetProgressPresenter(&presenter);
  // The worker's first clock reading waits until the sheet is shown, so the
  // sheet is up while the worker runs.
  platform::SetClockSource([&presenter] {
    while (!presenter.shown) std::this_thread::yield();
    return 1.0e9;
  });

  Model m;
  m.InitSymmetry(1, "x,y,z;-x,-y,-z");
  std::vector<Atom> atoms{At("A", 6, 0.1, 0.2, 0.3), At("B", 6, 1.4, 0.2, 0.3)};
  const bool cancelled = m.CreateAtomsFromSymmetryByThread(nullptr, atoms, false);

  platform::SetClockSource({});
  platform::SetProgressPresenter(previous);
  EXPECT_TRUE(cancelled);
  EXPECT_EQ(presenter.title, "Create Atoms From Symmetry");
  ASSERT_EQ(atoms.size(), 3u);
  EXPECT_EQ(atoms[1].X, 1.4);  // not reached
}

TEST(SymmetryExpansionByThread, AWorkerFailureReachesTheCaller) {
  Model m;  // no operations read
  std::vector<Atom> atoms{At("A", 6, 0.1, 0.2, 0.3)};
  EXPECT_THROW(m.CreateAtomsFromSymmetryByThread(nullptr, atoms, false), OutOfBoundsException);

  CreateAtomsFromSymmetryThread worker;  // no model, no array
  EXPECT_THROW(worker.Event_Run(), NilObjectException);
  EXPECT_FALSE(worker.IsCanceled());
}

}  // namespace
