// Reading symmetry-operation text into matrices, and the setting matrices.
#include "crystal/Model.h"
#include "crystal/mAtom.h"
#include "platform/RuntimeException.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct ComponentCase {
  const char* text;
  float x, y, z, d;
};

TEST(SymElement, ReadsSignedTerms) {
  const ComponentCase cases[] = {
      {"x", 1, 0, 0, 0},
      {"-x", -1, 0, 0, 0},
      {"x+1/2", 1, 0, 0, 0.5f},
      {"-x+1/2", -1, 0, 0, 0.5f},
      {"1/2-y", 0, -1, 0, 0.5f},
      {"x-1/4", 1, 0, 0, -0.25f},
      {"z+3/4", 0, 0, 1, 0.75f},
      {"x+1/3", 1, 0, 0, 0.33333334f},
      {"y-x", -1, 1, 0, 0},
      {"X+1/2", 1, 0, 0, 0.5f},
      {"z+1/2.", 0, 0, 1, 0.5f},  // a period after the text
      {"x+1/0", 1, 0, 0, 0},      // a zero denominator is passed over
      {"", 0, 0, 0, 0},
      // Integers and decimals are numbers like any other.
      {"x+1", 1, 0, 0, 1},
      {"x-1", 1, 0, 0, -1},
      {"0.5", 0, 0, 0, 0.5f},
      {"x+0.25", 1, 0, 0, 0.25f},
      {"x+.5", 1, 0, 0, 0.5f},
      {"-y+0.75", 0, -1, 0, 0.75f},
      {"x-0.5", 1, 0, 0, -0.5f},
      {"x+0.3333333", 1, 0, 0, 0.3333333f},
      // Blanks and line ends inside a component are ignored.
      {" x + 1 / 2 ", 1, 0, 0, 0.5f},
      {"\r\n-y\t+ 1/4", 0, -1, 0, 0.25f},
      {"- x", -1, 0, 0, 0},
      {"x-y+2/3", 1, -1, 0, 0.6666667f},
      {"1/2+1/4+x", 1, 0, 0, 0.75f},
      {"x+1/-4", 1, 0, 0, -0.25f},
      {"y+1/", 0, 1, 0, 1},
      {"(x)*2", 1, 0, 0, 2},  // bytes that are neither are skipped
  };
  for (const auto& c : cases) {
    const SymData r = mAtom::SymElement(c.text);
    EXPECT_EQ(r.X, c.x) << '"' << c.text << '"';
    EXPECT_EQ(r.Y, c.y) << '"' << c.text << '"';
    EXPECT_EQ(r.Z, c.z) << '"' << c.text << '"';
    EXPECT_EQ(r.D, c.d) << '"' << c.text << '"';
  }
}

TEST(SymElement, DecimalIntegerAndFractionSpellingsAgree) {
  const SymData half = mAtom::SymElement("x+1/2");
  for (const char* text : {"x+0.5", "1/2+x", "0.5+x", "x + 1/2", "+x+1/2", "x+0.50"}) {
    const SymData r = mAtom::SymElement(text);
    EXPECT_EQ(r.X, half.X) << text;
    EXPECT_EQ(r.D, half.D) << text;
  }
}

TEST(SymElement, RefusesNumbersBeyondSinglePrecision) {
  const std::string big = "1" + std::string(39, '0');  // 1e39, above the largest float
  const std::string huge(400, '9');                    // above the largest double
  const std::string tiny = "0." + std::string(400, '0') + "1";
  struct Case {
    std::string component;
    std::string value;  // as the message names it
  };
  const Case cases[] = {
      {"x+" + big, big},
      {"-y-" + huge, std::string(40, '9') + "..."},
      {"z+1/" + tiny, "1/0." + std::string(36, '0') + "..."},
      {"x+1/0.0000000000000000000000000000000000000001", "1/0." + std::string(36, '0') + "..."},  // 1e39
      {"x+300000000000000000000000000000000000000+300000000000000000000000000000000000000",
       "300000000000000000000000000000000000000"},
  };
  for (const Case& c : cases) {
    try {
      mAtom::SymElement(c.component);
      ADD_FAILURE() << "no exception for " << c.component;
    } catch (const UnsupportedFormatException& e) {
      EXPECT_NE(e.Message.find("holds a number out of range: " + c.value + "."), std::string::npos) << e.Message;
      EXPECT_EQ(e.Message.rfind("The symmetry operation \"", 0), 0u) << e.Message;
    }
  }
  // The parsing of a whole text passes the refusal on.
  Model m;
  EXPECT_THROW(m.InitSymmetry(1, "x,y,z;-x,-y+" + big + ",z"), UnsupportedFormatException);
  // The largest values that fit are read.
  EXPECT_EQ(mAtom::SymElement("x+340282346638528859811704183484516925440").D, 3.40282347e38f);
  EXPECT_EQ(mAtom::SymElement("0." + std::string(45, '0') + "1").D, 0.0f);  // 1e-46 rounds to 0
}

