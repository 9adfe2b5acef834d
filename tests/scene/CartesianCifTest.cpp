// Atoms given by Cartesian positions, loaded through the scene as the window
// loads a CIF file: a monoclinic and a hexagonal structure, each written with
// fractions and as Cartesian twins (CIF 1.1 names and mmCIF names, without a
// matrix and with a matrix of a frame of their own), give the same spheres at
// the same places.  Small files of real forms are drawn or refused with a
// message: NMR and EM entries without a crystal cell or with one given as
// unknown, rows with both kinds of coordinates (or both B and U, or two
// labels), a conversion given in part or not readable, and positions too
// far outside the cell.
#include "ElementTableEnvironment.h"
#include "FakeMessages.h"
#include "LoadTestSupport.h"

#include "import/CIFImporterException.h"
#include "scene/ModelOpenGL.h"
#include "worksheet/WorkSheet1.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using Cell = std::array<double, 6>;
using Vec = std::array<double, 3>;
using Mat = std::array<Vec, 3>;

struct Site {
  const char* label;
  const char* symbol;
  Vec fraction;
};

struct Structure {
  const char* name;
  Cell cell;
  std::vector<std::string> operations;
  const char* groupName;  // the H-M name an mmCIF file gives instead
  std::vector<Site> sites;
};

// P2_1/c with beta = 104 degrees; an atom at the origin (a special position
// and the cell's corners) among general ones.
Structure Monoclinic() {
  return {"mono",
          {5.21, 6.35, 7.48, 90, 104, 90},
          {"x,y,z", "-x,y+1/2,-z+1/2", "-x,-y,-z", "x,-y+1/2,z+1/2"},
          "P 1 21/c 1",
          {{"Fe1", "Fe", {0, 0, 0}}, {"O1", "O", {0.213, 0.337, 0.118}}, {"C1", "C", {0.621, 0.084, 0.409}}}};
}

// P6_3 with gamma = 120 degrees.
Structure Hexagonal() {
  return {"hex",
          {3.25, 3.25, 5.21, 90, 90, 120},
          {"x,y,z", "-y,x-y,z", "-x+y,-x,z", "-x,-y,z+1/2", "y,-x+y,z+1/2", "x-y,x,z+1/2"},
          "P 63",
          {{"Zn1", "Zn", {0, 0, 0}}, {"O1", "O", {0.318, 0.171, 0.377}}}};
}

// The standard orthogonalisation of mmCIF and PDB files: a along x, b in the
// x-y plane; columns are the cell edges.
Mat Orthogonalisation(const Cell& c) {
  constexpr double kDeg = 3.14159265358979323846 / 180.0;
  const double ca = std::cos(c[3] * kDeg), cb = std::cos(c[4] * kDeg), cg = std::cos(c[5] * kDeg);
  const double sg = std::sin(c[5] * kDeg);
  const double cx = c[2] * cb, cy = c[2] * (ca - cb * cg) / sg;
  return {Vec{c[0], c[1] * cg, cx}, Vec{0, c[1] * sg, cy}, Vec{0, 0, std::sqrt(c[2] * c[2] - cx * cx - cy * cy)}};
}

Vec Times(const Mat& m, const Vec& v) {
  Vec r{};
  for (std::size_t i = 0; i < 3; ++i) r[i] = m[i][0] * v[0] + m[i][1] * v[1] + m[i][2] * v[2];
  return r;
}

// An upper triangular matrix's inverse.
Mat Inverse(const Mat& o) {
  Mat f{};
  f[0][0] = 1 / o[0][0];
  f[1][1] = 1 / o[1][1];
  f[2][2] = 1 / o[2][2];
  f[0][1] = -o[0][1] / (o[0][0] * o[1][1]);
  f[1][2] = -o[1][2] / (o[1][1] * o[2][2]);
  f[0][2] = (o[0][1] * o[1][2] - o[0][2] * o[1][1]) / (o[0][0] * o[1][1] * o[2][2]);
  return f;
}

// A frame of the file's own: the standard one turned by a cyclic change of
// axes (x' = z, y' = x, z' = y) and moved by kShift.
const Vec kShift{1.5, -2.0, 0.75};
Vec OwnFrame(const Vec& standard) {
  return {standard[2] + kShift[0], standard[0] + kShift[1], standard[1] + kShift[2]};
}
// Its matrix and vector: fraction = F * (P^T (x' - s)) = (F P^T) x' - F P^T s.
std::pair<Mat, Vec> OwnFrameTransf(const Cell& cell) {
  const Mat f = Inverse(Orthogonalisation(cell));
  Mat m{};
  for (std::size_t i = 0; i < 3; ++i) {
    m[i][0] = f[i][2];  // x' holds z
    m[i][1] = f[i][0];  // y' holds x
    m[i][2] = f[i][1];  // z' holds y
  }
  const Vec t = Times(m, kShift);
  return {m, Vec{-t[0], -t[1], -t[2]}};
}

