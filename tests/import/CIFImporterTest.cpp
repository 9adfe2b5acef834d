#include "CIFTestSupport.h"
#include "FakeMessages.h"

#include "platform/Globals.h"
#include "util/NumberText.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <utility>
#include <vector>

using ciftest::Recorder;
using ciftest::TempFolder;

namespace {

using V = std::vector<std::string>;

// Reads a CIF text with a recording reader.
struct Read {
  TempFolder folder;
  Recorder r;
  explicit Read(const std::string& text, long cancelAfter = -1) {
    r.CancelAfter = cancelAfter;
    r.Import(folder.Write("t.cif", text));
  }
};

constexpr double kU2B = 8.0 * 9.8696044011;

TEST(CIFImporter, SmallMoleculeLoopGivesOneAtomPerRow) {
  Read t("data_test\n"
         "_cell_length_a 5.43096(6)\n_cell_length_b 6.1\n_cell_length_c 7\n"
         "_cell_angle_alpha 90\n_cell_angle_beta 100.5(2)\n_cell_angle_gamma 90\n"
         "loop_\n_atom_site_label\n_atom_site_type_symbol\n_atom_site_fract_x\n_atom_site_fract_y\n"
         "_atom_site_fract_z\n_atom_site_U_iso_or_equiv\n_atom_site_occupancy\n"
         "Fe1 Fe2+ 0.1 0.2 0.3 0.0125(3) 1\n"
         "O1 O2- 0.5(1) 0 0 ? .\n"
         "Xx1 Q 0.7 0.8 0.9 0.01 1\n");
  const auto& a = t.r.Atoms;
  ASSERT_EQ(a.size(), 3u);
  EXPECT_EQ(a[0].Name, "Fe1");
  EXPECT_EQ(a[0].Type, 26);
  EXPECT_EQ(a[0].X, 0.1);
  EXPECT_EQ(a[0].Y, 0.2);
  EXPECT_EQ(a[0].Z, 0.3);
  EXPECT_EQ(a[0].Thermal, (0.0125 * 8.0) * 9.8696044011);
  EXPECT_EQ(a[0].Occupancy, 1.0);
  EXPECT_EQ(a[1].Name, "O1");
  EXPECT_EQ(a[1].Type, 8);
  EXPECT_EQ(a[1].X, 0.5);
  EXPECT_EQ(a[1].Y, 0.0);
  EXPECT_EQ(a[1].Z, 0.0);
  EXPECT_EQ(a[1].Thermal, 0.0);   // ?
  EXPECT_EQ(a[1].Occupancy, 0.0); // .
  EXPECT_EQ(a[2].Type, -1);
  ASSERT_TRUE(t.r.WS);
  EXPECT_EQ(t.r.WS->Title, "test");
  EXPECT_EQ(t.r.WS->Cell, (std::array<double, 6>{5.43096, 6.1, 7, 90, 100.5, 90}));
  EXPECT_TRUE(t.r.IsCellLenExist());
  EXPECT_FALSE(t.r.WS->IsPhysicalScale);
  EXPECT_EQ(t.r.Events, (V{"Start", "DataName test", "NewAtom Fe1", "NewAtom O1", "SaveAtomNum 0 3",
                           "NewAtom Xx1", "NewWorkSheet1", "Finish"}));
}

TEST(CIFImporter, TypeComesFromTheLabelWithoutATypeSymbolColumn) {
  // The letters that open the label name the element, as for type symbols.
  const std::vector<std::pair<std::string, int>> labels = {
      {"Ca1", 20}, {"Ca1a", 20}, {"OW1", -1}, {"Cl2", 17}, {"H2A", 1},  {"C1A", 6},
      {"O-H", 8},  {"FeT", -1},  {"Fe1", 26}, {"CA", 20},  {"CL3", 17}, {"Pu1", -1}};
  std::string text = "data_x\nloop_\n_atom_site_label\n_atom_site_fract_x\n_atom_site_fract_y\n_atom_site_fract_z\n";
  for (const auto& [label, type] : labels) text += label + " 0 0 0\n";
  Read t(text);
  ASSERT_EQ(t.r.Atoms.size(), labels.size());
  for (std::size_t k = 0; k < labels.size(); ++k) {
    EXPECT_EQ(t.r.Atoms[k].Name, labels[k].first);
    EXPECT_EQ(t.r.Atoms[k].Type, labels[k].second) << labels[k].first;
  }
  // Missing occupancy and thermal columns leave 0.
  EXPECT_EQ(t.r.Atoms[0].Occupancy, 0.0);
  EXPECT_EQ(t.r.Atoms[0].Thermal, 0.0);
}

TEST(CIFImporter, TypeSymbolColumnOfAnEarlierLoopDoesNotCarryOver) {
  Read t("data_x\n"
         "loop_\n_atom_site_label\n_atom_site_type_symbol\nA1 Fe\n"
         "loop_\n_atom_site_label\n_atom_site_B_iso_or_equiv\nNa1 1.5\n");
  ASSERT_EQ(t.r.Atoms.size(), 2u);
  EXPECT_EQ(t.r.Atoms[0].Type, 26);
  EXPECT_EQ(t.r.Atoms[1].Name, "Na1");
  EXPECT_EQ(t.r.Atoms[1].Type, 11);
  EXPECT_EQ(t.r.Atoms[1].Thermal, 1.5);
}

TEST(CIFImporter, MmCIFCartesianColumnsMarkThePhysicalScale) {
  Read t("data_1ABC\n_cell.length_a 10\n_cell.length_b 20\n_cell.length_c 30\n"
         "loop_\n_atom_site.group_PDB\n_atom_site.label_atom_id\n_atom_site.type_symbol\n"
         "_atom_site.Cartn_x\n_atom_site.Cartn_y\n_atom_site.Cartn_z\n_atom_site.occupancy\n"
         "_atom_site.B_iso_or_equiv\n"
         "ATOM N N 1.5 -2.25 3.0 1.00 12.5\n"
         "ATOM \"C1'\" C 4 5 6 0.50 20\n");
  ASSERT_EQ(t.r.Atoms.size(), 2u);
  EXPECT_EQ(t.r.Atoms[0].Name, "N");
  EXPECT_EQ(t.r.Atoms[0].Type, 7);
  EXPECT_EQ(t.r.Atoms[0].Y, -2.25);
  EXPECT_EQ(t.r.Atoms[0].Thermal, 12.5);
  EXPECT_EQ(t.r.Atoms[1].Name, "C1'");
  EXPECT_EQ(t.r.Atoms[1].Type, 6);
  EXPECT_EQ(t.r.Atoms[1].Z, 6.0);
  EXPECT_TRUE(t.r.WS->IsPhysicalScale);
  EXPECT_EQ(t.r.WS->GetImportConvToFracUnit(), WorkSheet1::eImportConvToFracUnit::Angstrom);
  EXPECT_EQ(t.r.WS->Cell, (std::array<double, 6>{10, 20, 30, 90, 90, 90}));
}

TEST(CIFImporter, FractionsAndACartesianPositionInOneRowAreOneAtom) {
  // The Cartesian column after the fractional one, and before it; a row
  // whose fraction is unknown is placed by its Cartesian position.
  for (const std::string header : {"_atom_site_fract_x\n_atom_site_Cartn_x\n", "_atom_site_Cartn_x\n_atom_site_fract_x\n"}) {
    const bool fractFirst = header.find("fract") < header.find("Cartn");
    const auto row = [&](const char* label, const char* fract, const char* cartn) {
      return std::string(label) + " " + (fractFirst ? fract : cartn) + " " + (fractFirst ? cartn : fract) + "\n";
    };
    Read t("data_x\n_cell_length_a 5\nloop_\n_atom_site_label\n" + header + row("A1", "0.1", "1.1") + row("A2", "0.2", "2.2") +
           row("A3", "?", "3.3") + row("A4", "0.4", "?"));
    ASSERT_EQ(t.r.Atoms.size(), 4u) << header;
    const std::vector<std::pair<std::string, double>> atoms = {{"A1", 0.1}, {"A2", 0.2}, {"A3", 3.3}, {"A4", 0.4}};
    for (std::size_t k = 0; k < atoms.size(); ++k) {
      EXPECT_EQ(t.r.Atoms[k].Name, atoms[k].first);
      EXPECT_EQ(t.r.Atoms[k].X, atoms[k].second) << atoms[k].first;
    }
  }
}

TEST(CIFImporter, ColumnsThatGiveAnAttributeAgainStillGiveOneAtomPerRow) {
  // B and U, or both labels, in either order: one atom per row, with the
  // first thermal value that is known, and the name of _atom_site_label
  // (its element too, without a type-symbol column), or of
  // _atom_site_label_atom_id where _atom_site_label is '.' or '?'.
  struct Case {
    const char* columns;
    const char* rows;
    std::vector<double> thermal;
  };
  const Case cases[] = {
      {"_atom_site_label\n_atom_site_B_iso_or_equiv\n_atom_site_U_iso_or_equiv\n_atom_site_fract_x\n",
       "Na1 1.5 0.01 0.1\nCl1 ? 0.02 0.2\nK1 . . 0.3\n", {1.5, 0.02 * kU2B, 0.0}},
      {"_atom_site_label\n_atom_site_U_iso_or_equiv\n_atom_site_B_iso_or_equiv\n_atom_site_fract_x\n",
       "Na1 0.01 1.5 0.1\nCl1 ? 2.5 0.2\nK1 . . 0.3\n", {0.01 * kU2B, 2.5, 0.0}},
      {"_atom_site_label\n_atom_site_label_atom_id\n_atom_site_fract_x\n", "Na1 C 0.1\nCl1 N 0.2\nK1 ? 0.3\n",
       {0, 0, 0}},
      {"_atom_site_label_atom_id\n_atom_site_fract_x\n_atom_site_label\n", "C 0.1 Na1\nN 0.2 Cl1\n? 0.3 K1\n",
       {0, 0, 0}},
      {"_atom_site_label\n_atom_site_label_atom_id\n_atom_site_fract_x\n", ". Na1 0.1\n? Cl1 0.2\nK1 C 0.3\n",
       {0, 0, 0}},
      {"_atom_site_label_atom_id\n_atom_site_fract_x\n_atom_site_label\n", "Na1 0.1 .\nCl1 0.2 ?\nC 0.3 K1\n",
       {0, 0, 0}},
  };
  const std::vector<std::string> names = {"Na1", "Cl1", "K1"};
  const std::vector<int> elements = {11, 17, 19};
  const std::vector<double> x = {0.1, 0.2, 0.3};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.columns);
    Read t(std::string("data_x\nloop_\n") + c.columns + c.rows);
    ASSERT_EQ(t.r.Atoms.size(), names.size());
    for (std::size_t k = 0; k < names.size(); ++k) {
      EXPECT_EQ(t.r.Atoms[k].Name, names[k]);
      EXPECT_EQ(t.r.Atoms[k].Type, elements[k]) << names[k];
      EXPECT_EQ(t.r.Atoms[k].X, x[k]) << names[k];
      EXPECT_EQ(t.r.Atoms[k].Thermal, c.thermal[k]) << names[k];
    }
  }
}

