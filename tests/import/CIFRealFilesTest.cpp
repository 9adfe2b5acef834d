// The reader over real CIF files from public databases (tests/data), and
// over malformed inputs: every file reads or fails with the reader's own
// exception, never a crash or a hang.
#include "CIFTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

using ciftest::Recorder;
using ciftest::TempFolder;

namespace {

using V = std::vector<std::string>;
using Cell = std::array<double, 6>;
// Conversion factor 8π² that turns an isotropic U into the B value the reader stores as Thermal:
// 0.02551 × 78.957 ≈ 2.014 for the lead atom checked below.
constexpr double kU2B = 8.0 * 9.8696044011;

// Resolves a file name against the test data folder that the build passes in as
// LUMIVANE_TEST_DATA.
std::filesystem::path Data(const std::string& name) { return std::filesystem::path(LUMIVANE_TEST_DATA) / name; }

// Counts symmetry operations as one more than the number of ';' separators, so "x,y,z;-x,-y,z."
// gives 2 and the closing '.' adds nothing; an empty string counts as 0, not 1.
std::size_t OperationCount(const std::string& symmetry) {
  return symmetry.empty() ? 0 : 1 + static_cast<std::size_t>(std::count(symmetry.begin(), symmetry.end(), ';'));
}

// Expected results for one real file: the title, the cell as a, b, c, alpha, beta, gamma, the
// symmetry number compared as text, the number of operations and the number of atoms.
struct RealFile {
  std::string file;
  std::string title;
  Cell cell;
  std::string symNo;
  std::size_t operations;
  std::size_t atoms;
};

// Lets gtest print only the file name of a failing parameter rather than a byte dump of the whole
// struct.
void PrintTo(const RealFile& f, std::ostream* os) { *os << f.file; }

class CIFRealFiles : public ::testing::TestWithParam<RealFile> {};

TEST_P(CIFRealFiles, ReadWithCellOperationsAndAtoms) {
  const RealFile& f = GetParam();
  Recorder r;
  // ASSERT stops this case on any exception, so the dereferences of r.WS below never run after a
  // failed import.
  ASSERT_NO_THROW(r.Import(Data(f.file))) << f.file;
  ASSERT_TRUE(r.WS);
  EXPECT_EQ(r.WS->Title, f.title);
  // Exact equality: each cell value must come out identical to the literal, with any parenthesised
  // uncertainty dropped.
  EXPECT_EQ(r.WS->Cell, f.cell);
  EXPECT_EQ(r.WS->m_sSymNo, f.symNo);
  // A file without symmetry must give an empty string, since OperationCount maps that to 0.
  EXPECT_EQ(OperationCount(r.WS->Symmetry), f.operations);
  if (!r.WS->Symmetry.empty()) {
    // Every non-empty symmetry string ends with '.', the terminator that OperationCount relies on
    // not being a separator.
    EXPECT_EQ(r.WS->Symmetry.back(), '.');
  }
  EXPECT_EQ(r.Atoms.size(), f.atoms);
  // None of these files sets the physical-scale flag.
  EXPECT_FALSE(r.WS->IsPhysicalScale);
  EXPECT_EQ(r.Events.front(), "Start");
  EXPECT_EQ(r.Events.back(), "Finish");
  // Each progress value reported during the import must lie in (0, 1]; a report of exactly 0
  // fails.
  for (double p : r.Progress) {
    EXPECT_GT(p, 0.0);
    EXPECT_LE(p, 1.0);
  }
}

// One case per file, named by CaseName from the file name; the PDB header file checks that a cell
// and symmetry read with zero atoms.
INSTANTIATE_TEST_SUITE_P(
    Databases, CIFRealFiles,
    ::testing::Values(
        RealFile{"AFLOW_mC24.cif", "findsym-output", Cell{12.061, 4.836, 5.383, 90, 103.12, 90}, "15", 8, 4},
        RealFile{"AMCSD_meteorite.cif", "global", Cell{4.097, 5.0462, 4.4946, 90, 90, 90}, "0", 8, 2},
        RealFile{"B-IncStrDb_Ccmm.cif", "mod1023433188", Cell{10.933, 6.312, 7.944, 90, 90, 90}, "0", 16, 6},
        RealFile{"CCDC_1446529_Pm-3m.cif", "MAPbBr3_RT", Cell{5.9328, 5.9328, 5.9328, 90, 90, 90}, "221", 48, 8},
        RealFile{"COD_1540955_aP16.cif", "1540955", Cell{6.558, 12.628, 6.554, 100.43, 107.53, 100.48}, "1", 1,
                 16},
        RealFile{"COD_7228524.cif", "7228524", Cell{4.3125, 4.3125, 4.9711, 90, 90, 120}, "152", 6, 1},
        RealFile{"ETV_triclinic.cif", "ETV", Cell{8.7503, 9.6479, 10.2719, 105.72, 100.19, 97.02}, "2", 2, 21},
        RealFile{"ITG_monoclinic.cif", "ITG", Cell{12.7411, 12.6989, 20.9991, 90, 96.29, 90}, "10", 4, 50},
        RealFile{"LaCl3.cif", "LaCl3", Cell{7.60296570, 7.60296570, 4.37540800, 90, 90, 120}, "1", 1, 8},
        RealFile{"PDB_4INS_head.cif", "4INS", Cell{82.5, 82.5, 34, 90, 90, 120}, "146", 3, 0},
        RealFile{"ReS2.cif", "ReS2", Cell{6.41910000, 6.52305930, 7.04466251, 91.77954616, 103.97424201, 118.83663410},
                 "1", 1, 12},
        RealFile{"extra_blank_field.cif", "global", Cell{7.069, 8.722, 6.566, 90, 113.86, 90}, "14", 4, 8},
        RealFile{"needs_to_be_wrapped.cif", "Tetrapropylammonium_ZSM-5", Cell{20.022, 19.899, 13.383, 90, 90, 90},
                 "62", 8, 59},
        RealFile{"no42.cif", "ATO", Cell{20.914, 20.914, 5.061, 90, 90, 120}, "166", 36, 5},
        RealFile{"zeolite_clo.cif", "CLO", Cell{25.84, 25.84, 25.84, 90, 90, 90}, "221", 48, 19},
        RealFile{"zeolite_gismondine.cif", "Gismondine", Cell{9.843, 10.023, 10.616, 90, 90, 92.417}, "14", 4, 20}),
    [](const ::testing::TestParamInfo<RealFile>& info) { return ciftest::CaseName(info.param.file); });

// Every file of the data folder, present or added later, reads or fails
// cleanly.
TEST(CIFRealFiles, EveryFileReadsOrFailsWithTheReadersException) {
  // Counts the .cif files found; the 16 listed above plus INTENTIONALLY_BAD_CIF.cif make the 17
  // required at the end.
  std::size_t files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(LUMIVANE_TEST_DATA)) {
    // Only .cif files are tried, so other files in the folder are ignored.
    if (entry.path().extension() != ".cif") continue;
    ++files;
    Recorder r;
    try {
      r.Import(entry.path());
      // A successful import must have finished with a Finish event.
      EXPECT_EQ(r.Events.back(), "Finish") << entry.path();
    } catch (const CIFImporterException& e) {
      // Only the reader's own exception is caught; any other exception escapes and fails the test.
      EXPECT_FALSE(e.Message.empty()) << entry.path();
    }
  }
  EXPECT_GE(files, 17u);
}