std::string Num(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.6f", v);
  return buf;
}

enum class Form { Fractions, CoreCartesian, CoreCartesianOwnFrame, MmCartesian, MmCartesianOwnFrame };

std::string Text(const Structure& s, Form form) {
  const bool mm = form == Form::MmCartesian || form == Form::MmCartesianOwnFrame;
  const bool own = form == Form::CoreCartesianOwnFrame || form == Form::MmCartesianOwnFrame;
  const Mat orth = Orthogonalisation(s.cell);
  std::string t = std::string("data_") + s.name + "\n";
  const char* cellTags[2][6] = {
      {"_cell_length_a", "_cell_length_b", "_cell_length_c", "_cell_angle_alpha", "_cell_angle_beta",
       "_cell_angle_gamma"},
      {"_cell.length_a", "_cell.length_b", "_cell.length_c", "_cell.angle_alpha", "_cell.angle_beta",
       "_cell.angle_gamma"}};
  for (std::size_t k = 0; k < 6; ++k) t += std::string(cellTags[mm][k]) + " " + Num(s.cell[k]) + "\n";
  if (mm) {
    t += std::string("_symmetry.space_group_name_H-M '") + s.groupName + "'\n";
  } else {
    t += "loop_\n_symmetry_equiv_pos_as_xyz\n";
    for (const std::string& op : s.operations) t += "'" + op + "'\n";
  }
  if (own) {
    const auto [m, v] = OwnFrameTransf(s.cell);
    for (std::size_t i = 0; i < 3; ++i) {
      for (std::size_t j = 0; j < 3; ++j)
        t += (mm ? "_atom_sites.fract_transf_matrix[" + std::to_string(i + 1) + "][" + std::to_string(j + 1) + "] "
                 : "_atom_sites_fract_tran_matrix_" + std::to_string(i + 1) + std::to_string(j + 1) + " ") +
             // The eight decimals the PDB gives its matrices would move an
             // atom 1e-7 of the cell at most.
             Num(m[i][j]) + "\n";
      t += (mm ? "_atom_sites.fract_transf_vector[" + std::to_string(i + 1) + "] "
               : "_atom_sites_fract_tran_vector_" + std::to_string(i + 1) + " ") +
           Num(v[i]) + "\n";
    }
  }
  if (mm)
    t += "loop_\n_atom_site.group_PDB\n_atom_site.type_symbol\n_atom_site.label_atom_id\n_atom_site.Cartn_x\n"
         "_atom_site.Cartn_y\n_atom_site.Cartn_z\n_atom_site.occupancy\n";
  else if (form == Form::Fractions)
    t += "loop_\n_atom_site_label\n_atom_site_type_symbol\n_atom_site_fract_x\n_atom_site_fract_y\n"
         "_atom_site_fract_z\n";
  else
    t += "loop_\n_atom_site_label\n_atom_site_type_symbol\n_atom_site_Cartn_x\n_atom_site_Cartn_y\n"
         "_atom_site_Cartn_z\n";
  for (const Site& a : s.sites) {
    Vec p = a.fraction;
    if (form != Form::Fractions) p = Times(orth, p);
    if (own) p = OwnFrame(p);
    t += mm ? std::string("HETATM ") + a.symbol + " " + a.label : std::string(a.label) + " " + a.symbol;
    for (double v : p) t += " " + Num(v);
    t += mm ? " 1.00\n" : "\n";
  }
  return t;
}

struct Sphere {
  Vec at;
  int element;
};

std::vector<Sphere> Spheres(const std::filesystem::path& file) {
  ModelOpenGL s;
  if (!s.InitializeWithCIF(nullptr, file, true) || !s.HQAtoms) return {};
  std::vector<Sphere> out;
  for (std::int64_t i = 0; i < s.HQAtoms->GetSize(); ++i) {
    const Elem3D& e = *s.HQAtoms->GetElem(i);
    out.push_back({{e.Position().X(), e.Position().Y(), e.Position().Z()}, e.Setup().Element});
  }
  return out;
}

struct Twin {
  const char* name;
  Structure (*structure)();
  Form form;
  std::int64_t spheres;  // of the display range 0..1 on each axis
};