TEST(CIFImporter, RowsBindByPlaceNotByLine) {
  Read split("data_x\nloop_\n_atom_site_label\n_atom_site_fract_x\n_atom_site_fract_y\n"
             "A1 0.1\n 0.2 A2\n0.3 0.4\n");
  ASSERT_EQ(split.r.Atoms.size(), 2u);
  EXPECT_EQ(split.r.Atoms[0].Y, 0.2);
  EXPECT_EQ(split.r.Atoms[1].Name, "A2");
  EXPECT_EQ(split.r.Atoms[1].X, 0.3);
  EXPECT_EQ(split.r.Atoms[1].Y, 0.4);
}

TEST(CIFImporter, ItemsOutsideALoopBuildAtomsByTheSameRule) {
  Read t("data_x\n_atom_site_label Si1\n_atom_site_fract_x 0.25\n"
         "_atom_site_label O1\n_atom_site_fract_x 0.75\n");
  ASSERT_EQ(t.r.Atoms.size(), 2u);
  EXPECT_EQ(t.r.Atoms[0].Name, "Si1");
  EXPECT_EQ(t.r.Atoms[0].X, 0.25);
  EXPECT_EQ(t.r.Atoms[1].Name, "O1");
  EXPECT_EQ(t.r.Atoms[1].X, 0.75);
}