TEST(CIFRealFiles, IntentionallyBadFileFailsWithAClearMessage) {
  Recorder r;
  try {
    r.Import(Data("INTENTIONALLY_BAD_CIF.cif"));
    // Reached only if the import returned normally.
    FAIL() << "no exception";
  } catch (const CIFImporterException& e) {
    // Its quoted values all read; its misspelt loop_ leaves a coordinate
    // item whose value is the next tag.
    EXPECT_EQ(e.Message,
              "The value _atom_site_occupancy in line 64 of the CIF file \"INTENTIONALLY_BAD_CIF.cif\" is not a "
              "number; a number for _atom_site_fract_z (an atom's fractional z) was expected there.");
  }
  // The failure happens inside the atom loop, before the worksheet event that in a good file
  // follows the last atom, so neither that event nor Finish may appear.
  EXPECT_EQ(std::count(r.Events.begin(), r.Events.end(), "NewWorkSheet1"), 0);
  EXPECT_EQ(std::count(r.Events.begin(), r.Events.end(), "Finish"), 0);
}

TEST(CIFRealFiles, PerovskiteFieldByField) {
  Recorder r;
  r.Import(Data("CCDC_1446529_Pm-3m.cif"));
  // _cell_length_a 5.9328(14)
  EXPECT_EQ(r.WS->Cell[0], 5.9328);
  const std::string& s = r.WS->Symmetry;
  // Operations are joined with ';' and keep the spacing they have in the file; the full string
  // holds 48 of them.
  EXPECT_EQ(s.substr(0, 30), "x, y, z;-x, -y, z;-x, y, -z;x,");
  EXPECT_EQ(s.substr(s.size() - 38), "-z, -y, x;-z, y, -x;z, -y, -x;z, y, x.");
  ASSERT_EQ(r.Atoms.size(), 8u);
  const Atom& pb = r.Atoms[0];
  EXPECT_EQ(pb.Name, "Pb01");
  // Type holds the atomic number: Pb 82, C 6, N 7.
  EXPECT_EQ(pb.Type, 82);
  EXPECT_EQ(pb.X, 0.5);
  EXPECT_EQ(pb.Y, 0.5);
  EXPECT_EQ(pb.Z, 0.5);
  EXPECT_EQ(pb.Thermal, 0.02551 * kU2B); // 0.02551(17)
  EXPECT_EQ(pb.Occupancy, 1.0);
  const Atom& c1 = r.Atoms[2];
  EXPECT_EQ(c1.Name, "C1");
  EXPECT_EQ(c1.Type, 6);
  EXPECT_EQ(c1.Y, -0.120); // -0.120(5)
  EXPECT_EQ(c1.Thermal, 0.030 * kU2B);
  // Fractional occupancies are kept as written, not rounded up to 1.
  EXPECT_EQ(c1.Occupancy, 0.0417);
  EXPECT_EQ(r.Atoms[7].Name, "N3");
  EXPECT_EQ(r.Atoms[7].Type, 7);
  EXPECT_EQ(r.Atoms[7].Z, 0.069);
}