void PrintTo(const Twin& t, std::ostream* os) { *os << t.name; }

class CartesianCif : public ::testing::TestWithParam<Twin> {};

TEST_P(CartesianCif, SameSpheresAtTheSamePlacesAsTheFractions) {
  const Twin& t = GetParam();
  const Structure s = t.structure();
  wstest::TempFolder dir;
  FakeMessages messages;
  const std::vector<Sphere> expected = Spheres(dir.WriteBytes("fractions.cif", Text(s, Form::Fractions)));
  const std::vector<Sphere> drawn = Spheres(dir.WriteBytes("twin.cif", Text(s, t.form)));
  ASSERT_EQ(static_cast<std::int64_t>(expected.size()), t.spheres);
  ASSERT_EQ(drawn.size(), expected.size());
  // Each sphere of the twin has one of the same element at its place.
  std::vector<bool> taken(expected.size(), false);
  for (const Sphere& d : drawn) {
    bool found = false;
    for (std::size_t k = 0; k < expected.size() && !found; ++k) {
      const Sphere& e = expected[k];
      if (taken[k] || e.element != d.element) continue;
      if (std::fabs(e.at[0] - d.at[0]) < 1e-4 && std::fabs(e.at[1] - d.at[1]) < 1e-4 &&
          std::fabs(e.at[2] - d.at[2]) < 1e-4)
        found = taken[k] = true;
    }
    EXPECT_TRUE(found) << "element " << d.element << " at " << d.at[0] << ", " << d.at[1] << ", " << d.at[2];
  }
  EXPECT_TRUE(messages.shown.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Structures, CartesianCif,
    ::testing::Values(
        // Fe at the origin and at (0, 1/2, 1/2): the 8 corners and 2 on the
        // faces x = 0 and 1; 4 O and 4 C.
        Twin{"MonoclinicCif", Monoclinic, Form::CoreCartesian, 18},
        Twin{"MonoclinicCifOwnFrame", Monoclinic, Form::CoreCartesianOwnFrame, 18},
        Twin{"MonoclinicMmCif", Monoclinic, Form::MmCartesian, 18},
        Twin{"MonoclinicMmCifOwnFrame", Monoclinic, Form::MmCartesianOwnFrame, 18},
        // Zn at the origin and at (0, 0, 1/2): the 8 corners and 4 on the
        // c edges; 6 O.
        Twin{"HexagonalCif", Hexagonal, Form::CoreCartesian, 18},
        Twin{"HexagonalCifOwnFrame", Hexagonal, Form::CoreCartesianOwnFrame, 18},
        Twin{"HexagonalMmCif", Hexagonal, Form::MmCartesian, 18},
        Twin{"HexagonalMmCifOwnFrame", Hexagonal, Form::MmCartesianOwnFrame, 18}),
    [](const ::testing::TestParamInfo<Twin>& info) { return std::string(info.param.name); });

// --- small files of real forms ---------------------------------------------

struct FileCase {
  const char* file;     // in cif-cases/
  std::int64_t spheres;  // of the display range 0..1 on each axis; 0: refused
  std::string message;  // the refusal, or the one message of the load
};

void PrintTo(const FileCase& c, std::ostream* os) { *os << c.file; }

class CartesianFiles : public ::testing::TestWithParam<FileCase> {};

TEST_P(CartesianFiles, DrawnOrRefusedWithAMessage) {
  const FileCase& c = GetParam();
  const auto file = std::filesystem::path(LUMIVANE_TEST_DATA) / "cif-cases" / c.file;
  FakeMessages messages;
  ModelOpenGL s;
  if (c.spheres == 0) {
    try {
      s.InitializeWithCIF(nullptr, file, true);
      ADD_FAILURE() << "loaded";
    } catch (const CIFImporterException& e) {
      EXPECT_EQ(e.Message, c.message);
    }
    EXPECT_FALSE(s.HQAtoms && s.HQAtoms->GetSize() > 0);
    EXPECT_TRUE(messages.shown.empty());
    return;
  }
  ASSERT_TRUE(s.InitializeWithCIF(nullptr, file, true));
  // Every drawn file is rock salt: its two sites, each label on its own atom
  // with its element, at the fractions of the site.
  ASSERT_EQ(s.OriginalAtoms.size(), 2u);
  const struct {
    const char* label;
    int element;
    double at;
  } sites[2] = {{"Na1", 11, 0.0}, {"Cl1", 17, 0.5}};
  for (std::size_t k = 0; k < 2; ++k) {
    const Atom& a = s.OriginalAtoms[k];
    EXPECT_EQ(a.Name, sites[k].label);
    EXPECT_EQ(a.Type, sites[k].element) << a.Name;
    for (double v : {a.X, a.Y, a.Z}) EXPECT_NEAR(v, sites[k].at, 1e-9) << a.Name;
  }
  ASSERT_TRUE(s.HQAtoms);
  EXPECT_EQ(s.HQAtoms->GetSize(), c.spheres);
  // Na on the 8 corners and 6 faces, Cl at the centre and on the 12 edges.
  const auto& drawn = s.RenderAtoms();
  EXPECT_EQ(std::count_if(drawn.begin(), drawn.end(), [](const Atom& a) { return a.Type == 11; }), 14);
  EXPECT_EQ(messages.shown, c.message.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.message});
}

