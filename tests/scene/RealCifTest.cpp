// End to end over real CIF files: for the display range 0..1 on each axis a
// file's scene holds one sphere per atom of the closed unit cell (atoms on
// the faces at 1.0 included).  The count is worked out here from the file's
// own atoms and operations, independently of the symmetry expansion: each
// image is reduced into the cell, an image within 1e-3 of a cell face is put
// on the face (coordinate 0), an image closer than 1e-3 of the cell on
// every axis (minimum image) to the source atom or to an earlier image of it
// is the same atom, and an atom at coordinate 0 is also drawn at 1.
#include "LoadTestSupport.h"

#include "ElementTableEnvironment.h"

#include "crystal/Model.h"
#include "import/CIFImporterException.h"
#include "import/CIFToModelImporter.h"
#include "scene/ModelOpenGL.h"
#include "worksheet/WorkSheet1.h"

#include <gtest/gtest.h>

#include <array>
#include <cctype>
#include <cmath>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr double kMerge = 1e-3;

// One operation: row f holds the x, y, z coefficients and the translation.
using Operation = std::array<std::array<double, 4>, 3>;

// A component such as "x+1/2", "1/2-y", "-x+y", "x-0.25" as signed terms.
std::array<double, 4> Component(std::string_view text) {
  std::array<double, 4> row{};
  double sign = 1;
  std::size_t i = 0;
  while (i < text.size()) {
    const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(text[i])));
    if (c == '+' || c == '-') {
      sign = c == '-' ? -1 : 1;
      ++i;
    } else if (c == 'x' || c == 'y' || c == 'z') {
      row[static_cast<std::size_t>(c - 'x')] += sign;
      sign = 1;
      ++i;
    } else if (std::isdigit(static_cast<unsigned char>(c)) ||
               (c == '.' && i + 1 < text.size() && std::isdigit(static_cast<unsigned char>(text[i + 1])))) {
      std::size_t end = i;
      while (end < text.size() && (std::isdigit(static_cast<unsigned char>(text[end])) || text[end] == '.')) ++end;
      double value = std::stod(std::string(text.substr(i, end - i)));
      if (end < text.size() && text[end] == '/') {
        std::size_t d = end + 1;
        while (d < text.size() && std::isdigit(static_cast<unsigned char>(text[d]))) ++d;
        value /= std::stod(std::string(text.substr(end + 1, d - end - 1)));
        end = d;
      }
      row[3] += sign * value;
      sign = 1;
      i = end;
    } else {
      ++i;  // blanks, quotes, the closing period
    }
  }
  return row;
}

std::vector<Operation> Operations(const std::string& text) {
  std::vector<Operation> ops;
  std::size_t start = 0;
  while (start <= text.size()) {
    const std::size_t end = std::min(text.find(';', start), text.size());
    const std::string_view op = std::string_view(text).substr(start, end - start);
    if (op.find_first_of("xyzXYZ") != std::string_view::npos) {
      Operation o{};
      std::size_t from = 0;
      for (std::size_t f = 0; f < 3; ++f) {
        const std::size_t comma = std::min(op.find(',', from), op.size());
        o[f] = Component(op.substr(std::min(from, op.size()), comma - std::min(from, op.size())));
        from = comma + 1;
      }
      ops.push_back(o);
    }
    start = end + 1;
  }
  if (ops.empty()) ops.push_back(Operation{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}}});
  return ops;
}

using Point = std::array<double, 3>;

// Reduced into [0, 1), and within 1e-3 of a face put on the face.
Point IntoCell(const Point& p) {
  Point q{};
  for (std::size_t k = 0; k < 3; ++k) {
    double f = p[k] - std::floor(p[k]);
    if (f < kMerge || f > 1 - kMerge) f = 0;
    q[k] = f;
  }
  return q;
}

bool SameAtom(const Point& a, const Point& b) {
  for (std::size_t k = 0; k < 3; ++k) {
    const double d = std::fabs(a[k] - b[k]);
    if (std::min(d, 1 - d) >= kMerge) return false;
  }
  return true;
}

// The translations that put coordinate v into [0, 1].
int CopiesAlong(double v) {
  int n = 0;
  for (double t = std::floor(-v) - 1; t <= std::ceil(1 - v) + 1; ++t) {
    const float c = static_cast<float>(v + t);
    if (c >= 0.0f && c <= 1.0f) ++n;
  }
  return n;
}