TEST(CIFImporter, ItemWithoutValueTakesTheNextToken) {
  Read t("data_x\n_symmetry_Int_Tables_number\n_cell_length_a 5\n_atom_site_fract_x");
  // The number takes the tag as its value; 5 is then an ordinary token.
  EXPECT_EQ(t.r.WS->m_sSymNo, "_cell_length_a");
  EXPECT_EQ(t.r.WS->Cell[0], 1.0);
  // A tag at the very end of the file gets an empty value, read as 0.
  ASSERT_EQ(t.r.Atoms.size(), 1u);
  EXPECT_EQ(t.r.Atoms[0].X, 0.0);
}

TEST(CIFImporter, EmptyQuotedValueIsAValue) {
  Read t("data_x\n_chemical_formula_sum ''\n_cell_length_a 7.069\n"
         "loop_\n_atom_site_label\n_atom_site_type_symbol\n_atom_site_fract_x\n"
         "A1 '' 0.5\nB1 \"\" 0.25\n");
  EXPECT_EQ(t.r.WS->Cell[0], 7.069);
  ASSERT_EQ(t.r.Atoms.size(), 2u);
  EXPECT_EQ(t.r.Atoms[0].Type, -1);
  EXPECT_EQ(t.r.Atoms[0].X, 0.5);
  EXPECT_EQ(t.r.Atoms[1].Name, "B1");
  EXPECT_EQ(t.r.Atoms[1].X, 0.25);
}

// Quotes in publication items and in labels, as real files write them.
TEST(CIFImporter, QuotesInsideValuesNeverStopTheImport) {
  Read t("data_x\n"
         "loop_\n_publ_author_name\n'O'Brien, P.'\n'Correia, Nat\\'alia T.'\n\"Smith, J.\"\n"
         "_publ_section_comment 'Mohr's circle gives the strain'\n"
         "_journal_name_full 'Acta Cryst\n"
         "_chemical_name_common Mohr's salt\n"
         "_cell_length_a 5.5\n"
         "loop_\n_atom_site_label\n_atom_site_fract_x\n_atom_site_fract_y\n_atom_site_fract_z\n"
         "C11' 0.1 0.2 0.3\nC11'' 0.4 0.5 0.6\n'O1' 0.7 0.8 0.9\n");
  EXPECT_EQ(t.r.WS->Cell[0], 5.5);
  ASSERT_EQ(t.r.Atoms.size(), 3u);
  EXPECT_EQ(t.r.Atoms[0].Name, "C11'");
  EXPECT_EQ(t.r.Atoms[0].Type, 6);
  EXPECT_EQ(t.r.Atoms[0].Z, 0.3);
  EXPECT_EQ(t.r.Atoms[1].Name, "C11''");
  EXPECT_EQ(t.r.Atoms[1].X, 0.4);
  EXPECT_EQ(t.r.Atoms[2].Name, "O1");
  EXPECT_EQ(t.r.Atoms[2].Type, 8);
  EXPECT_EQ(t.r.Events.back(), "Finish");
}

