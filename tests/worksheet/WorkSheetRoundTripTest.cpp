// Reading a worksheet, writing it and reading it again gives the same
// values, for many worksheets made of random (seeded) blocks whose fields
// hold lines that read like keywords, blanks, the cif (n) forms and the
// largest values their columns hold.
#include "WorkSheetBlocksSupport.h"

#include "platform/RuntimeException.h"
#include "util/Formatting.h"
#include "util/NumberText.h"
#include "worksheet/WorkSheetLines.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstdint>
#include <random>

using namespace wsblocks;
using worksheet::Trim;

namespace {

class Generator {
public:
  explicit Generator(std::uint64_t seed) : rng_(seed) {}

  // A whole worksheet after the header: blocks in any order, now and then
  // a stray line between them.
  std::string Blocks() {
    std::string s;
    for (int n = Int(0, 8); n > 0; --n) {
      switch (Int(0, 10)) {
        case 0: case 1: case 2: s += Symmetry(); break;
        case 3: s += TextBlock("PhaseGratingSequence"); break;
        case 4: s += TextBlock("ATOM"); break;
        case 5: s += ExWorksheet(); break;
        case 6: s += Cbed(); break;
        case 7: s += Stem(); break;
        case 8: s += NonCrystal() + Dif(); break;
        case 9: s += ModelView(); break;
        default: s += Maybe(Risky()) + "\n" + (Chance(50) ? "ModelViewState\n" + Str(Int(0, 3)) + "\n" : ""); break;
      }
    }
    return s;
  }

private:
  int Int(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
  bool Chance(int percent) { return Int(1, 100) <= percent; }
  std::size_t Index(std::size_t size) { return static_cast<std::size_t>(Int(0, static_cast<int>(size) - 1)); }
  std::string Pick(const std::vector<std::string>& v) { return v[Index(v.size())]; }

  std::string Blanks() { return Pick({"", "", " ", "  ", "\t"}); }
  std::string AnyCase(std::string s) {
    for (char& c : s) {
      const int u = static_cast<unsigned char>(c);
      if (Chance(30)) c = static_cast<char>(std::isupper(u) ? std::tolower(u) : std::toupper(u));
    }
    return s;
  }
  // A line that may read as a keyword (of a block or inside one), a cif (n)
  // form, a number, nothing, or anything; no commas, which text fields
  // turn into periods.
  std::string Risky() {
    switch (Int(0, 5)) {
      case 0:
        return Blanks() +
               AnyCase(Pick({"Symmetry", "::Resources:Symmetry", "PhaseGratingSequence", "ExWorksheet", "ATOM",
                             "CBED", "ExCBED", "STEM", "ExSTEM", "ADT2", "DIF", "Non-Crystal", "ModelView", "END",
                             "ModelViewState", "Box", "Matrix", "Translation", "Translation_modelview",
                             "Projection Control", "LastView", "ViewAxis"})) +
               Blanks();
      case 1:
        return Blanks() + Pick({"cif (14)", "cif (", "cif ()", "cif )", "cif (a b", "cif (1)(2)", "cif x)",
                                "CIF (3)", "cif", "cif (end)", "cif ( 7 )"}) +
               Blanks();
      case 2: return Blanks() + Str(Int(0, 300)) + Blanks();
      case 3: return Blanks();
      default: {
        static const std::string kChars = " abcxyzXYZ0129()-+.;:/_e";
        std::string s;
        for (int n = Int(0, 12); n > 0; --n) s += kChars[Index(kChars.size())];
        return s;
      }
    }
  }
  // Mostly `line`, now and then a risky line in its place.
  std::string Maybe(const std::string& line) { return Chance(90) ? line : Risky(); }
  std::string End() { return Chance(95) ? AnyCase("END") + "\n" : ""; }

  // A number of up to 7 significant digits, 0 or of a magnitude from
  // 0.000001 to below 1,000,000.
  double Value() {
    for (;;) {
      if (Chance(10)) return 0;
      const double value = Int(1, 9999999) * (Chance(30) ? -1 : 1) * std::pow(10.0, Int(-12, 0));
      if (std::fabs(value) >= 0.000001 && std::fabs(value) < 1000000) return value;
    }
  }
  // A number as the suite writes it in a field of `width` columns.
  std::string Number(std::size_t width) {
    for (;;) {
      const std::string text = Trim(utility::FormatEx(Value(), std::string(width, '@')));
      if (text.size() <= width) return text;
    }
  }
  std::string Field(std::size_t width) { return R(Chance(95) ? Number(width) : Blanks(), static_cast<int>(width)); }
  // A values line of `n` values, each followed by a blank.
  std::string Values(int n, bool floats = false) {
    std::string s;
    for (int i = 0; i < n; ++i) {
      if (floats && Chance(5))
        s += Pick({"1e39", "-1e39", "1e-50", "1e-45", "3.4028235e38", "0.1", "-0"});
      else
        s += Chance(50) ? Str(Value()) : utility::DoubleToString(Value());
      s += ' ';
    }
    return s;
  }

  std::string Symmetry() {
    std::string s = AnyCase(Pick({"Symmetry", "::Resources:Symmetry"})) + "\n";
    s += (Chance(60) ? Risky() : Pick({Str(Int(1, 230)), "cif (" + Str(Int(1, 230)) + ")"})) + "\n";
    s += Pick({"0", "1", "7", " 1", "", Risky()}) + "\n";
    for (int n = Int(0, 3); n > 0; --n)
      s += (Chance(70) ? Pick({"x,y,z", "-x,-y,-z;", "x+1/2,y,-z;-x,y+1/2,z", ""}) : Risky()) + "\n";
    return s + End();
  }
  std::string TextBlock(const std::string& keyword) {
    std::string s = keyword + "\n";
    for (int n = Int(0, 3); n > 0; --n) s += (Chance(50) ? Pick({"Si 0 0 0", "1 2 3", ""}) : Risky()) + "\n";
    return s + End();
  }
  std::string ExWorksheet() {
    std::string s = "ExWorksheet\n";
    for (int n = Int(1, 6); n > 0; --n) s += (Chance(50) ? Str(Int(-3, 300)) : Number(10)) + (n > 1 ? " " : "");
    return s + "\n" + (Chance(20) ? Risky() + "\n" : "") + End();
  }
  // A CBED block, and mostly an ExCBED block after it.
  std::string Cbed() {
    std::string line = Pick({"0", "5", "9", "-", " "});
    for (int k = 0; k < 18; ++k) {
      if (k == 0 || k == 4 || k == 5)
        line += R(Risky().substr(0, 10), 10);
      else
        line += Field(10);
    }
    std::string s = "CBED\n" + Maybe(line) + "\n" + End();
    if (Chance(80)) {
      std::string pairs;
      for (int n = Int(0, 13); n > 0; --n) pairs += Field(10) + Field(10);
      s += "ExCBED\n" + Maybe(Field(10)) + "\n" + Maybe(pairs) + "\n" + End();
    }
    return s;
  }
  // A STEM block, and mostly the ExSTEM and ADT2 blocks after it; the pairs
  // as the suite writes them, up to nine digits before the point.
  std::string Stem() {
    std::string line;
    for (int k = 0; k < 17; ++k) line += Field(10);
    std::string s = "STEM\n" + Maybe(line) + "\n" + End();
    if (Chance(80)) {
      std::string pairs;
      for (int n = Int(0, 22); n > 0; --n) {
        const double whole = std::pow(10.0, Int(0, 8)) * Int(1, 9) + Int(0, 999);
        const double value = (whole + Int(0, 99) / 100.0) * (Chance(30) ? -1 : 1);
        pairs += Chance(90) ? mSubRoutines::FormatColumn(value, 10) : Field(10);
      }
      s += "ExSTEM\n" + Maybe(pairs) + "\n" + End();
    }
    if (Chance(80)) s += "ADT2\n" + Maybe(Pick({"0", "1", "7"}) + Field(10) + Field(10)) + "\n" + End();
    return s;
  }
  std::string Dif() {
    if (Chance(50)) return {};
    return "DIF\n" +
           Maybe(Str(Int(0, 9)) + R(Str(Int(-999, 9999)), 4) + R(Str(Int(-999, 9999)), 4) + Str(Int(0, 9)) +
                 Str(Int(0, 9))) +
           "\n" + End();
  }
  std::string NonCrystal() {
    if (Chance(30)) return {};
    return "Non-Crystal\n" + Maybe(Values(Int(0, 7))) + "\n" + Maybe(Values(Int(0, 4))) + "\n" + End();
  }
  std::string ModelView() {
    std::vector<std::string> lines = {
        Pick({"   1", "   0", "1", "  12"}), "Box", Values(6, true), "Matrix"};
    // Mostly a zero matrix but for a value a float may not hold, or numbers.
    const bool zeros = Chance(50);
    for (int k = 0; k < 4; ++k)
      lines.push_back(zeros ? "0 0 " + Pick({"0", "1e39", "-1e39", "1e-50", "1e-45"}) + " 0 " : Values(4, true));
    if (Chance(50)) {
      lines.insert(lines.end(), {"Translation", Values(6, true)});
    } else if (Chance(90)) {
      lines.insert(lines.end(), {"Translation_modelview", Values(3, true)});
    } else {
      lines.push_back(Risky());
    }
    lines.insert(lines.end(), {"Projection Control", Number(12), "LastView", "Matrix"});
    for (int k = 0; k < 4; ++k) lines.push_back(Values(4, true));
    lines.insert(lines.end(), {"Translation", Values(3, true), "Projection Control", Number(12), "ViewAxis",
                               Str(Int(0, 2))});
    std::string s = "ModelView\n";
    for (const auto& l : lines) s += Maybe(l) + "\n";
    return s + End();
  }

  std::mt19937_64 rng_;
};

}  // namespace

// A risky line that opens another block makes the lines after it read as
// that block's fields; a number of a million or more in a numeric field is
// then refused as the format demands, and that worksheet is left out.
TEST_F(BlockFile, ReadWriteReadKeepsTheValuesOfGeneratedWorksheets) {
  WriteSymmetryFile(GoldenSymmetryLines());
  constexpr std::uint64_t kSeed = 20240611;
  constexpr int kWorksheets = 3000;
  int refused = 0;
  for (int n = 0; n < kWorksheets && !HasFailure(); ++n) {
    Generator gen(kSeed + static_cast<std::uint64_t>(n));
    const std::string blocks = gen.Blocks();
    SCOPED_TRACE("worksheet " + std::to_string(n) + ", blocks:\n" + blocks);
    WorkSheet1 first;
    LoadBlocks(first, blocks);
    std::string written;
    try {
      written = first.ComposeFileText();
    } catch (const RuntimeException& e) {
      ASSERT_EQ(e.Message, utility::kTooLargeMessage);
      ++refused;
      continue;
    }
    messages.shown.clear();
    WorkSheet1 second;
    second.LoadFromFile(Write(written, "written.WS1"));
    EXPECT_EQ(messages.shown, std::vector<std::string>{}) << "the written file reads without a problem";
    ExpectSameBlocks(first, second, /*onlyWritten=*/true);
    EXPECT_EQ(second.ComposeFileText(), written);
  }
  EXPECT_LT(refused, kWorksheets / 50);
}