TEST(IsSymmetryOperation, OnlyTextsThatMapSpaceOntoItself) {
  struct Case {
    const char* text;
    bool operation;
  };
  const Case cases[] = {
      {"x,y,z", true},
      {"-x+1/2, y , -z+0.25", true},
      {"1/2+X,Y-X,-Z", true},
      {"x-y,x,z+1/2.", true},  // the last operation of a worksheet's text
      {"y,z,x\n", true},
      {"x,y,z,x", true},  // a fourth component is ignored
      // No operation: a place-holder, a word, missing or empty components,
      // a component without x, y or z, bytes that are no term, and three
      // components that squash space onto a plane.
      {"?", false},
      {".", false},
      {"abc", false},
      {"x,y", false},
      {"x,y,", false},
      {"x,,z", false},
      {"x,y,1/2", false},
      {"x,y,z*2", false},
      {"x,y,abc", false},
      {"x,x,z", false},
      {"x-y,y-x,z", false},
  };
  for (const Case& c : cases) EXPECT_EQ(mAtom::IsSymmetryOperation(c.text), c.operation) << c.text;
}

TEST(SettingMatrices, Values) {
  const int expected[6][3][3] = {
      {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}},  {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}},
      {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},  {{0, 1, 0}, {1, 0, 0}, {0, 0, -1}},
      {{0, 0, 1}, {0, 1, 0}, {-1, 0, 0}}, {{1, 0, 0}, {0, 0, 1}, {0, -1, 0}},
  };
  for (int s = 1; s <= 6; ++s)
    for (int i = 1; i <= 3; ++i)
      for (int j = 1; j <= 3; ++j) EXPECT_EQ(mAtom::gQ(i, j, s), expected[s - 1][i - 1][j - 1]);
  EXPECT_THROW(mAtom::gQ(1, 1, 0), OutOfBoundsException);
  EXPECT_THROW(mAtom::gQ(1, 1, 7), OutOfBoundsException);
  EXPECT_THROW(mAtom::gQ(4, 1, 1), OutOfBoundsException);
}

TEST(SettingMatrices, QVAndQSQ) {
  float a = 0.5f, b = 0.25f, c = 0.125f;
  mAtom::QV(5, a, b, c);  // (z, y, -x)
  EXPECT_EQ(a, 0.125f);
  EXPECT_EQ(b, 0.25f);
  EXPECT_EQ(c, -0.5f);

  // -y, x-y, z carried over to (y, z, x): W' = Q W Q^T.
  std::array<SymData, 3> rows = {mAtom::SymElement("-y"), mAtom::SymElement("x-y"), mAtom::SymElement("z")};
  mAtom::QSQ(2, rows);
  // new x' = y = x-y (old) = z' - x' ; new y' = z ; new z' = x = -y (old) = -x'
  EXPECT_EQ(rows[0].X, -1.0f);
  EXPECT_EQ(rows[0].Y, 0.0f);
  EXPECT_EQ(rows[0].Z, 1.0f);
  EXPECT_EQ(rows[1].X, 0.0f);
  EXPECT_EQ(rows[1].Y, 1.0f);
  EXPECT_EQ(rows[1].Z, 0.0f);
  EXPECT_EQ(rows[2].X, -1.0f);
  EXPECT_EQ(rows[2].Y, 0.0f);
  EXPECT_EQ(rows[2].Z, 0.0f);

  std::array<SymData, 3> same = {mAtom::SymElement("y"), mAtom::SymElement("-x"), mAtom::SymElement("z")};
  const auto before = same;
  mAtom::QSQ(1, same);
  for (int f = 0; f < 3; ++f) {
    EXPECT_EQ(same[f].X, before[f].X);
    EXPECT_EQ(same[f].Y, before[f].Y);
    EXPECT_EQ(same[f].Z, before[f].Z);
  }
}

// The four values of output f of operation g, as "X Y Z D".
std::string Row(const Model& m, int f, std::size_t g) {
  std::string s;
  for (int k = 0; k < 4; ++k) s += std::to_string(m.Sym(k, f, g)) + (k < 3 ? " " : "");
  return s;
}