// One line of tokens costs time in proportion to its length, however many
// loops and values it holds.  The line is long enough to tell: 5 MB of
// more than a million tokens read in a fraction of a second, while work
// that grew with the square of the line (each token scanning or copying the
// rest of the line) would take hours, far beyond the test's time-out.
TEST(CIFImporter, OneLongLineOfLoopTokensReadsInLinearTime) {
  // Counts the atoms, keeping none.
  class Counter : public CIFImporter {
  public:
    Counter() { Mode = 2; }
    std::size_t atoms = 0;
    bool finished = false;

  protected:
    void NewAtom(Atom&&, double) override { ++atoms; }
    void Finish() override { finished = true; }
  };
  struct Case {
    const char* name;
    std::string head;
    std::string repeated;
    std::size_t atomsPerRepeat;
  };
  const Case cases[] = {
      {"atom rows", "data_x loop_ _atom_site_label _atom_site_fract_x _atom_site_fract_y _atom_site_fract_z ",
       "Si1 0.1 0.2 0.3 ", 1},
      {"loop keywords", "data_x ", "loop_ ", 0},
      {"small loops", "data_x ", "loop_ _atom_site_label 'O1' loop_ _a 1 ", 1},
      // The first block holds no atoms: the atoms of the second are read.
      {"loops of a later block", "data_x data_y ", "loop_ _atom_site_label O1 loop_ _a 1 ", 1},
  };
  TempFolder folder;
  for (const Case& c : cases) {
    std::string text = c.head;
    const std::size_t repeats = (std::size_t{5} << 20) / c.repeated.size();
    text.reserve(text.size() + repeats * c.repeated.size());
    for (std::size_t i = 0; i < repeats; ++i) text += c.repeated;
    const auto file = folder.Write("long.cif", text);
    Counter r;
    r.Import(file);
    EXPECT_EQ(r.atoms, repeats * c.atomsPerRepeat) << c.name;
    EXPECT_TRUE(r.finished) << c.name;
  }
}

struct SymmetryCase {
  const char* name;
  std::string body;
  std::string symmetry;
};

void PrintTo(const SymmetryCase& c, std::ostream* os) { *os << c.name; }

class CIFSymmetry : public ::testing::TestWithParam<SymmetryCase> {};

TEST_P(CIFSymmetry, OperationsAreJoinedBySemicolonsAndEndInAPeriod) {
  Read t("data_x\n" + GetParam().body);
  EXPECT_EQ(t.r.WS->Symmetry, GetParam().symmetry) << GetParam().name;
}

INSTANTIATE_TEST_SUITE_P(
    Spellings, CIFSymmetry,
    ::testing::Values(
        SymmetryCase{"quoted", "loop_\n_symmetry_equiv_pos_as_xyz\n'x,y,z'\n'-x,-y,-z'\n", "x,y,z;-x,-y,-z."},
        SymmetryCase{"unquoted with blanks glued back",
                     "loop_\n_symmetry_equiv_pos_as_xyz\nx, y, z\n-x, -y, -z\n", "x,y,z;-x,-y,-z."},
        SymmetryCase{"with ids, DDL2 names",
                     "loop_\n_space_group_symop.id\n_space_group_symop.operation_xyz\n"
                     "1 'x, y, z'\n2 '-x, y+1/2, -z'\n",
                     "x, y, z;-x, y+1/2, -z."},
        SymmetryCase{"pdbx spelling", "_pdbx_struct_oper_list.symmetry_operation 'x,y,z'\n", "x,y,z."},
        SymmetryCase{"already ends in a period", "_symmetry_equiv_pos_as_xyz x,y,z.\n", "x,y,z."},
        SymmetryCase{"none, a group number beyond the tables", "_symmetry_Int_Tables_number 231\n", ""},
        // Named but not listed: the group's operations, as if listed.
        SymmetryCase{"by number", "_symmetry_Int_Tables_number 14\n", "x,y,z;-x,y+1/2,-z+1/2;-x,-y,-z;x,-y+1/2,z+1/2."},
        SymmetryCase{"by H-M name", "_symmetry_space_group_name_H-M 'P 21/c'\n",
                     "x,y,z;-x,y+1/2,-z+1/2;-x,-y,-z;x,-y+1/2,z+1/2."},
        SymmetryCase{"by Hall symbol before the name", "_space_group.name_H-M_alt 'P 21/c'\n_space_group.name_Hall '-P 2ac'\n",
                     "x,y,z;-x+1/2,-y,z+1/2;-x,-y,-z;x+1/2,y,-z+1/2."},
        SymmetryCase{"listed before named", "_symmetry_space_group_name_H-M 'P 21/c'\nloop_\n_symmetry_equiv_pos_as_xyz\n'x,y,z'\n",
                     "x,y,z."}),
    [](const ::testing::TestParamInfo<SymmetryCase>& info) { return ciftest::CaseName(info.param.name); });