int CopiesInClosedCell(const Point& p) { return CopiesAlong(p[0]) * CopiesAlong(p[1]) * CopiesAlong(p[2]); }

// The atoms of the closed unit cell of an imported model.
std::int64_t ClosedCellAtoms(const Model& m) {
  const std::vector<Operation> ops = Operations(m.WorkSheet1->Symmetry);
  const bool centro = m.WorkSheet1->IsCenterOfSymmetry;
  std::int64_t count = 0;
  for (const Atom& a : m.Atoms) {
    const Point source{a.X, a.Y, a.Z};
    if (a.Type < 0) {  // neither moved nor copied
      count += CopiesInClosedCell(source);
      continue;
    }
    std::vector<Point> images;
    for (const Operation& o : ops) {
      Point v{};
      for (std::size_t f = 0; f < 3; ++f)
        v[f] = o[f][0] * source[0] + o[f][1] * source[1] + o[f][2] * source[2] + o[f][3];
      std::vector<Point> candidates{IntoCell(v)};
      if (centro) candidates.push_back(IntoCell(Point{-v[0], -v[1], -v[2]}));
      for (const Point& c : candidates) {
        bool known = false;
        for (const Point& i : images) known = known || SameAtom(i, c);
        if (!known) images.push_back(c);
      }
    }
    for (const Point& i : images) count += CopiesInClosedCell(i);
  }
  return count;
}

struct CifCase {
  std::string name;
  std::filesystem::path file;
};

void PrintTo(const CifCase& c, std::ostream* os) { *os << c.name; }

// Every real CIF file of the test data (the file that is malformed on
// purpose aside).
std::vector<CifCase> RealCifFiles() {
  std::vector<CifCase> cases;
  for (const auto& entry : std::filesystem::directory_iterator(LUMIVANE_TEST_DATA)) {
    const auto& p = entry.path();
    if (p.extension() == ".cif" && p.filename() != "INTENTIONALLY_BAD_CIF.cif")
      cases.push_back({p.stem().string(), p});
  }
  std::sort(cases.begin(), cases.end(), [](const CifCase& a, const CifCase& b) { return a.name < b.name; });
  return cases;
}

std::string CaseName(const ::testing::TestParamInfo<CifCase>& info) {
  std::string name;
  for (char c : info.param.name) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  return name;
}

class RealCifScene : public ::testing::TestWithParam<CifCase> {};

TEST_P(RealCifScene, SpheresForTheUnitRangeAreTheAtomsOfTheClosedCell) {
  const CifCase& c = GetParam();
  Model imported;
  CIFToModelImporter importer;
  importer.Mode = 2;
  ASSERT_NO_THROW(importer.ImportToModel(c.file, imported)) << c.name;
  ASSERT_TRUE(imported.WorkSheet1);
  const std::int64_t expected = ClosedCellAtoms(imported);

  ModelOpenGL s;
  if (imported.Atoms.empty()) {
    // Nothing to draw: the load fails with a message.
    EXPECT_THROW(s.InitializeWithCIF(nullptr, c.file, true), CIFImporterException) << c.name;
    return;
  }
  ASSERT_TRUE(s.InitializeWithCIF(nullptr, c.file, true));
  ASSERT_TRUE(s.HQAtoms);
  EXPECT_EQ(s.HQAtoms->GetSize(), expected) << c.name;
  EXPECT_EQ(s.HQAtoms->GetVisibleSize(), expected);
}

INSTANTIATE_TEST_SUITE_P(TestData, RealCifScene, ::testing::ValuesIn(RealCifFiles()), CaseName);

TEST(RealCifScene, RockSaltAndRutile) {
  wstest::TempFolder dir;
  struct Case {
    const char* file;
    std::string text;
    std::int64_t spheres;
  };
  for (const Case& c : {Case{"NaCl.cif", scenetest::RockSaltCif(), 27}, Case{"TiO2.cif", scenetest::RutileCif(), 15}}) {
    const auto file = dir.WriteBytes(c.file, c.text);
    Model imported;
    CIFToModelImporter importer;
    importer.Mode = 2;
    importer.ImportToModel(file, imported);
    EXPECT_EQ(ClosedCellAtoms(imported), c.spheres) << c.file;

    ModelOpenGL s;
    ASSERT_TRUE(s.InitializeWithCIF(nullptr, file, true));
    EXPECT_EQ(s.HQAtoms->GetSize(), c.spheres) << c.file;
  }
}

}  // namespace