TEST(CIFRealFiles, SeifertiteFieldByField) {
  // A multi-line text field before the cell, symmetry from
  // _space_group_symop_operation_xyz, U values, no occupancy column.
  Recorder r;
  r.Import(Data("AMCSD_meteorite.cif"));
  // The operations come out in file order, with no spaces because the file has none.
  EXPECT_EQ(r.WS->Symmetry,
            "x,y,z;x,-y,1/2+z;-x,y,1/2-z;1/2-x,1/2+y,z;1/2+x,1/2-y,-z;1/2+x,1/2+y,1/2-z;1/2-x,1/2-y,1/2+z;-x,-y,-z.");
  ASSERT_EQ(r.Atoms.size(), 2u);
  EXPECT_EQ(r.Atoms[0].Name, "Si");
  EXPECT_EQ(r.Atoms[0].Type, 14);
  EXPECT_EQ(r.Atoms[0].Y, 0.15220);
  EXPECT_EQ(r.Atoms[0].Thermal, 0.01013 * kU2B);
  // With no occupancy column, occupancy is 0.0, not 1.0.
  EXPECT_EQ(r.Atoms[0].Occupancy, 0.0);
  EXPECT_EQ(r.Atoms[1].Name, "O");
  EXPECT_EQ(r.Atoms[1].Type, 8);
  EXPECT_EQ(r.Atoms[1].Z, 0.91860);
  // The full event order is pinned: the data block name, each atom, the worksheet only after the
  // last atom, then Finish.
  EXPECT_EQ(r.Events, (V{"Start", "DataName global", "NewAtom Si", "SaveAtomNum 0 2", "NewAtom O", "NewWorkSheet1",
                         "Finish"}));
}