TEST(CIFImporter, SpaceGroupNumberAboveTheTablesWithoutOperationsIsWrong) {
  Read bad("data_x\n_space_group_IT_number 231\n");
  EXPECT_EQ(bad.r.WS->m_sSymNo, "231");
  EXPECT_TRUE(bad.r.IsSymmetryNoWrong());
  Read ok("data_x\n_space_group_IT_number 230\n");
  EXPECT_FALSE(ok.r.IsSymmetryNoWrong());
  Read withOps("data_x\n_space_group_IT_number 300\n_symmetry_equiv_pos_as_xyz 'x,y,z'\n");
  EXPECT_FALSE(withOps.r.IsSymmetryNoWrong());
}

TEST(CIFImporter, SecondDataBlockIsOnlyAnnouncedAndCounted) {
  Read t("loop_\n_atom_site_label\n_atom_site_fract_x\nP1 0.1\nP2 0.2\nP3 0.3\n"
         "data_first\n_cell_length_a 3\nloop_\n_atom_site_label\n_atom_site_fract_x\nA1 0.1\nA2 0.2\n"
         "data_second\n_cell_length_a 9\n_atom_site_label Z9\n"
         "loop_\n_atom_site_label\n_atom_site_fract_x\nB1 0.1\nB2 0.2\nB3\n"
         "loop_\n_atom_site.label\n_atom_site.fract_x\nC1 0.1\n"
         "loop_\n_other\n1 2\n");
  EXPECT_EQ(t.r.Events, (V{"Start", "SaveAtomNum -1 3", "DataName first", "NewAtom A1", "SaveAtomNum 0 2",
                           "NewAtom A2", "DataName second", "SaveAtomNum 1 2", "NewWorkSheet1", "Finish"}));
  EXPECT_EQ(t.r.WS->Title, "first");
  EXPECT_EQ(t.r.WS->Cell[0], 3.0);
  ASSERT_EQ(t.r.Atoms.size(), 2u);
}

TEST(CIFImporter, LaterBlocksPassTagsAndValuesOverTokenByToken) {
  // In the second block a tag's value is a token of its own: a bare loop_
  // given as a value starts an atom loop that is counted, and the items
  // there change nothing.  A quoted 'loop_' is a value, passed over, and so
  // are a quoted value and a quoted 'data_' right after a bare loop_.
  struct Case {
    const char* note;
    V events;
  };
  const V counted{"Start", "DataName first", "SaveAtomNum 0 1", "NewAtom A1", "DataName second",
                  "SaveAtomNum 1 2", "NewWorkSheet1", "Finish"};
  const V passed{"Start", "DataName first", "SaveAtomNum 0 1", "NewAtom A1", "DataName second", "NewWorkSheet1",
                 "Finish"};
  for (const Case& c : {Case{"loop_", counted}, Case{"'loop_'", passed}, Case{"loop_ 'data_third'", passed},
                        Case{"loop_ '_atom_site_label'", passed}}) {
    Read t(std::string("data_first\n_cell_length_a 3\n_atom_site_label A1\n"
                       "data_second\n_publ_note ") +
           c.note + "\n_atom_site_label\n_atom_site_fract_x\nB1 0.1\nB2 0.2\n_cell_length_a 9\n_atom_site_label Z9\n");
    EXPECT_EQ(t.r.Events, c.events) << c.note;
    EXPECT_EQ(t.r.WS->Cell[0], 3.0);
    ASSERT_EQ(t.r.Atoms.size(), 1u);
    EXPECT_EQ(t.r.Atoms[0].Name, "A1");
  }
}

TEST(CIFImporter, QuotedLoopValueBeginningWithAnUnderscoreIsAValue) {
  // Quoted or in a text field, a value that begins with '_' takes its place
  // in the rows like any other; only a bare one is a tag.
  Read t("data_x\nloop_\n_atom_site_label\n_atom_site_fract_x\nA1 0.5 '_cell_length_a' 4.5\n"
         "\"_cell_length_b\" 0.25\n;\n_cell_length_c\n;\n0.75\n_cell_angle_beta 100\n");
  ASSERT_EQ(t.r.Atoms.size(), 4u);
  EXPECT_EQ(t.r.Atoms[1].Name, "_cell_length_a");
  EXPECT_EQ(t.r.Atoms[1].X, 4.5);
  EXPECT_EQ(t.r.Atoms[2].Name, "_cell_length_b");
  EXPECT_EQ(t.r.Atoms[3].Name, "_cell_length_c");
  EXPECT_EQ(t.r.Atoms[3].X, 0.75);
  EXPECT_EQ(t.r.WS->Cell[0], 1.0);
  EXPECT_EQ(t.r.WS->Cell[4], 100.0);
  // Right after loop_ such a value is no column name.
  EXPECT_THROW(Read("data_x\nloop_\n'_atom_site_label'\nA1\n"), CIFImporterException);
  // Only a bare word is a keyword: quoted, data_, loop_ and save_ are values
  // of the loop, which goes on.
  Read h("data_x\nloop_\n_atom_site_label\n_atom_site_fract_x\nA1 0.5 'data_y' 0.25 \"loop_\" 0.5\n"
         "'save_z' 0.75\n_cell_length_a 4.5\n");
  EXPECT_EQ(h.r.Names, V{"x"});
  ASSERT_EQ(h.r.Atoms.size(), 4u);
  EXPECT_EQ(h.r.Atoms[1].Name, "data_y");
  EXPECT_EQ(h.r.Atoms[2].Name, "loop_");
  EXPECT_EQ(h.r.Atoms[3].Name, "save_z");
  EXPECT_EQ(h.r.Atoms[3].X, 0.75);
  EXPECT_EQ(h.r.WS->Cell[0], 4.5);
  // The value of a single item is never taken for a tag or a header.
  Read item("data_x\n_publ_title '_cell_length_a'\n_publ_x 'data_z'\n");
  EXPECT_EQ(item.r.Names, V{"x"});
  EXPECT_EQ(item.r.WS->Cell[0], 1.0);
}

