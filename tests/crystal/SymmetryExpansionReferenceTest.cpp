// The expansion against references written here: the one-at-a-time
// duplicate test (mAtom::AddAtom) for the same atoms in the same order, and
// a plain double-precision expansion for the atom counts of the shared CIF
// files.
#include "crystal/Model.h"
#include "crystal/SymmetryExpansion.h"
#include "crystal/mAtom.h"

#include "SpaceGroupOperations.h"

#include <gtest/gtest.h>

#include <array>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

Atom At(std::string name, double x, double y, double z) {
  Atom a;
  a.Name = std::move(name);
  a.X = x;
  a.Y = y;
  a.Z = z;
  return a;
}

// ------------------------------------------ one image at a time, in order

// Output f of operation g on c, as the expansion computes it: accumulated in
// single precision term by term, then wrapped, with the face decided by the
// sum in double precision (left in `exact`).
float Apply(const SymArray& sym, int f, std::size_t g, const double* c, double& exact) {
  float acc = sym(3, f, g);
  exact = sym(3, f, g);
  for (int k = 0; k < 3; ++k) {
    acc = static_cast<float>(c[k] * static_cast<double>(sym(k, f, g)) + static_cast<double>(acc));
    exact += c[k] * static_cast<double>(sym(k, f, g));
  }
  return symexpansion::WrapIntoCell(acc, exact);
}

// The expansion written plainly, each image tested by mAtom::AddAtom.
std::vector<Atom> OneAtATime(const SymArray& sym, std::vector<Atom> atoms, bool centro) {
  const std::size_t n = atoms.size();
  for (std::size_t i = 0; i < n; ++i) {
    if (atoms[i].Type < 0) continue;
    const double c[3] = {atoms[i].X, atoms[i].Y, atoms[i].Z};
    Atom d = atoms[i].Copy();
    double e[3];  // d's coordinates in double precision, before the wrap
    atoms[i].X = Apply(sym, 0, 0, c, e[0]);
    atoms[i].Y = Apply(sym, 1, 0, c, e[1]);
    atoms[i].Z = Apply(sym, 2, 0, c, e[2]);
    const auto w = static_cast<std::int64_t>(atoms.size()) - 1;
    const auto invert = [&] {
      d.X = symexpansion::WrapIntoCell(static_cast<float>(-d.X), -e[0]);
      d.Y = symexpansion::WrapIntoCell(static_cast<float>(-d.Y), -e[1]);
      d.Z = symexpansion::WrapIntoCell(static_cast<float>(-d.Z), -e[2]);
      mAtom::AddAtom(atoms, static_cast<std::int64_t>(i), d, w);
    };
    if (centro) {
      d.X = e[0] = c[0];
      d.Y = e[1] = c[1];
      d.Z = e[2] = c[2];
      invert();
    }
    for (std::size_t g = 1; g < sym.Count(); ++g) {
      d.X = Apply(sym, 0, g, c, e[0]);
      d.Y = Apply(sym, 1, g, c, e[1]);
      d.Z = Apply(sym, 2, g, c, e[2]);
      mAtom::AddAtom(atoms, static_cast<std::int64_t>(i), d, w);
      if (centro) invert();
    }
  }
  return atoms;
}