// The whole of Sym as text, operation by operation.
std::string Dump(const Model& m) {
  std::string s;
  for (std::size_t g = 0; g < m.Sym.Count(); ++g)
    for (int f = 0; f < 3; ++f) s += Row(m, f, g) + (f < 2 ? " | " : " ;\n");
  return s;
}

std::string Parsed(std::string_view text, int setting = 1) {
  Model m;
  m.InitSymmetry(setting, text);
  return Dump(m);
}

TEST(InitSymmetry, IdentityAndTwoOperations) {
  Model m;
  m.InitSymmetry(1, "x,y,z");
  ASSERT_EQ(m.Sym.Count(), 1u);
  for (int f = 0; f < 3; ++f) {
    for (int k = 0; k < 3; ++k) EXPECT_EQ(m.Sym(k, f, 0), k == f ? 1.0f : 0.0f);
    EXPECT_EQ(m.Sym(3, f, 0), 0.0f);
  }

  m.InitSymmetry(1, "x,y,z;-x,-y,z+1/2");
  ASSERT_EQ(m.Sym.Count(), 2u);
  EXPECT_EQ(m.Sym.LastIndex(), 1);
  EXPECT_EQ(m.Sym(0, 0, 1), -1.0f);
  EXPECT_EQ(m.Sym(1, 1, 1), -1.0f);
  EXPECT_EQ(m.Sym(2, 2, 1), 1.0f);
  EXPECT_EQ(m.Sym(3, 2, 1), 0.5f);
  EXPECT_EQ(m.Sym(3, 0, 1), 0.0f);
}

TEST(InitSymmetry, BlanksAndLineEndsChangeNothing) {
  const std::string plain = Parsed("x,y,z;-x,-y+1/2,z+1/2;1/2+x,y,-z");
  EXPECT_EQ(Parsed("x, y, z; -x, -y+1/2, z+1/2; 1/2+x, y, -z"), plain);
  EXPECT_EQ(Parsed("x,y,z\r\n;-x,-y+1/2,z+1/2\n;1/2+x,y,-z\r"), plain);
  EXPECT_EQ(Parsed(" x , y , z ;\n - x , - y + 1 / 2 , z + 1 / 2 ;\n 1 / 2 + x , y , - z "), plain);
  EXPECT_EQ(Parsed("x,y,z;-x,-y+0.5,z+0.5;0.5+x,y,-z"), plain);
}

TEST(InitSymmetry, MissingAndExtraComponents) {
  Model m;
  m.InitSymmetry(1, "x,y");
  ASSERT_EQ(m.Sym.Count(), 1u);
  for (int k = 0; k < 4; ++k) EXPECT_EQ(m.Sym(k, 2, 0), 0.0f);
  EXPECT_EQ(Parsed("x,y,z,x"), Parsed("x,y,z"));
}

TEST(InitSymmetry, EmptyOperationsAreSkippedAndAnEmptyTextIsTheIdentity) {
  const std::string identity = Parsed("x,y,z");
  for (const char* text : {"", "   ", "\r\n", ";", " ; ;\n"}) EXPECT_EQ(Parsed(text), identity) << '"' << text << '"';

  Model m;
  m.InitSymmetry(1, "x,y,z;-x,-y,-z;");
  EXPECT_EQ(m.Sym.Count(), 2u);
  EXPECT_EQ(Parsed("x,y,z;;-x,-y,-z;\n"), Parsed("x,y,z;-x,-y,-z"));
}

TEST(InitSymmetry, OtherSettings) {
  EXPECT_EQ(Parsed("x+1/2,y,z;-x,y,-z", 2), Parsed("x,y,z+1/2;x,-y,-z"));
  EXPECT_EQ(Parsed("x+1/2,y,z;-x,y,-z", 4), Parsed("x,y+1/2,z;x,-y,-z"));
  EXPECT_THROW(Parsed("x,y,z", 0), OutOfBoundsException);
}

TEST(InitSymmetry, TwiceGivesTheSameAndReplacesWhatWasThere) {
  Model m;
  m.InitSymmetry(1, "x,y,z;-y,x-y,z+1/3;-x+y,-x,z+2/3");
  const SymArray first = m.Sym;
  m.InitSymmetry(1, "x,y,z;-y,x-y,z+1/3;-x+y,-x,z+2/3");
  EXPECT_EQ(m.Sym, first);
  EXPECT_EQ(m.Sym(3, 2, 2), 0.6666667f);
  m.InitSymmetry(1, "x,y,z");
  EXPECT_EQ(m.Sym.Count(), 1u);
}

}  // namespace