TEST(CIFImporter, OperationsInFourCoordinatesAreNoOperationsInThree) {
  // Quoted, or split at its blanks, an operation of a superspace group is
  // left out of the operations; those in x, y, z stay.
  Read t("data_x\nloop_\n_symmetry_equiv_pos_as_xyz\nx,y,z\n'-x1,x2,-x3,x4+1/2'\nX1, -X2, x3, -x4\n-x,-y,-z\n"
         "loop_\n_space_group_symop_ssg_operation_algebraic\nx1,x2,x3,x4\n");
  EXPECT_EQ(t.r.WS->Symmetry, "x,y,z;-x,-y,-z.");
}

TEST(CIFImporter, ASuperspaceGroupWithoutAGroupInThreeDimensionsIsReportedOnce) {
  const std::string head = "data_x\nloop_\n_atom_site_label\n_atom_site_fract_x\nNa1 0.5\n";
  const std::string ops = "loop_\n_space_group_symop_ssg_operation_algebraic\nx1,x2,x3,x4\n-x1,x2,x3,x4+1/2\n";
  const std::string oldOps = "loop_\n_symmetry_ssg_equiv_pos_seq_id\n_symmetry_ssg_equiv_pos_as_xyz\n1 x1,x2,x3,x4\n"
                             "2 -x1,-x2,1/2+x3,1/2+x4\n";
  const std::string tail = "of the CIF file \"t.cif\" is not supported; only the listed atoms are drawn.";
  // The operations of Pnma (62) and Cmc2_1 (36) in three dimensions.
  const std::string pnma = "x,y,z;-x+1/2,-y,z+1/2;x+1/2,-y+1/2,-z+1/2;-x,y+1/2,-z;-x,-y,-z;x+1/2,y,-z+1/2;"
                           "-x+1/2,y+1/2,z+1/2;x,-y+1/2,z.";
  const std::string cmc21 = "x,y,z;-x,-y,z+1/2;-x,y,z;x,-y,z+1/2;x+1/2,y+1/2,z;-x+1/2,-y+1/2,z+1/2;-x+1/2,y+1/2,z;"
                            "x+1/2,-y+1/2,z+1/2.";
  struct Case {
    std::string text;
    V shown;
    std::string symmetry;  // the operations in three dimensions read
  };
  const Case cases[] = {
      // Named by the first superspace name given, else by the group name given.
      {head + "_space_group_ssg_name_WJJ 'P2/m(a0g)0s'\n_space_group.ssg_name 'P2/m(a0g)s'\n" + ops,
       V{"The superspace group 'P2/m(a0g)0s' " + tail}, ""},
      {head + "_space_group_ssg_name ?\n_symmetry_space_group_name_H-M 'Pnma(00g)0s0'\n" + ops,
       V{"The superspace group 'Pnma(00g)0s0' " + tail}, ""},
      {head + ops, V{"The superspace group " + tail}, ""},
      // With the group in three dimensions, its operations are used.
      {head + "_space_group_ssg_name 'Pnma(00g)0s0'\n_space_group_IT_number 62\n" + ops, V{}, pnma},
      // A place-holder names no superspace group, and gives no operation.
      {head + "_space_group_ssg_name ?\n_space_group_ssg_name_IT .\n", V{}, ""},
      {head + "loop_\n_space_group_symop_ssg_id\n_space_group_symop_ssg_operation_algebraic\n1 ?\n", V{}, ""},
      // The older spelling, _symmetry_ssg_*, in every form.
      {head + "_symmetry_ssg_name 'Cmc2_1(00g)000'\n" + oldOps, V{"The superspace group 'Cmc2_1(00g)000' " + tail},
       ""},
      {head + "_symmetry_ssg_name_IT 36.1.9.3\n" + oldOps, V{"The superspace group '36.1.9.3' " + tail}, ""},
      {head + "_symmetry_ssg_name_WJJ 'C^Cmc2_1^_1(00g)'\n", V{"The superspace group 'C^Cmc2_1^_1(00g)' " + tail},
       ""},
      {head + oldOps, V{"The superspace group " + tail}, ""},
      {head + "_symmetry_ssg_name 'Cmc2_1(00g)000'\n_symmetry_Int_Tables_number 36\n" + oldOps, V{}, cmc21},
  };
  for (const Case& c : cases) {
    FakeMessages messages;
    Read t(c.text);
    EXPECT_EQ(messages.shown, c.shown) << c.text;
    EXPECT_EQ(t.r.Atoms.size(), 1u) << c.text;
    // No operation in four coordinates is read as one in three: the
    // operations are those of the group in three dimensions, or none.
    EXPECT_EQ(t.r.WS->Symmetry, c.symmetry) << c.text;
  }
}