TEST(CIFRealFiles, LabelsAndTypeSymbolsWithCharges) {
  Recorder cod;
  cod.Import(Data("COD_1540955_aP16.cif"));
  ASSERT_EQ(cod.Atoms.size(), 16u);
  EXPECT_EQ(cod.WS->Symmetry, "x,y,z.");
  EXPECT_EQ(cod.Atoms[0].Name, "K4");
  // The charge suffix in the type symbol is ignored, so K+1 gives 19, Se-2 gives 34 and As+3 gives
  // 33.
  EXPECT_EQ(cod.Atoms[0].Type, 19); // K+1
  // Coordinates outside [0, 1), such as -0.1465 and 1.2284, are kept as written, not wrapped into
  // the cell.
  EXPECT_EQ(cod.Atoms[0].X, -0.1465);
  EXPECT_EQ(cod.Atoms[1].Name, "Se1");
  EXPECT_EQ(cod.Atoms[1].Type, 34); // Se-2
  EXPECT_EQ(cod.Atoms[1].Z, 1.2284);
  EXPECT_EQ(cod.Atoms[5].Type, 33); // As+3
  EXPECT_EQ(cod.Atoms[0].Occupancy, 1.0);

  Recorder lacl;
  lacl.Import(Data("LaCl3.cif"));
  EXPECT_EQ(lacl.WS->Symmetry, "x, y, z.");
  EXPECT_EQ(lacl.Atoms[0].Name, "La0");
  EXPECT_EQ(lacl.Atoms[0].Type, 57);
  EXPECT_EQ(lacl.Atoms[2].Name, "Cl2");
  EXPECT_EQ(lacl.Atoms[2].Type, 17);
  EXPECT_EQ(lacl.Atoms[2].X, 0.69490400);

  Recorder gis;
  gis.Import(Data("zeolite_gismondine.cif"));
  EXPECT_EQ(gis.Atoms[0].Name, "CA");
  EXPECT_EQ(gis.Atoms[0].Type, 20);
  EXPECT_EQ(gis.Atoms[0].Occupancy, 0.92);
  // Expected without the 8π² factor, unlike the U values in the tests above.
  EXPECT_EQ(gis.Atoms[0].Thermal, 1.39);
  EXPECT_EQ(gis.Atoms[14].Name, "H2O1");
  EXPECT_EQ(gis.Atoms[14].Type, 8); // O2-(H2O): the letters that open the symbol
  EXPECT_EQ(gis.Atoms[19].Thermal, 17.25);

  // Labels with parentheses, '?' thermal values, uncertainties.
  Recorder inc;
  inc.Import(Data("B-IncStrDb_Ccmm.cif"));
  ASSERT_EQ(inc.Atoms.size(), 6u);
  EXPECT_EQ(inc.Atoms[0].Name, "K(1)");
  EXPECT_EQ(inc.Atoms[0].Type, 19);
  // A '?' thermal value reads as 0.0.
  EXPECT_EQ(inc.Atoms[0].Thermal, 0.0);
  EXPECT_EQ(inc.Atoms[1].Z, 0.320);
  EXPECT_EQ(inc.Atoms[5].Name, "O(3)");
  EXPECT_EQ(inc.Atoms[5].Y, 0.221);
}

