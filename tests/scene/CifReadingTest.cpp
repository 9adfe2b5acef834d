// Real-world forms of CIF files, each loaded through the scene as the window
// loads it: space groups given by name or number only, CIF 2.0 strings, the
// data block that holds the atoms, byte-order marks, atoms without a known
// place, quoted values that read like tags, superspace groups, and files
// that give nothing to draw.  Each case checks the spheres
// of the display range 0..1 on every axis, the cell and the messages shown.
#include "ElementTableEnvironment.h"
#include "FakeMessages.h"
#include "LoadTestSupport.h"

#include "import/CIFImporterException.h"
#include "scene/ModelOpenGL.h"
#include "worksheet/WorkSheet1.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string>
#include <vector>

namespace {

std::filesystem::path Data(const std::string& name) { return std::filesystem::path(LUMIVANE_TEST_DATA) / name; }
std::filesystem::path Case(const std::string& name) { return Data("cif-cases/" + name); }

struct Drawn {
  const char* file;
  std::int64_t spheres;
  double cellA;
  const char* title;
  std::vector<std::string> messages;
};

void PrintTo(const Drawn& d, std::ostream* os) { *os << d.file; }

class CifReading : public ::testing::TestWithParam<Drawn> {};

TEST_P(CifReading, SpheresCellTitleAndMessages) {
  const Drawn& d = GetParam();
  FakeMessages messages;
  ModelOpenGL s;
  const auto file = std::string(d.file).find('/') == std::string::npos ? Case(d.file) : Data(d.file);
  ASSERT_TRUE(s.InitializeWithCIF(nullptr, file, true));
  ASSERT_TRUE(s.HQAtoms);
  EXPECT_EQ(s.HQAtoms->GetSize(), d.spheres);
  EXPECT_EQ(s.HQAtoms->GetVisibleSize(), d.spheres);
  EXPECT_DOUBLE_EQ(s.WorkSheet1->Cell[0], d.cellA);
  EXPECT_EQ(s.Myname, d.title);
  EXPECT_EQ(messages.shown, d.messages);
}

const char* kLeftOut = "2 atoms of the CIF file \"rutile_unknown_xyz.cif\" were left out: their coordinates are "
                       "unknown ('?' or '.').";
const char* kUnknownGroup = "The space group 'Q 7 x' of the CIF file \"unknown_group.cif\" is not known; only the "
                            "listed atoms are drawn.";
const char* kSuperspaceGroup = "The superspace group 'Pmmm(00g)s00' of the CIF file \"superspace.cif\" is not "
                               "supported; only the listed atoms are drawn.";
const char* kNotOperations =
    "2 values given as symmetry operations in the CIF file \"rocksalt_centring_not_operations.cif\" are not "
    "operations ('abc', 'x,y+1/2'); they are left out.";
const char* kSuperspaceOldName = "The superspace group 'Cmc2_1(00g)000' of the CIF file \"superspace_symmetry_ssg.cif\" "
                                 "is not supported; only the listed atoms are drawn.";
// The word about a superspace group given by its operations alone.
std::string SuperspaceOperations(const std::string& file) {
  return "The superspace group of the CIF file \"" + file + "\" is not supported; only the listed atoms are drawn.";
}

INSTANTIATE_TEST_SUITE_P(
    Files, CifReading,
    ::testing::Values(
        // A space group named, no operations listed.
        Drawn{"rocksalt_hm.cif", 27, 5.6402, "NaCl", {}},
        Drawn{"rutile_hm.cif", 15, 4.5937, "rutile", {}},
        Drawn{"rutile_hall.cif", 15, 4.5937, "rutile", {}},
        Drawn{"rutile_number.cif", 15, 4.5937, "rutile", {}},
        Drawn{"./zeolite_gismondine.cif", 86, 9.843, "Gismondine", {}},
        // Triple-quoted strings holding a tag line, a data_ line and a ';' line.
        Drawn{"cif2_strings.cif", 15, 4.5937, "rutile", {}},
        // The atoms are in the second block: read silently, named after it.
        Drawn{"global_first.cif", 15, 4.5937, "I", {}},
        // Two blocks with atoms: the first is drawn and names the model.
        Drawn{"two_blocks.cif", 15, 4.5937, "first", {}},
        Drawn{"bom.cif", 15, 4.5937, "rutile", {}},
        // Ti and O drawn; the two H with a '?' or '.' coordinate left out.
        Drawn{"rutile_unknown_xyz.cif", 15, 4.5937, "rutile", {kLeftOut}},
        // The listed atoms alone: Ti on the 8 corners, O at z = 0 and 1.
        Drawn{"unknown_group.cif", 10, 4.5937, "rutile", {kUnknownGroup}},
        // Quoted, double-quoted, triple-quoted and text-field values that
        // begin with '_' are values of their loop, not tags.
        Drawn{"rocksalt_quoted_tags.cif", 27, 5.6402, "NaCl", {}},
        Drawn{"rocksalt_quoted_tags_cif2.cif", 27, 5.6402, "NaCl", {}},
        // Quoted data_, loop_, save_, global_ and stop_ are values of their
        // loop too, before or after the cell, in CIF 1.1 and 2.0.
        Drawn{"rocksalt_quoted_keywords_before_cell.cif", 27, 5.6402, "NaCl", {}},
        Drawn{"rocksalt_quoted_keywords_after_cell.cif", 27, 5.6402, "NaCl", {}},
        Drawn{"rocksalt_quoted_keywords_cif2.cif", 27, 5.6402, "NaCl", {}},
        // The four centring operations drawn; '?' and '.' are passed over,
        // 'abc' and an operation cut short are left out with a word.
        Drawn{"rocksalt_centring_not_operations.cif", 27, 5.6402, "NaCl", {kNotOperations}},
        // A revision-history loop naming tags, before the atoms.
        Drawn{"rocksalt_revision_history.cif", 27, 5.6402, "NACL", {}},
        // A superspace group alone, by name or by operations in x1..x4: the
        // listed atoms alone, and a word about it.
        Drawn{"superspace.cif", 10, 4.5937, "modulated", {kSuperspaceGroup}},
        Drawn{"superspace_xyz_ops.cif", 10, 4.5937, "modulated", {SuperspaceOperations("superspace_xyz_ops.cif")}},
        // The same in the older spelling (_symmetry_ssg_*), a modulated
        // strontium niobate: Sr and Nb on the faces x = 0 and 1.
        Drawn{"superspace_symmetry_ssg.cif", 6, 3.9544, "Sr2Nb2O7", {kSuperspaceOldName}},
        Drawn{"superspace_symmetry_ssg_ops_only.cif", 6, 3.9544, "Sr2Nb2O7",
              {SuperspaceOperations("superspace_symmetry_ssg_ops_only.cif")}},
        // Beside a group in three dimensions it is passed over.
        Drawn{"superspace_basic_group.cif", 15, 4.5937, "modulated", {}}),
    [](const ::testing::TestParamInfo<Drawn>& info) {
      std::string name;
      for (const char* c = info.param.file; *c; ++c)
        if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
      return name;
    });

TEST(CifReading, OperationsFromTheGroupAreHandedOnAsListedOperations) {
  FakeMessages messages;
  for (const char* file : {"rutile_hm.cif", "rutile_hall.cif", "rutile_number.cif"}) {
    ModelOpenGL s;
    ASSERT_TRUE(s.InitializeWithCIF(nullptr, Case(file), true));
    const std::string& sym = s.WorkSheet1->Symmetry;
    // Operations joined by ';' and closed by '.', the identity first.
    EXPECT_EQ(sym.substr(0, 6), "x,y,z;") << file;
    EXPECT_EQ(sym.back(), '.') << file;
    EXPECT_EQ(std::count(sym.begin(), sym.end(), ';'), 15) << file;
    EXPECT_NE(sym.find("-y+1/2,x+1/2,z+1/2"), std::string::npos) << file;
  }
  // A file that lists its operations keeps them as listed, whatever it names.
  ModelOpenGL listed;
  ASSERT_TRUE(listed.InitializeWithCIF(nullptr, Data("LaCl3.cif"), true));
  EXPECT_EQ(listed.WorkSheet1->Symmetry, "x, y, z.");
  EXPECT_TRUE(messages.shown.empty());
}

TEST(CifReading, AnOperationThatIsUnknownOrNamesNoneIsNotUsed) {
  // Rock salt named F m -3 m, with one operation value that is no
  // operation, under each tag the operations are read from: the group's
  // operations are used, as for a file that lists none.
  const std::string head = "data_NaCl\n_cell_length_a 5.6402\n_cell_length_b 5.6402\n_cell_length_c 5.6402\n"
                           "_cell_angle_alpha 90\n_cell_angle_beta 90\n_cell_angle_gamma 90\n"
                           "_symmetry_space_group_name_H-M 'F m -3 m'\n";
  const std::string atoms = "loop_\n_atom_site_label\n_atom_site_type_symbol\n_atom_site_fract_x\n"
                            "_atom_site_fract_y\n_atom_site_fract_z\nNa1 Na 0 0 0\nCl1 Cl 0.5 0.5 0.5\n";
  struct Value {
    const char* text;
    std::vector<std::string> messages;
  };
  const Value values[] = {
      {"?", {}},
      {".", {}},
      {"abc",
       {"1 value given as a symmetry operation in the CIF file \"op.cif\" is not an operation ('abc'); it is left "
        "out."}},
  };
  wstest::TempFolder dir;
  for (const char* tag : {"_symmetry_equiv_pos_as_xyz", "_space_group_symop_operation_xyz",
                          "_space_group_symop.operation_xyz", "_pdbx_struct_oper_list.symmetry_operation"}) {
    for (const Value& v : values) {
      const std::string text = head + tag + " " + v.text + "\n" + atoms;
      FakeMessages messages;
      ModelOpenGL s;
      ASSERT_TRUE(s.InitializeWithCIF(nullptr, dir.WriteBytes("op.cif", text), true)) << text;
      ASSERT_TRUE(s.HQAtoms);
      EXPECT_EQ(s.HQAtoms->GetSize(), 27) << text;
      EXPECT_EQ(messages.shown, v.messages) << text;
      // The 192 operations of the group, none of them the value.
      const std::string& sym = s.WorkSheet1->Symmetry;
      EXPECT_EQ(std::count(sym.begin(), sym.end(), ';'), 191) << text;
      EXPECT_EQ(sym.find_first_of("?abc"), std::string::npos) << text;
    }
  }
}

TEST(CifReading, FilesWithNothingToDrawOrAValueThatIsNoNumberFailWithAMessage) {
  struct Failing {
    std::filesystem::path file;
    std::string message;
  };
  for (const Failing& f :
       {Failing{Case("no_atoms.cif"), "The CIF file \"no_atoms.cif\" holds no atom positions that the program can read."},
        // Its only loop holds values that read like atom tags.
        Failing{Case("quoted_tags_only.cif"),
                "The CIF file \"quoted_tags_only.cif\" holds no atom positions that the program can read."},
        Failing{Data("PDB_4INS_head.cif"),
                "The CIF file \"PDB_4INS_head.cif\" holds no atom positions that the program can read."},
        Failing{Case("not_a_number.cif"),
                "The value half in line 14 of the CIF file \"not_a_number.cif\" is not a number; a number for "
                "_atom_site_fract_y (an atom's fractional y) was expected there."},
        Failing{Case("cif2_list_coordinate.cif"),
                "The value [0.3053 0.3053] in line 15 of the CIF file \"cif2_list_coordinate.cif\" is not a number; "
                "a number for _atom_site_fract_x (an atom's fractional x) was expected there."}}) {
    FakeMessages messages;
    ModelOpenGL s;
    try {
      s.InitializeWithCIF(nullptr, f.file, true);
      ADD_FAILURE() << f.file << " loaded";
    } catch (const CIFImporterException& e) {
      EXPECT_EQ(e.Message, f.message);
    }
    EXPECT_FALSE(s.HQAtoms && s.HQAtoms->GetSize() > 0);
  }
}

}  // namespace