TEST(CIFImporter, WarningsAboutAnAtomNameTheFile) {
  const std::string head = "data_x\nloop_\n_atom_site_label\n_atom_site_fract_x\n_atom_site_fract_y\n";
  struct Case {
    std::string rows;
    std::string shown;
  };
  const Case cases[] = {
      {"Na1 0.5 0.5\nCl1 ? 0.5\n",
       "1 atom of the CIF file \"t.cif\" was left out: its coordinates are unknown ('?' or '.')."},
      {"Na1 0.5 0.5\nQq1 0.5 0.5\n",
       "1 atom of the CIF file \"t.cif\" names no element the program knows (Qq1); it is drawn once, without its "
       "symmetry copies."},
  };
  for (const Case& c : cases) {
    FakeMessages messages;
    Read t(head + c.rows);
    EXPECT_EQ(messages.shown, V{c.shown}) << c.rows;
  }
}

TEST(CIFImporter, LoopHeaderFollowedByLoopBindsNothing) {
  Read t("data_x\nloop_\n_atom_site_label\n_atom_site_fract_x\nloop_\n_symmetry_equiv_pos_as_xyz\n'x,y,z'\n");
  EXPECT_TRUE(t.r.Atoms.empty());
  EXPECT_EQ(t.r.WS->Symmetry, "x,y,z.");
}

TEST(CIFImporter, TextFieldsAreValues) {
  Read t("data_x\n_publ_section_title\n;\n Two lines\n of title\n;\n"
         "_symmetry_equiv_pos_as_xyz\n;\nx,y,z\n;\n_cell_length_a 2\n");
  EXPECT_EQ(t.r.WS->Symmetry, "x,y,z.");
  EXPECT_EQ(t.r.WS->Cell[0], 2.0);
}

TEST(CIFImporter, ProgressIsTheFractionOfTheFileRead) {
  const std::string text = "data_x\nloop_\n_atom_site_label\n_atom_site_fract_x\nA1 0.1\nA2 0.2\n";
  Read t(text);
  ASSERT_EQ(t.r.Progress.size(), 2u);
  // A1 is delivered when the line of A2 has been taken, A2 at the end.
  EXPECT_DOUBLE_EQ(t.r.Progress[0], 1.0);
  EXPECT_DOUBLE_EQ(t.r.Progress[1], 1.0);
  const std::string head = "data_x\nloop_\n_atom_site_label\n_atom_site_fract_x\nA1 0.1\nA2 0.2\n";
  const std::string tail = "#" + std::string(60, '-') + "\n";
  Read two(head + tail);
  ASSERT_EQ(two.r.Progress.size(), 2u);
  EXPECT_DOUBLE_EQ(two.r.Progress[0], static_cast<double>(head.size()) / static_cast<double>(head.size() + tail.size()));
  EXPECT_DOUBLE_EQ(two.r.Progress[1], 1.0);
}

TEST(CIFImporter, CancelStopsTheReadingButDeliversTheWorksheet) {
  std::string text = "data_x\n_cell_length_a 4\nloop_\n_atom_site_label\n_atom_site_fract_x\n";
  for (int i = 0; i < 100; ++i) text += "A" + std::to_string(i) + " 0.5\n";
  // Checks: after data_x, _cell_length_a item, then one per loop value.
  Read t(text, 2 + 7);
  EXPECT_EQ(t.r.WS->Cell[0], 4.0);
  // Values A0 0.5 A1 0.5 A2 0.5 A3 were bound; A3 is not delivered.
  ASSERT_EQ(t.r.Atoms.size(), 3u);
  EXPECT_EQ(t.r.Atoms.back().Name, "A2");
  EXPECT_EQ(t.r.Events.back(), "Finish");
  EXPECT_EQ(t.r.Events[t.r.Events.size() - 2], "NewWorkSheet1");
  for (const auto& e : t.r.Events) EXPECT_EQ(e.rfind("SaveAtomNum", 0), std::string::npos);
}

TEST(CIFImporter, CancelAfterABlockLevelTokenStopsAtOnce) {
  Read t("data_x\n_cell_length_a 4\n_atom_site_label A1\n", 0);
  EXPECT_EQ(t.r.Events, (V{"Start", "DataName x", "NewWorkSheet1", "Finish"}));
  EXPECT_EQ(t.r.WS->Title, "x");
  EXPECT_EQ(t.r.WS->Cell[0], 1.0);
}