TEST(CIFRealFiles, LineEndsDoNotMatter) {
  // Binary mode, so the bytes are read unchanged and no line-end translation hides a '\r'.
  std::ifstream in(Data("AMCSD_meteorite.cif"), std::ios::binary);
  const std::string lf((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Precondition: the reference file uses bare '\n' only, otherwise replacing '\n' would produce
  // doubled or mixed line ends.
  ASSERT_EQ(lf.find('\r'), std::string::npos);
  auto replaced = [&](const std::string& end) {
    std::string out;
    for (char c : lf) c == '\n' ? out += end : out += c;
    return out;
  };
  TempFolder folder;
  Recorder ref;
  ref.Import(Data("AMCSD_meteorite.cif"));
  // Tries CRLF and a lone CR; each rewritten copy must give the same events, cell, symmetry and
  // atoms as the original LF file.
  for (const std::string end : {"\r\n", "\r"}) {
    Recorder r;
    r.Import(folder.Write("ends.cif", replaced(end)));
    EXPECT_EQ(r.Events, ref.Events);
    EXPECT_EQ(r.WS->Cell, ref.WS->Cell);
    EXPECT_EQ(r.WS->Symmetry, ref.WS->Symmetry);
    ASSERT_EQ(r.Atoms.size(), ref.Atoms.size());
    for (std::size_t i = 0; i < r.Atoms.size(); ++i) {
      EXPECT_EQ(r.Atoms[i].Name, ref.Atoms[i].Name);
      EXPECT_EQ(r.Atoms[i].X, ref.Atoms[i].X);
      EXPECT_EQ(r.Atoms[i].Thermal, ref.Atoms[i].Thermal);
    }
  }
}

// ---------------------------------------------------------------------------
// Malformed input

struct BadCase {
  // Case label, used both for printing and, through CaseName, for the gtest case name.
  const char* name;
  std::string text;
  // Exact expected message; an empty string would accept any non-empty message.
  std::string message;
};

// Prints only the case label, since the text can be long or hold binary-looking bytes.
void PrintTo(const BadCase& c, std::ostream* os) { *os << c.name; }

class CIFMalformed : public ::testing::TestWithParam<BadCase> {};

TEST_P(CIFMalformed, FailsWithTheReadersException) {
  const BadCase& c = GetParam();
  TempFolder folder;
  // Every case writes bad.cif, which is why that name appears in each expected message.
  const auto file = folder.Write("bad.cif", c.text);
  Recorder r;
  try {
    r.Import(file);
    FAIL() << c.name << ": no exception";
  } catch (const CIFImporterException& e) {
    if (!c.message.empty()) {
      EXPECT_EQ(e.Message, c.message) << c.name;
    }
    EXPECT_FALSE(e.Message.empty());
  }
  // A failed import must never report Finish.
  EXPECT_EQ(std::count(r.Events.begin(), r.Events.end(), "Finish"), 0) << c.name;
}

const std::string kAtomHeader =
    "data_x\n_cell_length_a 5\nloop_\n_atom_site_label\n_atom_site_fract_x\n_atom_site_fract_y\n_atom_site_fract_z\n";

// Overlong numbers and operations are quoted as their first 40 characters followed by "...": for
// example 'x+4' plus 37 zeros is 40 characters.
INSTANTIATE_TEST_SUITE_P(
    Inputs, CIFMalformed,
    ::testing::Values(
        BadCase{"unterminated text field", kAtomHeader + "A1 0 0 0\n_publ_section_title\n;\nnever closed\n",
                "Unterminated text field: the field that begins in line 10 of the CIF file \"bad.cif\" has no "
                "closing line beginning with ';'."},
        BadCase{"ragged row", kAtomHeader + "A1 0 0 0\nB1 0.5 0.5\n_cell_length_b 6\n",
                "The atom-site loop that begins in line 3 of the CIF file \"bad.cif\" ends with an incomplete row."},
        BadCase{"ragged row at the end of the file", kAtomHeader + "A1 0 0 0\nB1 0.5\n",
                "The atom-site loop that begins in line 3 of the CIF file \"bad.cif\" ends with an incomplete row."},
        BadCase{"loop without columns", "data_x\nloop_\n1 2 3\n",
                "The loop in line 2 of the CIF file \"bad.cif\" has values but no column names."},
        BadCase{"empty file", "", "\"bad.cif\" holds no data block (no data_ line); it is not a CIF file."},
        BadCase{"no data block", "_cell_length_a 5\nloop_\n_atom_site_label\nA1\n",
                "\"bad.cif\" holds no data block (no data_ line); it is not a CIF file."},
        BadCase{"huge cell length", "data_x\n_cell_length_a 1e999\n",
                "The number 1e999 in line 2 of the CIF file \"bad.cif\" is too large."},
        BadCase{"huge coordinate with many digits", kAtomHeader + "A1 " + std::string(400, '9') + " 0 0\n",
                "The number " + std::string(40, '9') + "... in line 8 of the CIF file \"bad.cif\" is too large."},
        BadCase{"coordinate beyond the range of a float", kAtomHeader + "A1 0 -3.5e38 0\n",
                "The number -3.5e38 in line 8 of the CIF file \"bad.cif\" is too large."},
        BadCase{"symmetry operation with a number beyond a float",
                "data_x\nloop_\n_symmetry_equiv_pos_as_xyz\n'x,y,z'\n'x+4" + std::string(38, '0') + ",y,z'\n",
                "The symmetry operation x+4" + std::string(37, '0') +
                    "... in line 5 of the CIF file \"bad.cif\" holds a number that is too large."},
        BadCase{"symmetry operation with a number beyond a double",
                "data_x\n_symmetry_equiv_pos_as_xyz '-x,y,z+1" + std::string(400, '0') + "'\n",
                "The symmetry operation -x,y,z+1" + std::string(32, '0') +
                    "... in line 2 of the CIF file \"bad.cif\" holds a number that is too large."},
        BadCase{"symmetry operation whose fraction is beyond a float",
                "data_x\nloop_\n_symmetry_equiv_pos_as_xyz\nx, y, 1/0.0" + std::string(39, '0') + "1\n",
                "The symmetry operation 1/0.0" + std::string(35, '0') +
                    "... in line 4 of the CIF file \"bad.cif\" holds a number that is too large."},
        BadCase{"huge U", kAtomHeader.substr(0, kAtomHeader.size() - 1) + "\n_atom_site_U_iso_or_equiv\nA1 0 0 0 1e307\n",
                "The number 1e307 in line 9 of the CIF file \"bad.cif\" is too large."},
        BadCase{"zero cell length", "data_x\n_cell_length_a 0\n",
                "The unit cell of the CIF file \"bad.cif\" is not valid: every cell length must be greater than 0 "
                "(a = 0, b = 1, c = 1)."},
        BadCase{"angle out of range", "data_x\n_cell_angle_gamma 180\n",
                "The unit cell of the CIF file \"bad.cif\" is not valid: every cell angle must lie between 0 and 180 "
                "degrees (alpha = 90, beta = 90, gamma = 180)."},
        // A cell value given as unknown is no 0: it is named as unknown.
        BadCase{"cell given as unknown", "data_x\n_cell_length_a ?\n_cell_length_b ?\n_cell_length_c ?\n"
                "_cell_angle_alpha ?\n_cell_angle_beta ?\n_cell_angle_gamma ?\n" +
                    kAtomHeader.substr(kAtomHeader.find("loop_")) + "A1 0 0 0\n",
                "The CIF file \"bad.cif\" does not give its unit cell: a, b, c, alpha, beta and gamma are unknown "
                "('?' or '.'), so its atoms cannot be placed in it."},
        BadCase{"cell length and angle given as unknown", "data_x\n_cell_length_c ?\n_cell_angle_beta .\n",
                "The CIF file \"bad.cif\" does not give its unit cell: c and beta are unknown ('?' or '.'), so its "
                "atoms cannot be placed in it."},
        BadCase{"cell angle given as unknown", kAtomHeader + "A1 0 0 0\n_cell_angle_gamma ?\n",
                "The CIF file \"bad.cif\" does not give its unit cell: gamma is unknown ('?' or '.'), so its atoms "
                "cannot be placed in it."},
        BadCase{"Cartesian positions in a cell given as unknown",
                "data_x\n_cell.length_a ?\n_cell.length_b ?\n_cell.length_c ?\nloop_\n_atom_site.label_atom_id\n"
                "_atom_site.Cartn_x\n_atom_site.Cartn_y\n_atom_site.Cartn_z\nN 1 2 3\n",
                "The CIF file \"bad.cif\" gives no crystal cell, so its atoms cannot be placed in one."},
        BadCase{"Cartesian positions in a cell with an angle given as unknown",
                "data_x\n_cell_length_a 5\n_cell_length_b 5\n_cell_length_c 5\n_cell_angle_gamma ?\nloop_\n"
                "_atom_site_label\n_atom_site_Cartn_x\n_atom_site_Cartn_y\n_atom_site_Cartn_z\nN1 1 2 3\n",
                "The CIF file \"bad.cif\" gives no crystal cell, so its atoms cannot be placed in one."},
        BadCase{"flat cell", "data_x\n_cell_angle_alpha 120\n_cell_angle_beta 120\n_cell_angle_gamma 120\n",
                "The unit cell of the CIF file \"bad.cif\" is not valid: its three angles do not form a cell "
                "(alpha = 120, beta = 120, gamma = 120)."}),
    [](const ::testing::TestParamInfo<BadCase>& info) { return ciftest::CaseName(info.param.name); });

// Random bytes with a fixed seed, so any failing round can be reproduced; the test passes as long
// as each import either returns or throws the reader's exception.
TEST(CIFMalformed, BinaryGarbageNeverCrashes) {
  TempFolder folder;
  std::mt19937 rng(12345);
  for (int round = 0; round < 200; ++round) {
    // rng() % 4000 lies in 0..3999, so every buffer holds 1 to 4000 bytes and is never empty.
    std::string bytes(1 + rng() % 4000, '\0');
    // Keeps only the low 8 bits of each draw, so every byte value 0..255 can occur.
    for (char& c : bytes) c = static_cast<char>(rng() & 0xFF);
    // Every other round, make it look more like a CIF.
    if (round % 2) bytes = "data_g\nloop_\n_atom_site_label\n_atom_site_fract_x\n" + bytes;
    const auto file = folder.Write("garbage.cif", bytes);
    Recorder r;
    try {
      r.Import(file);
    } catch (const CIFImporterException& e) {
      EXPECT_FALSE(e.Message.empty());
    }
  }
  // Pure binary without any data block is refused.
  Recorder r;
  // 1000 zero bytes contain no data_ line, so the import must throw.
  EXPECT_THROW(r.Import(folder.Write("zeros.cif", std::string(1000, '\0'))), CIFImporterException);
}

} // namespace
