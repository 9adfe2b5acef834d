// Lines and columns of the worksheet text.
#include "worksheet/WorkSheetLines.h"

#include "platform/FileTypes.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

using namespace worksheet;

namespace {
// Reads until AtEnd, so "a\n" gives one line with no empty line after it, and empty text gives no
// lines.
std::vector<std::string> AllLines(const std::string& text) {
  LineReader in(text);
  std::vector<std::string> lines;
  while (!in.AtEnd()) lines.push_back(in.ReadLine());
  return lines;
}
}  // namespace

TEST(WorkSheetLines, LineEndsCRLFAndCRLFAlike) {
  const std::vector<std::string> want{"a", "", "b c", "d"};
  EXPECT_EQ(AllLines("a\n\nb c\nd\n"), want);
  EXPECT_EQ(AllLines("a\r\rb c\rd\r"), want);
  // A CR LF pair counts as a single line end.
  EXPECT_EQ(AllLines("a\r\n\r\nb c\r\nd\r\n"), want);
  EXPECT_EQ(AllLines("a\r\n\rb c\nd"), want);  // mixed, last line without an end
  // LF CR is two line ends.
  EXPECT_EQ(AllLines("a\n\rb"), (std::vector<std::string>{"a", "", "b"}));
  EXPECT_TRUE(AllLines("").empty());
}

TEST(WorkSheetLines, ReadingPastTheEndGivesEmptyLines) {
  LineReader in("only\n");
  EXPECT_EQ(in.ReadLine(), "only");
  EXPECT_TRUE(in.AtEnd());
  // Past the end, ReadLine keeps returning empty lines.
  EXPECT_EQ(in.ReadLine(), "");
  EXPECT_EQ(in.ReadLine(), "");
}

TEST(WorkSheetLines, ColumnsCountCharacters) {
  // Mid counts from 1 and clips to the text, so a start past the end gives empty text.
  EXPECT_EQ(Mid("abcdef", 2, 3), "bcd");
  EXPECT_EQ(Mid("abc", 3, 5), "c");
  EXPECT_EQ(Mid("abc", 4, 1), "");
  EXPECT_EQ(Mid("abc", 9, 4), "");
  // Columns are characters, not bytes: each two-byte UTF-8 letter counts as one column.
  EXPECT_EQ(Mid("\xC3\x85x\xC3\xB6yz", 2, 2), "x\xC3\xB6");  // "Åxöyz"
  EXPECT_EQ(CharCount("\xC3\x85ngstr\xC3\xB6m"), 8u);
  EXPECT_EQ(Trim(" \t a b \r"), "a b");
  EXPECT_TRUE(platform::EqualsIgnoringCase("Non-Crystal", "NON-CRYSTAL"));
  EXPECT_FALSE(platform::EqualsIgnoringCase("Symmetry", "Symmetry "));
}

TEST(WorkSheetLines, NumbersBecomeIntegers) {
  EXPECT_EQ(IntegerOf("  12"), 12);
  // Fractions are cut toward zero, text that is not a number gives 0, values past the int32 range
  // clamp to its limits, and NaN gives 0.
  EXPECT_EQ(IntegerOf("-7.9"), -7);
  EXPECT_EQ(IntegerOf("x"), 0);
  EXPECT_EQ(IntegerOf("1e20"), std::numeric_limits<std::int32_t>::max());
  EXPECT_EQ(ToInteger(-1e20), std::numeric_limits<std::int32_t>::min());
  EXPECT_EQ(ToInteger(std::numeric_limits<double>::quiet_NaN()), 0);
}