TEST(CIFImporter, BlockWithoutAtomsIsNoError) {
  Read t("data_cellonly\n_cell_length_a 4\n");
  EXPECT_EQ(t.r.Events, (V{"Start", "DataName cellonly", "SaveAtomNum 0 0", "NewWorkSheet1", "Finish"}));
  EXPECT_EQ(t.r.WS->Cell[0], 4.0);
  EXPECT_TRUE(t.r.Atoms.empty());
}

TEST(CIFImporter, ModeZeroReadsNothing) {
  TempFolder folder;
  Recorder r;
  r.Mode = 0;
  r.Import(folder.Write("t.cif", "data_x\n_cell_length_a 4\n"));
  EXPECT_EQ(r.Events, (V{"Start", "NewWorkSheet1", "Finish"}));
  EXPECT_EQ(r.WS->Cell[0], 1.0);
}

TEST(CIFImporter, ImportNthDataReadsTheChosenBlock) {
  TempFolder folder;
  const auto file = folder.Write("t.cif",
                                 "data_a\n_cell_length_a 1.5\n_atom_site_label A1\n"
                                 "data_b\n_cell_length_a 2.5\nloop_\n_atom_site_label\nB1\nB2\n"
                                 "data_c\n_cell_length_a 3.5\n_atom_site_label C1\n");
  Recorder r;
  r.ImportNthData(file, 1);
  EXPECT_EQ(r.Events, (V{"Start", "DataName b", "NewAtom B1", "NewAtom B2", "NewWorkSheet1", "Finish"}));
  EXPECT_EQ(r.WS->Title, "b");
  EXPECT_EQ(r.WS->Cell[0], 2.5);
}

TEST(CIFImporter, MissingFileIsReportedBeforeAnyEvent) {
  Recorder r;
  try {
    r.Import("/nonexistent/folder/none.cif");
    FAIL();
  } catch (const CIFImporterException& e) {
    EXPECT_EQ(e.Message, "File not found.");
    EXPECT_EQ(e.ClassName(), "CIFImporterException");
  }
  TempFolder folder;
  EXPECT_THROW(r.Import(folder.Path()), CIFImporterException); // a folder
  EXPECT_THROW(r.Import(""), CIFImporterException);
  EXPECT_TRUE(r.Events.empty());
}

TEST(CIFImporter, PipesAndDevicesCannotBeOpened) {
  TempFolder folder;
  const auto fifo = folder.Path() / "pipe.cif";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  Recorder r;
  try {
    r.Import(fifo);
    FAIL();
  } catch (const CIFImporterException& e) {
    EXPECT_EQ(e.Message, "Coludn't open \"pipe.cif\".");
  }
  EXPECT_THROW(r.Import("/dev/zero"), CIFImporterException);
  EXPECT_TRUE(r.Events.empty());
}

TEST(CIFImporter, UnreadableFileCannotBeOpened) {
  if (::geteuid() == 0) GTEST_SKIP() << "root reads every file";
  TempFolder folder;
  const auto file = folder.Write("locked.cif", "data_x\n");
  std::filesystem::permissions(file, std::filesystem::perms::none);
  Recorder r;
  try {
    r.Import(file);
    FAIL();
  } catch (const CIFImporterException& e) {
    EXPECT_EQ(e.Message, "Coludn't open \"locked.cif\".");
  }
}

TEST(CIFImporter, LoadSymmetryReadsTheSuitesTable) {
  TempFolder folder;
  std::filesystem::create_directories(folder.Path() / "Resources");
  folder.Write("Resources/Symmetry",
               "  1  0 P1\n*x,y,z.\n 14  1 P21/c\n*x,y,z;\n*-x,1/2+y,\n1/2-z.\n 15  0 C2/c\n*x,y,z.\n");
  struct Restore {
    std::filesystem::path saved = mGlobals::gResourcesFolder;
    ~Restore() { mGlobals::gResourcesFolder = saved; }
  } restore;
  Recorder r;
  mGlobals::gResourcesFolder = folder.Path() / "Resources";
  auto ws = r.LoadSymmetry("14");
  EXPECT_EQ(ws->Symmetry, "x,y,z;\n-x,1/2+y,1/2-z.");
  EXPECT_FALSE(ws->IsCenterOfSymmetry);
  ws = r.LoadSymmetry("1");
  EXPECT_EQ(ws->Symmetry, "x,y,z.");
  EXPECT_TRUE(ws->IsCenterOfSymmetry);
  EXPECT_FALSE(r.IsSymmetryNoWrong());
  ws = r.LoadSymmetry("99");
  EXPECT_EQ(ws->Symmetry, "");
  EXPECT_TRUE(r.IsSymmetryNoWrong());
  // Falls back to the folder two levels above.
  Recorder deep;
  mGlobals::gResourcesFolder = folder.Path() / "Resources" / "a" / "b";
  EXPECT_EQ(deep.LoadSymmetry("15")->Symmetry, "x,y,z.");
  Recorder none;
  mGlobals::gResourcesFolder = folder.Path() / "nothing";
  EXPECT_THROW(none.LoadSymmetry("1"), CIFImporterException);
}

} // namespace