// The word about a file that gives only part of its Cartesian frame.
std::string StandardFrame(const std::string& file) {
  return "The CIF file \"" + file +
         "\" does not give the whole matrix that turns its Cartesian positions into fractions "
         "(_atom_sites_fract_tran_matrix); its atoms are placed in the standard frame of PDB files, with a along x "
         "and b in the x-y plane.";
}

INSTANTIATE_TEST_SUITE_P(
    Files, CartesianFiles,
    ::testing::Values(
        // An electron-microscopy entry without a cell, and an NMR ensemble
        // in the place-holder cell.
        FileCase{"em_no_cell.cif", 0,
                 "The CIF file \"em_no_cell.cif\" gives no crystal cell, so its atoms cannot be placed in one."},
        FileCase{"nmr_placeholder_cell.cif", 0,
                 "The CIF file \"nmr_placeholder_cell.cif\" gives no crystal cell (1 \u00d7 1 \u00d7 1 \u00c5), so "
                 "its atoms cannot be placed in one."},
        // An electron-microscopy entry whose cell is given as unknown ('?').
        FileCase{"em_unknown_cell.cif", 0,
                 "The CIF file \"em_unknown_cell.cif\" gives no crystal cell, so its atoms cannot be placed in one."},
        // Rock salt in fractions with c and beta given as unknown.
        FileCase{"rocksalt_unknown_cell.cif", 0,
                 "The CIF file \"rocksalt_unknown_cell.cif\" does not give its unit cell: c and beta are unknown "
                 "('?' or '.'), so its atoms cannot be placed in it."},
        // Rows with fractions and Cartesian positions that disagree: one
        // atom each, placed by the fractions.
        FileCase{"both_coordinate_kinds.cif", 27, ""},
        // Rows that give B and U, or both labels: one atom each, named by
        // _atom_site_label, or by _atom_site_label_atom_id where the other
        // is '.' or '?'.
        FileCase{"rocksalt_b_and_u.cif", 27, ""},
        FileCase{"rocksalt_two_labels.cif", 27, ""},
        FileCase{"rocksalt_placeholder_label.cif", 27, ""},
        // Fractions only: matrix entries that are no number do not matter.
        FileCase{"fract_matrix_not_a_number.cif", 27, ""},
        // Cartesian positions with part of the matrix, or only the items of
        // the Cartesian frame: drawn in the standard frame, with a word.
        FileCase{"cartesian_part_matrix.cif", 27, StandardFrame("cartesian_part_matrix.cif")},
        FileCase{"cartesian_frame_only.cif", 27, StandardFrame("cartesian_frame_only.cif")},
        // A whole matrix that cannot be inverted: the standard frame too.
        FileCase{"cartesian_singular_matrix.cif", 27,
                 "The matrix that turns the Cartesian positions of the CIF file \"cartesian_singular_matrix.cif\" "
                 "into fractions (_atom_sites_fract_tran_matrix) cannot be inverted; its atoms are placed in the "
                 "standard frame of PDB files, with a along x and b in the x-y plane."},
        // x = 1e30 Angstrom, and a fraction 1e30.
        FileCase{"cartesian_far.cif", 0,
                 "The Cartesian position of the atom Na1 in the CIF file \"cartesian_far.cif\" lies too far outside "
                 "its cell."},
        FileCase{"fractional_far.cif", 0,
                 "The position of the atom Cl1 in the CIF file \"fractional_far.cif\" lies too far outside its cell."}),
    [](const ::testing::TestParamInfo<FileCase>& info) {
      std::string name;
      for (const char* c = info.param.file; *c && *c != '.'; ++c)
        if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
      return name;
    });

}  // namespace