TEST(SymmetryExpansionReference, SameAtomsInTheSameOrderAsOneImageAtATime) {
  // The 48 operations of Pm-3m, each also shifted along x by 1/1500, 2/1500
  // and 3/1500: images of one site 0.00067 to 0.002 apart, so that which of
  // them are kept depends on the order in which they are tested.
  const std::string pm3m = Pm3mOperations();
  std::string ops = pm3m;
  for (int shift = 1; shift < 4; ++shift)
    for (std::size_t start = 0; start < pm3m.size();) {
      const std::size_t comma = pm3m.find(',', start);
      const std::size_t end = std::min(pm3m.find(';', start), pm3m.size());
      ops += ";" + pm3m.substr(start, comma - start) + "+" + std::to_string(shift) + "/1500" +
             pm3m.substr(comma, end - comma);
      start = end + 1;
    }
  Model m;
  m.InitSymmetry(1, ops);
  ASSERT_EQ(m.Sym.Count(), 192u);

  // Sites in general positions, on mirrors and axes, and near faces; enough
  // of them that the work is shared among threads.
  std::mt19937_64 random(7);
  std::uniform_real_distribution<double> u(-0.2, 1.2);
  std::vector<Atom> source;
  for (int k = 0; k < 500; ++k) {
    const double x = u(random), y = u(random), z = u(random);
    switch (k % 5) {
      case 0: source.push_back(At("G" + std::to_string(k), x, y, z)); break;
      case 1: source.push_back(At("M" + std::to_string(k), x, x, z)); break;
      case 2: source.push_back(At("A" + std::to_string(k), x, x, x)); break;
      case 3: source.push_back(At("F" + std::to_string(k), 0.9996, y, 0.0004 * x)); break;
      default: source.push_back(At("Q" + std::to_string(k), 0.5, 0.5 + 0.0003 * y, z)); break;
    }
  }
  source[3].Type = -1;

  for (bool centro : {false, true}) {
    const std::vector<Atom> expected = OneAtATime(m.Sym, source, centro);
    std::vector<Atom> atoms = source;
    m.CreateAtomsFromSymmetry(atoms, centro);
    ASSERT_EQ(atoms.size(), expected.size()) << "centro " << centro;
    for (std::size_t k = 0; k < atoms.size(); ++k) {
      ASSERT_EQ(atoms[k].Name, expected[k].Name) << k;
      ASSERT_EQ(atoms[k].X, expected[k].X) << k;
      ASSERT_EQ(atoms[k].Y, expected[k].Y) << k;
      ASSERT_EQ(atoms[k].Z, expected[k].Z) << k;
    }
    // The case is dense: many images were dropped, not only those of
    // special positions.
    EXPECT_LT(atoms.size(), source.size() * (centro ? 384 : 192) / 2);
    EXPECT_GT(atoms.size(), source.size() * 20);
  }
}

// ----------------------------------------------- the shared CIF files

// What a test needs of a CIF file: the operations of its symmetry loop
// joined with ";", and the labels and fractional coordinates of its atom
// sites.  Read just far enough for that: white-space separated values,
// quoted values (a quote closes where white space follows), text fields
// between lines that start with ";", and comments.
struct CifSites {
  std::string ops;
  std::vector<Atom> atoms;
};

std::vector<std::string> CifTokens(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<std::string> tokens;
  std::string line, field;
  bool inField = false;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty() && line[0] == ';') {
      if (inField) tokens.push_back(field);
      inField = !inField;
      field = line.substr(1);
      continue;
    }
    if (inField) {
      field += "\n" + line;
      continue;
    }
    std::size_t p = 0;
    const auto blank = [&line](std::size_t q) { return q >= line.size() || line[q] == ' ' || line[q] == '\t'; };
    while (p < line.size()) {
      if (blank(p)) {
        ++p;
        continue;
      }
      if (line[p] == '#') break;
      std::size_t end = p;
      if (line[p] == '\'' || line[p] == '"') {
        std::size_t close = p + 1;
        while (close < line.size() && !(line[close] == line[p] && blank(close + 1))) ++close;
        tokens.push_back(line.substr(p + 1, close - p - 1));
        p = close + 1;
        continue;
      }
      while (!blank(end)) ++end;
      tokens.push_back(line.substr(p, end - p));
      p = end;
    }
  }
  return tokens;
}

// A number as CIF writes it ("0.1234(5)"); false for "?", "." and the like.
bool CifNumber(const std::string& text, double& value) {
  const std::size_t end = text.find('(');
  const std::string digits = text.substr(0, end);
  const auto r = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  return r.ec == std::errc() && r.ptr == digits.data() + digits.size();
}

