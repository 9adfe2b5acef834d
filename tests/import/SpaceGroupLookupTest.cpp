// The operations of a space group named by a CIF file: Hall symbols, H-M
// names in the spellings real files use, and numbers, in that order.
#include "import/SpaceGroupLookup.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using import::SpaceGroupNames;
using Ops = std::vector<std::string>;

// Fills only the H-M name and two cell angles. The angles decide the rhombohedral setting when the
// name carries none: "R -3 m" gives 36 operations at 90/120 and 12 at 60/60. A setting letter in
// the name wins over the angles: ":R" at 90/120 still gives 12.
SpaceGroupNames HM(const std::string& name, double alpha = 90, double gamma = 90) {
  SpaceGroupNames n;
  n.hm = name;
  n.alpha = alpha;
  n.gamma = gamma;
  return n;
}

// Only the Hall field is set, so the H-M name and the number keep their defaults.
SpaceGroupNames Hall(const std::string& symbol) {
  SpaceGroupNames n;
  n.hall = symbol;
  return n;
}

// The number stays text, so blanks (" 14 ") and trailing letters ("14a") reach the lookup exactly
// as written.
SpaceGroupNames Number(const std::string& number) {
  SpaceGroupNames n;
  n.number = number;
  return n;
}

// Exact string match, so an expected operation must be spelled the way the lookup writes it, e.g.
// "-x+1/2" and not "1/2-x".
bool Holds(const Ops& ops, const std::string& op) { return std::find(ops.begin(), ops.end(), op) != ops.end(); }

// One parameter case: a label, the names handed to the lookup, the expected number of operations,
// and one operation that must appear among them.
struct Named {
  const char* name;
  SpaceGroupNames names;
  std::size_t count;
  const char* holds;  // an operation of the group in that setting
};

// GoogleTest prints a failing parameter with this, so a failure shows the label instead of the
// struct's raw bytes.
void PrintTo(const Named& c, std::ostream* os) { *os << c.name; }

class SpaceGroupLookup : public ::testing::TestWithParam<Named> {};

// The count is asserted first, so a wrong group stops before the search. Each setting's list is
// expected to start with the identity "x,y,z".
TEST_P(SpaceGroupLookup, GivesTheOperationsOfTheSettingNamed) {
  const Named& c = GetParam();
  const Ops ops = import::SpaceGroupOperations(c.names);
  ASSERT_EQ(ops.size(), c.count) << c.name;
  EXPECT_EQ(ops.front(), "x,y,z");
  EXPECT_TRUE(Holds(ops, c.holds)) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Names, SpaceGroupLookup,
    ::testing::Values(
        Named{"full H-M name", HM("F m -3 m"), 192, "y+1/2,x+1/2,-z"},
        Named{"H-M name without blanks", HM("Fm-3m"), 192, "y+1/2,x+1/2,-z"},
        Named{"H-M name with underscores", HM("F_m_-3_m"), 192, "y+1/2,x+1/2,-z"},
        Named{"older cubic H-M name without the bar", HM("F m 3 m"), 192, "y+1/2,x+1/2,-z"},
        Named{"short monoclinic name", HM("P 21/c"), 4, "-x,y+1/2,-z+1/2"},
        Named{"subscripts after underscores", HM("P2_1/c"), 4, "-x,y+1/2,-z+1/2"},
        Named{"hexagonal name with a subscript", HM("P6_3/mmc", 90, 120), 24, "x-y,x,z+1/2"},
        Named{"monoclinic c-unique setting", HM("P 1 1 21/a"), 4, "-x+1/2,-y,z+1/2"},
        Named{"rhombohedral group, hexagonal cell", HM("R -3 m", 90, 120), 36, "-y,x-y,z"},
        Named{"rhombohedral group, rhombohedral cell", HM("R -3 m", 60, 60), 12, "z,x,y"},
        Named{"setting after a colon", HM("R -3 m:R", 90, 120), 12, "z,x,y"},
        Named{"setting after a blank", HM("R -3 m R", 90, 120), 12, "z,x,y"},
        Named{"hexagonal setting after a blank", HM("R -3 m H", 60, 60), 36, "-y,x-y,z"},
        Named{"origin choice 1", HM("F d -3 m:1"), 192, "-x+1/4,-y+1/4,-z+1/4"},
        Named{"origin choice 1 as S", HM("F d -3 m S"), 192, "-x+1/4,-y+1/4,-z+1/4"},
        Named{"origin choice 2", HM("F d -3 m:2"), 192, "-x,-y,-z"},
        Named{"origin choice 2 as Z", HM("F d -3 m Z"), 192, "-x,-y,-z"},
        Named{"Hall symbol", Hall("-P 2ac"), 4, "-x+1/2,-y,z+1/2"},
        Named{"Hall symbol with underscores", Hall("-P_2ac"), 4, "-x+1/2,-y,z+1/2"},
        Named{"number, standard setting", Number("136"), 16, "-y+1/2,x+1/2,z+1/2"},
        Named{"number 14", Number(" 14 "), 4, "-x,y+1/2,-z+1/2"}),
    [](const ::testing::TestParamInfo<Named>& info) {
      // GoogleTest test names may hold only letters, digits and underscores, so every other
      // character of the label is dropped: "H-M name without blanks" becomes
      // "HMnamewithoutblanks". Labels must stay distinct after this step, because GoogleTest
      // rejects duplicate names.
      std::string name;
      for (const char* c = info.param.name; *c; ++c)
        if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
      return name;
    });

// Each step breaks the field that would win. First the Hall symbol gives the c-unique
// -x+1/2,-y,z+1/2. With a bad Hall symbol, the H-M name gives the b-unique -x,y+1/2,-z+1/2. With a
// bad name as well, number 136 gives its 16 operations.
TEST(SpaceGroupLookup, HallSymbolFirstThenTheNameThenTheNumber) {
  SpaceGroupNames all;
  all.hall = "-P 2ac";   // P 1 1 21/a
  all.hm = "P 21/c";     // P 1 21/c 1
  all.number = "136";
  EXPECT_TRUE(Holds(import::SpaceGroupOperations(all), "-x+1/2,-y,z+1/2"));
  all.hall = "not a Hall symbol";
  EXPECT_TRUE(Holds(import::SpaceGroupOperations(all), "-x,y+1/2,-z+1/2"));
  all.hm = "Q 7 x";
  EXPECT_EQ(import::SpaceGroupOperations(all).size(), 16u);
}

// Covers 0 and 231 outside the 230 numbered groups, trailing letters, a number too long for an
// int, and an all-default record. Each must give an empty list.
TEST(SpaceGroupLookup, UnknownGroupsGiveNoOperations) {
  for (const SpaceGroupNames& n : {HM("Q 7 x"), HM("P 9"), Hall("X 9"), Number("0"), Number("231"), Number("14a"),
                                    Number("99999999999999"), SpaceGroupNames{}})
    EXPECT_TRUE(import::SpaceGroupOperations(n).empty()) << n.hm << n.hall << n.number;
}

// "?" and "." are CIF placeholders and count as not given, the same as the empty string.
TEST(SpaceGroupLookup, PlaceHoldersNameNothing) {
  EXPECT_FALSE(import::IsGiven(""));
  EXPECT_FALSE(import::IsGiven("?"));
  EXPECT_FALSE(import::IsGiven("."));
  EXPECT_TRUE(import::IsGiven("P 1"));
}

}  // namespace
