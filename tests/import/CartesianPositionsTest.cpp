// Cartesian positions turned into fractions of the cell: the standard
// orthogonalisation of mmCIF and PDB files (a along x, b in the x-y plane),
// a block's own matrix and vector, and what is not taken from a block.
#include "CIFTestSupport.h"

#include "crystal/Model.h"
#include "import/CIFToModelImporter.h"
#include "import/CartesianPositions.h"
#include "worksheet/WorkSheet1.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <tuple>

namespace {

using Cell = std::array<double, 6>;
using Point = std::array<double, 3>;
using import::FractTransf;

// The hexagonal cell of PDB entry 4INS and the matrix its file gives
// (tests/data/PDB_4INS_head.cif), rounded to six decimals as such files are.
const Cell kInsulin{82.5, 82.5, 34.0, 90, 90, 120};
FractTransf InsulinMatrix() {
  FractTransf t;
  const double m[9] = {0.012121, 0.006998, 0, 0, 0.013996, 0, 0, 0, 0.029412};
  for (std::size_t k = 0; k < 9; ++k) t.matrix[k] = m[k];
  for (auto& v : t.vector) v = 0.0;
  return t;
}

// A matrix of a frame other than the standard one: x along c, y along a,
// z along b of an orthorhombic cell 4 x 5 x 8, with the origin moved.
FractTransf PermutedFrame() {
  FractTransf t;
  const double m[9] = {0, 0.25, 0, 0, 0, 0.2, 0.125, 0, 0};
  for (std::size_t k = 0; k < 9; ++k) t.matrix[k] = m[k];
  t.vector = {0.5, -0.25, std::nullopt};
  return t;
}

struct Conversion {
  const char* name;
  Cell cell;
  FractTransf given;
  Point position;
  Point fraction;
};

void PrintTo(const Conversion& c, std::ostream* os) { *os << c.name; }

class CartesianPositions : public ::testing::TestWithParam<Conversion> {};

TEST_P(CartesianPositions, FractionsOfTheCell) {
  const Conversion& c = GetParam();
  const import::CartesianToFractional conversion(c.cell, c.given);
  ASSERT_TRUE(conversion.Valid());
  Point p = c.position;
  conversion.Apply(p[0], p[1], p[2]);
  for (std::size_t k = 0; k < 3; ++k) EXPECT_NEAR(p[k], c.fraction[k], 1e-8) << "axis " << k;
}

// The fractions worked out by hand from the standard orthogonalisation.
const Point kInsulinFraction{0.325394925, -0.009937423, 2.399558824};

FractTransf Partial() {
  FractTransf t = PermutedFrame();
  t.matrix[4].reset();
  return t;
}

FractTransf Singular() {
  FractTransf t;
  for (auto& e : t.matrix) e = 0.0;
  return t;
}

FractTransf VectorOnly() {
  FractTransf t;
  t.vector = {0.5, std::nullopt, -1.0};
  return t;
}

INSTANTIATE_TEST_SUITE_P(
    Cells, CartesianPositions,
    ::testing::Values(
        Conversion{"Hexagonal", kInsulin, {}, {27.255, -0.710, 81.585}, kInsulinFraction},
        // The file's rounded matrix agrees with the cell: the cell's exact
        // one is kept.
        Conversion{"HexagonalWithTheFilesMatrix", kInsulin, InsulinMatrix(), {27.255, -0.710, 81.585},
                   kInsulinFraction},
        Conversion{"Monoclinic", {10, 12, 14, 90, 110, 90}, {}, {27.255, -0.710, 81.585},
                   {5.694951156, -0.059166667, 6.201495969}},
        Conversion{"Triclinic", {7, 8, 9, 80, 95, 105}, {}, {1.5, -2.25, 3.75},
                   {0.152794673, -0.368327082, 0.423511614}},
        // fraction = M * position + v, v(3) not given reads as 0.
        Conversion{"BlocksOwnFrame", {4, 5, 8, 90, 90, 90}, PermutedFrame(), {2, 3, 4}, {1.25, 0.55, 0.25}},
        // A matrix with an entry missing, or one that cannot be inverted, is
        // not taken: the cell's conversion is.
        Conversion{"MatrixWithAnEntryMissing", {4, 5, 8, 90, 90, 90}, Partial(), {2, 3, 4}, {1.0, 0.35, 0.5}},
        Conversion{"SingularMatrix", {4, 5, 8, 90, 90, 90}, Singular(), {2, 3, 4}, {0.5, 0.6, 0.5}},
        Conversion{"VectorWithoutAMatrix", {4, 5, 8, 90, 90, 90}, VectorOnly(), {2, 3, 4}, {1.0, 0.6, -0.5}}),
    [](const ::testing::TestParamInfo<Conversion>& info) { return std::string(info.param.name); });

TEST(CartesianPositions, AnImpossibleCellGivesNoConversion) {
  for (const Cell& cell : {Cell{0, 5, 8, 90, 90, 90}, Cell{4, 5, 8, 90, 180, 90}, Cell{4, 5, 8, 120, 120, 120}}) {
    const import::CartesianToFractional conversion(cell, {});
    EXPECT_FALSE(conversion.Valid());
    Point p{1, 2, 3};
    conversion.Apply(p[0], p[1], p[2]);
    EXPECT_EQ(p, (Point{1, 2, 3}));
  }
}

// --- through the import into a model ------------------------------------------

const char* kCell = "_cell_length_a 4\n_cell_length_b 5\n_cell_length_c 8\n"
                    "_cell_angle_alpha 90\n_cell_angle_beta 90\n_cell_angle_gamma 90\n";

std::unique_ptr<Model> Imported(const std::string& text) {
  ciftest::TempFolder dir;
  auto m = std::make_unique<Model>();
  CIFToModelImporter importer;
  importer.Mode = 2;
  importer.ImportToModel(dir.Write("c.cif", text), *m);
  return m;
}

void ExpectAt(const Atom& a, const Point& p) {
  EXPECT_NEAR(a.X, p[0], 1e-12) << a.Name;
  EXPECT_NEAR(a.Y, p[1], 1e-12) << a.Name;
  EXPECT_NEAR(a.Z, p[2], 1e-12) << a.Name;
}

TEST(CartesianCifImport, TheBlocksMatrixInEitherSpellingAnywhereInTheBlock) {
  // PermutedFrame() in the names of mmCIF, before the atoms, and of CIF 1.1,
  // after them.
  const std::string mm =
      "_atom_sites.fract_transf_matrix[1][1] 0\n_atom_sites.fract_transf_matrix[1][2] 0.25\n"
      "_atom_sites.fract_transf_matrix[1][3] 0\n_atom_sites.fract_transf_matrix[2][1] 0\n"
      "_atom_sites.fract_transf_matrix[2][2] 0\n_atom_sites.fract_transf_matrix[2][3] 0.2\n"
      "_atom_sites.fract_transf_matrix[3][1] 0.125\n_atom_sites.fract_transf_matrix[3][2] 0\n"
      "_atom_sites.fract_transf_matrix[3][3] 0\n_atom_sites.fract_transf_vector[1] 0.5\n"
      "_atom_sites.fract_transf_vector[2] -0.25\n_atom_sites.fract_transf_vector[3] ?\n";
  const std::string core =
      "_atom_sites_fract_tran_matrix_11 0\n_atom_sites_fract_tran_matrix_12 0.25\n"
      "_atom_sites_fract_tran_matrix_13 0\n_atom_sites_fract_tran_matrix_21 0\n"
      "_atom_sites_fract_tran_matrix_22 0\n_atom_sites_fract_tran_matrix_23 0.2\n"
      "_atom_sites_fract_tran_matrix_31 0.125\n_atom_sites_fract_tran_matrix_32 0\n"
      "_atom_sites_fract_tran_matrix_33 0\n_atom_sites_fract_tran_vector_1 0.5\n"
      "_atom_sites_fract_tran_vector_2 -0.25\n";
  const std::string mmAtoms =
      "loop_\n_atom_site.label_atom_id\n_atom_site.type_symbol\n_atom_site.Cartn_x\n_atom_site.Cartn_y\n"
      "_atom_site.Cartn_z\nO1 O 2 3 4\nO2 O 0 0 0\n";
  const std::string coreAtoms =
      "loop_\n_atom_site_label\n_atom_site_Cartn_x\n_atom_site_Cartn_y\n_atom_site_Cartn_z\n"
      "O1 2 3 4\nO2 0 0 0\n";
  for (const std::string& text : {"data_mm\n" + std::string(kCell) + mm + mmAtoms,
                                   "data_core\n" + std::string(kCell) + coreAtoms + core}) {
    const auto m = Imported(text);
    ASSERT_EQ(m->Atoms.size(), 2u) << text;
    ExpectAt(m->Atoms[0], {1.25, 0.55, 0.25});
    ExpectAt(m->Atoms[1], {0.5, -0.25, 0});
    // The worksheet stays as the reader sets it.
    EXPECT_TRUE(m->WorkSheet1->IsPhysicalScale);
    EXPECT_EQ(m->WorkSheet1->GetImportConvToFracUnit(), WorkSheet1::eImportConvToFracUnit::Angstrom);
    EXPECT_EQ(m->WorkSheet1->Cell, (Cell{4, 5, 8, 90, 90, 90}));
  }
}

TEST(CartesianCifImport, APdbEntryInItsOwnLayout) {
  // The header of PDB entry 4INS (its cell, H 3, and its rounded matrix)
  // followed by atoms in the columns of a PDB entry.
  std::ifstream in(std::filesystem::path(LUMIVANE_TEST_DATA) / "PDB_4INS_head.cif", std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_FALSE(text.empty());
  text += "loop_\n_atom_site.group_PDB\n_atom_site.id\n_atom_site.type_symbol\n_atom_site.label_atom_id\n"
          "_atom_site.label_alt_id\n_atom_site.label_comp_id\n_atom_site.label_asym_id\n"
          "_atom_site.label_entity_id\n_atom_site.label_seq_id\n_atom_site.pdbx_PDB_ins_code\n"
          "_atom_site.Cartn_x\n_atom_site.Cartn_y\n_atom_site.Cartn_z\n_atom_site.occupancy\n"
          "_atom_site.B_iso_or_equiv\n_atom_site.pdbx_formal_charge\n_atom_site.auth_seq_id\n"
          "_atom_site.auth_comp_id\n_atom_site.auth_asym_id\n_atom_site.auth_atom_id\n"
          "_atom_site.pdbx_PDB_model_num\n"
          "ATOM   1    N N   . GLY A 1 1  ? 27.255 -0.710 81.585 1.00 21.59 ? 1  GLY A N   1\n"
          "ATOM   2    C CA  . GLY A 1 1  ? 26.004 -0.121 81.113 1.00 20.00 ? 1  GLY A CA  1\n"
          "#\n";
  const auto m = Imported(text);
  ASSERT_EQ(m->Atoms.size(), 2u);
  EXPECT_EQ(m->Atoms[0].Name, "N");
  EXPECT_EQ(m->Atoms[1].Type, 6);
  // Worked out by hand from the cell 82.5, 82.5, 34, 90, 90, 120.
  for (std::size_t k = 0; k < 2; ++k) {
    const Point p = k == 0 ? kInsulinFraction : Point{0.314353220, -0.001693561, 2.385676471};
    EXPECT_NEAR(m->Atoms[k].X, p[0], 1e-8);
    EXPECT_NEAR(m->Atoms[k].Y, p[1], 1e-8);
    EXPECT_NEAR(m->Atoms[k].Z, p[2], 1e-8);
  }
  EXPECT_EQ(m->Myname, "4INS");
  EXPECT_TRUE(m->WorkSheet1->IsPhysicalScale);
}

TEST(CartesianCifImport, FractionsAreTakenAsTheyAre) {
  // A fractional loop and a Cartesian one: only the Cartesian atoms move.
  const auto loops = Imported("data_x\n" + std::string(kCell) +
                               "loop_\n_atom_site_label\n_atom_site_fract_x\n_atom_site_fract_y\n"
                               "_atom_site_fract_z\nA1 0.1 0.2 0.3\nA2 2 3 4\n"
                               "loop_\n_atom_site_label\n_atom_site_Cartn_x\n_atom_site_Cartn_y\n"
                               "_atom_site_Cartn_z\nB1 2 3 4\n");
  ASSERT_EQ(loops->Atoms.size(), 3u);
  ExpectAt(loops->Atoms[0], {0.1, 0.2, 0.3});
  ExpectAt(loops->Atoms[1], {2, 3, 4});
  ExpectAt(loops->Atoms[2], {0.5, 0.6, 0.5});

  // One loop with both: a row is one atom, at its fractions; one whose
  // fraction is unknown, at its Cartesian position.
  const auto both = Imported("data_x\n" + std::string(kCell) +
                              "loop_\n_atom_site_label\n_atom_site_fract_x\n_atom_site_fract_y\n"
                              "_atom_site_fract_z\n_atom_site_Cartn_x\n_atom_site_Cartn_y\n_atom_site_Cartn_z\n"
                              "A1 0.1 0.2 0.3 0.4 0.5 0.8\nA2 ? 0.2 0.3 2 3 4\n");
  ASSERT_EQ(both->Atoms.size(), 2u);
  EXPECT_EQ(both->Atoms[1].Name, "A2");
  ExpectAt(both->Atoms[0], {0.1, 0.2, 0.3});
  ExpectAt(both->Atoms[1], {0.5, 0.6, 0.5});
}

TEST(CartesianCifImport, AMatrixEntryThatIsNoNumberOrAPositionFarOutsideTheCellFails) {
  const std::string atoms =
      "loop_\n_atom_site_label\n_atom_site_Cartn_x\n_atom_site_Cartn_y\n_atom_site_Cartn_z\nO1 1e30 0 0\n";
  struct Failing {
    std::string items;
    std::string message;
  };
  for (const Failing& f :
       {Failing{"_atom_sites_fract_tran_matrix_11 a/4\n",
                "The value a/4 in line 8 of the CIF file \"c.cif\" is not a number; a number for "
                "_atom_sites_fract_tran (the conversion of Cartesian positions into fractions) was expected there."},
        Failing{"_atom_sites_fract_tran_matrix_11 1e30\n_atom_sites_fract_tran_matrix_12 0\n"
                "_atom_sites_fract_tran_matrix_13 0\n_atom_sites_fract_tran_matrix_21 0\n"
                "_atom_sites_fract_tran_matrix_22 1\n_atom_sites_fract_tran_matrix_23 0\n"
                "_atom_sites_fract_tran_matrix_31 0\n_atom_sites_fract_tran_matrix_32 0\n"
                "_atom_sites_fract_tran_matrix_33 1\n",
                "The Cartesian position of the atom O1 in the CIF file \"c.cif\" lies too far outside its cell."}}) {
    try {
      Imported("data_x\n" + std::string(kCell) + f.items + atoms);
      ADD_FAILURE() << f.items;
    } catch (const CIFImporterException& e) {
      EXPECT_EQ(e.Message, f.message);
    }
  }
  // Without Cartesian positions the matrix is not needed, and its entries
  // are not read.
  EXPECT_EQ(Imported("data_x\n" + std::string(kCell) + "_atom_sites_fract_tran_matrix_11 a/4\n" +
                     "loop_\n_atom_site_label\n_atom_site_fract_x\nO1 0.5\n")
                ->Atoms.size(),
            1u);
}

TEST(CartesianCifImport, AFractionMoreThan1024CellsOutIsRefused) {
  // x along a = 4 Angstrom, as a Cartesian position and as a fraction.
  const auto load = [](const std::string& column, const std::string& x) {
    return Imported("data_x\n" + std::string(kCell) + "loop_\n_atom_site_label\n_atom_site_" + column +
                    "_x\n_atom_site_" + column + "_y\n_atom_site_" + column + "_z\nO1 " + x + " 0 0\n");
  };
  ExpectAt(load("Cartn", "4092")->Atoms[0], {1023, 0, 0});
  ExpectAt(load("Cartn", "-4092")->Atoms[0], {-1023, 0, 0});
  ExpectAt(load("fract", "1023.5")->Atoms[0], {1023.5, 0, 0});
  for (const auto& [column, x, message] :
       {std::tuple<std::string, std::string, std::string>{"Cartn", "4096", "The Cartesian position"},
        {"Cartn", "-4100", "The Cartesian position"},
        {"fract", "1024", "The position"},
        {"fract", "-1e30", "The position"}}) {
    try {
      load(column, x);
      ADD_FAILURE() << column << " " << x;
    } catch (const CIFImporterException& e) {
      EXPECT_EQ(e.Message, message + " of the atom O1 in the CIF file \"c.cif\" lies too far outside its cell.");
    }
  }
}

}  // namespace