CifSites ReadCifSites(const std::filesystem::path& path) {
  const std::vector<std::string> tokens = CifTokens(path);
  CifSites out;
  for (std::size_t t = 0; t < tokens.size(); ++t) {
    if (tokens[t] != "loop_") continue;
    std::vector<std::string> names;
    std::size_t v = t + 1;
    for (; v < tokens.size() && tokens[v].rfind('_', 0) == 0; ++v) names.push_back(tokens[v]);
    std::size_t end = v;
    while (end < tokens.size() && tokens[end] != "loop_" && tokens[end].rfind('_', 0) != 0 &&
           tokens[end].rfind("data_", 0) != 0)
      ++end;
    const auto column = [&names](std::string_view name) {
      for (std::size_t k = 0; k < names.size(); ++k)
        if (names[k] == name) return static_cast<std::ptrdiff_t>(k);
      return std::ptrdiff_t{-1};
    };
    const std::size_t rows = names.empty() ? 0 : (end - v) / names.size();
    const auto value = [&](std::size_t row, std::ptrdiff_t col) -> const std::string& {
      return tokens[v + row * names.size() + static_cast<std::size_t>(col)];
    };
    std::ptrdiff_t op = column("_space_group_symop_operation_xyz");
    if (op < 0) op = column("_symmetry_equiv_pos_as_xyz");
    if (op >= 0)
      for (std::size_t r = 0; r < rows; ++r) out.ops += (out.ops.empty() ? "" : ";") + value(r, op);
    const std::ptrdiff_t label = column("_atom_site_label"), x = column("_atom_site_fract_x"),
                         y = column("_atom_site_fract_y"), z = column("_atom_site_fract_z");
    if (label >= 0 && x >= 0 && y >= 0 && z >= 0)
      for (std::size_t r = 0; r < rows; ++r) {
        double c[3];
        if (CifNumber(value(r, x), c[0]) && CifNumber(value(r, y), c[1]) && CifNumber(value(r, z), c[2]))
          out.atoms.push_back(At(value(r, label), c[0], c[1], c[2]));
      }
    t = end - 1;
  }
  return out;
}

// The expansion in double precision: images wrapped into [0, 1) and put on
// a face within the tolerance; an image closer than the tolerance along
// every axis (minimum image) to the site or a kept image of it is dropped.
// The number of atoms in the cell for each label.
std::map<std::string, std::size_t> ReferenceCounts(const SymArray& sym, const std::vector<Atom>& atoms) {
  constexpr double tol = symexpansion::kSameSiteTolerance;
  const auto wrap = [](double v) {
    v -= std::floor(v);
    return v < tol || 1.0 - v < tol ? 0.0 : v;
  };
  const auto near = [](double a, double b) {
    const double d = std::fabs(a - b);
    return std::min(d, 1.0 - d) < tol;
  };
  std::map<std::string, std::size_t> counts;
  for (const Atom& a : atoms) {
    std::vector<std::array<double, 3>> kept;
    for (std::size_t g = 0; g < sym.Count(); ++g) {
      std::array<double, 3> p;
      for (int f = 0; f < 3; ++f)
        p[static_cast<std::size_t>(f)] =
            wrap(sym(0, f, g) * a.X + sym(1, f, g) * a.Y + sym(2, f, g) * a.Z + sym(3, f, g));
      bool seen = false;
      for (const auto& q : kept) seen = seen || (near(p[0], q[0]) && near(p[1], q[1]) && near(p[2], q[2]));
      if (!seen) kept.push_back(p);
    }
    counts[a.Name] += kept.size();
  }
  return counts;
}

TEST(SymmetryExpansionReference, SharedCifFilesGiveTheCountsOfADoublePrecisionExpansion) {
  std::size_t compared = 0;
  for (const auto& entry : std::filesystem::directory_iterator(LUMIVANE_TEST_DATA)) {
    if (entry.path().extension() != ".cif") continue;
    const CifSites sites = ReadCifSites(entry.path());
    if (sites.ops.empty() || sites.atoms.empty()) {
      std::cout << "note: " << entry.path().filename() << " has no symmetry loop or no atom sites; not compared\n";
      continue;
    }
    Model m;
    m.InitSymmetry(1, sites.ops);
    std::vector<Atom> atoms = sites.atoms;
    m.CreateAtomsFromSymmetry(atoms, false);
    std::map<std::string, std::size_t> counts;
    for (const Atom& a : atoms) ++counts[a.Name];
    EXPECT_EQ(counts, ReferenceCounts(m.Sym, sites.atoms)) << entry.path().filename();
    ++compared;
  }
  EXPECT_GE(compared, 13u);
}

}  // namespace
