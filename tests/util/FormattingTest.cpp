/*
 * Checks the number and text helpers in utility, mSubRoutines and mStrings against exact expected
 * text. It covers fields shaped by '@' templates, fixed-width columns, replacing a decimal comma,
 * trimming, counting UTF-8 characters, remaining-time texts, and single-precision helpers compared
 * bit for bit. Most tests run a table of cases, and a failure prints the input that caused it.
 */
#include "util/Formatting.h"

#include "platform/RuntimeException.h"
#include "util/NumberText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace {

std::uint32_t Bits(float f) {
  std::uint32_t u;
  // memcpy copies the float's bytes into an integer, so two values compare equal only when every
  // bit matches. This separates -0.0 from 0.0, which the float == operator treats as equal.
  std::memcpy(&u, &f, sizeof u);
  return u;
}

}  // namespace

TEST(FormatExNumber, SmallValuesAreZeroWithoutSign) {
  // Values too small to show a digit are written as 0 with no sign, right-aligned in a field as
  // wide as the template's '@' count.
  EXPECT_EQ(utility::FormatEx(0.0000004, "@@@@@@"), "     0");
  EXPECT_EQ(utility::FormatEx(-0.0000009, "@@@@@@"), "     0");
  EXPECT_EQ(utility::FormatEx(-0.0, "@@@"), "  0");
  EXPECT_EQ(utility::FormatEx(0, "@@"), " 0");  // an int literal picks the number overload
}

// A leading '!' left-aligns the text and is not counted in the width: "!@@@@@@" gives 6
// characters. Text longer than the field is never cut, and at most six decimals appear.
TEST(FormatExNumber, FieldsOfTemplateWidth) {
  struct Case { double x; const char* tmpl; const char* text; };
  const Case cases[] = {
      {999999.9, "@@@@@@@@@@", "  999999.9"},
      {-999999.9, "@@@@@@@@@@", " -999999.9"},
      {5.43096, "@@@@@@@@@@", "   5.43096"},
      {90, "@@@@@@", "    90"},
      {-0.25, "!@@@@@@", "-0.25 "},
      {0.00001234, "@@@@@@@@@@", "  0.000012"},   // no exponent form
      {-0.0000015, "@@@@@@@@@@", " -0.000002"},
      {123456.78, "@@", "123456.8"},               // never cut
  };
  for (const auto& c : cases) EXPECT_EQ(utility::FormatEx(c.x, c.tmpl), c.text) << c.x;
}

TEST(FormatExNumber, TooLargeOrNotANumberRaises) {
  const double bad[] = {1000000.0, -1000000.0, 1e300,
                        std::numeric_limits<double>::infinity(),
                        -std::numeric_limits<double>::infinity(),
                        std::numeric_limits<double>::quiet_NaN()};
  // Values of magnitude 1000000 or more, both infinities and NaN all throw RuntimeException.
  // Message and what() carry the same fixed text.
  for (double x : bad) {
    try {
      utility::FormatEx(x, "@@@@@@@@@@");
      ADD_FAILURE() << "no exception for " << x;
    } catch (const RuntimeException& e) {
      EXPECT_EQ(e.Message, "Some input value(s) is larger than 999999.");
      EXPECT_STREQ(e.what(), "Some input value(s) is larger than 999999.");
    }
  }
}

TEST(FormatExText, AlignmentAndCommaRule) {
  // Only the first comma becomes a period, and only while the flag is true, which is its default;
  // "1,5,6" keeps its second comma.
  EXPECT_EQ(utility::FormatEx("abc", "@@@@@@"), "   abc");
  EXPECT_EQ(utility::FormatEx("abcdefgh", "@@@@"), "abcdefgh");
  EXPECT_EQ(utility::FormatEx("1,5", "@@@@@", true), "  1.5");
  EXPECT_EQ(utility::FormatEx("1,5", "@@@@@", false), "  1,5");
  EXPECT_EQ(utility::FormatEx("1,5", "@@@@@"), "  1.5");  // flag True by default
  EXPECT_EQ(utility::FormatEx("1,5,6", "@@@@@", true), "1.5,6");
  EXPECT_EQ(utility::FormatEx("ab", "!@@@@@"), "ab   ");
  EXPECT_EQ(utility::FormatEx("abcdef", "!@@@"), "abcdef");
  EXPECT_EQ(utility::FormatEx("", "@@"), "  ");
  EXPECT_EQ(utility::FormatEx("x", ""), "x");
  // Widths count characters, not bytes.
  EXPECT_EQ(utility::FormatEx("\xC3\xA9", "@@@"), "  \xC3\xA9");
}

TEST(FormatExText, OneArgumentReplacesFirstComma) {
  EXPECT_EQ(utility::FormatEx("1,5,6"), "1.5,6");
  EXPECT_EQ(utility::FormatEx("none"), "none");
  EXPECT_EQ(utility::FormatEx(""), "");
}

// The cases show no exponent form at any size. 1e15 gets a trailing ".0" while 12345678.5 keeps
// its own decimal, and 1e-9 of either sign gives "0.0".
TEST(DoubleToString, NeverExponentForm) {
  struct Case { double x; const char* text; };
  const Case cases[] = {
      {0.0, "0"},          {2.5, "2.5"},             {-3.0, "-3"},
      {0.0001, "0.0001"},  {0.00001234, "0.000012"}, {0.000001, "0.000001"},
      {-0.00005, "-0.00005"},                        {12345678.5, "12345678.5"},
      {1e15, "1000000000000000.0"},                  {0.000010000, "0.00001"},
      {1e-9, "0.0"},       {-1e-9, "0.0"},
  };
  for (const auto& c : cases) EXPECT_EQ(utility::DoubleToString(c.x), c.text) << c.x;
}

TEST(BoolInt, Conversions) {
  EXPECT_EQ(utility::Bool2Int(true), 1);
  EXPECT_EQ(utility::Bool2Int(false), 0);
  // Any non-zero value, negative ones included, converts to true.
  EXPECT_TRUE(mSubRoutines::IntToBool(-1));
  EXPECT_TRUE(mSubRoutines::IntToBool(2));
  EXPECT_FALSE(mSubRoutines::IntToBool(0));
}

// The width counts every character, sign and point included: 1.25 at width 10 gives "1.25000000".
// Rounding can carry, so 0.9999 at width 5 gives "1.000". Too many digits are cut, so 1234.5 at
// width 3 gives "123", and a width of 0 or less gives empty text.
TEST(FormatColumn, Table) {
  struct Case { double x; int width; const char* text; };
  const Case cases[] = {
      {1.25, 10, "1.25000000"},     {12.0625, 10, "12.0625000"},
      {0, 10, "0.00000000"},        {0.001, 10, "0.00100000"},
      {123456.5, 10, "123456.500"}, {-0.25, 10, "-0.2500000"},
      {-1.5, 10, "-1.5000000"},     {-45, 10, "-45.000000"},
      {0.9999, 5, "1.000"},         {2.5, 4, "2.50"},
      {1234.5, 3, "123"},           {9.999999999, 10, "10.0000000"},
      {-0.9999, 5, "-1.00"},        {12, 3, "12."},
      {5, 0, ""},                   {5, -3, ""},
      {0.5, 25, "0.50000000000000000000000"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(mSubRoutines::FormatColumn(c.x, c.width), c.text) << c.x << " width " << c.width;
}

// Values around zero, down to below the field's resolution: a negative value
// that shows no digit but 0 is written as 0 without its sign, and what is
// written reads back (Val) as a value written the same way again.
TEST(FormatColumn, ValuesAroundZeroAreWrittenAsTheyReadBack) {
  struct Case { double x; int width; const char* text; };
  const Case cases[] = {
      {-0.00000002, 10, "0.00000000"},  {-0.000000049, 10, "0.00000000"},
      {-0.00000006, 10, "-0.0000001"},  {-0.0000001, 10, "-0.0000001"},
      {0.00000002, 10, "0.00000002"},   {0.000000004, 10, "0.00000000"},
      {-1e-300, 10, "0.00000000"},      {-0.0, 10, "0.00000000"},
      {-0.00000002, 12, "-0.000000020"}, {-0.004, 5, "0.000"},
      {-0.2, 3, "0.0"},                 {-0.6, 3, "0.0"},
  };
  for (const auto& c : cases) {
    // The second check formats Val(text) again at the same width, so the text must survive a
    // read-back unchanged. For example, -0.00000006 at width 10 rounds to a visible digit and
    // keeps its sign, while -0.000000049 shows only zeros and loses it.
    const std::string text = mSubRoutines::FormatColumn(c.x, c.width);
    EXPECT_EQ(text, c.text) << c.x << " width " << c.width;
    EXPECT_EQ(mSubRoutines::FormatColumn(Val(text), c.width), text) << c.x << " width " << c.width;
  }
}

TEST(FormatColumn, NotANumberIsCutNotFailed) {
  // NaN and infinities give text no longer than the width instead of throwing.
  EXPECT_LE(mSubRoutines::FormatColumn(std::numeric_limits<double>::quiet_NaN(), 10).size(), 10u);
  EXPECT_LE(mSubRoutines::FormatColumn(-std::numeric_limits<double>::infinity(), 2).size(), 2u);
}

// The replacement happens only when the text holds exactly one comma, so "1,2,3" stays as it is
// while "1.2,3" becomes "1.2.3" despite its period.
TEST(DecimalCommaToPeriod, OnlyTheOneCommaOfATextBecomesAPeriod) {
  struct Case { const char* text; const char* result; };
  const Case cases[] = {
      {"0,5", "0.5"}, {",", "."}, {"ab", "ab"}, {"", ""}, {"1,2,3", "1,2,3"}, {",,", ",,"}, {"1.2,3", "1.2.3"},
  };
  for (const auto& c : cases) {
    std::string text = c.text;
    utility::DecimalCommaToPeriod(text);
    EXPECT_EQ(text, c.result) << c.text;
  }
}

// White space is trimmed and the text is cut to the width before the comma rule applies.
// "1,2345,6" is cut to "1,2345", whose single comma becomes a period, while "1,2,3" fits uncut and
// keeps both of its commas.
TEST(FormatColumnToRight, Table) {
  struct Case { const char* text; int width; const char* result; };
  const Case cases[] = {
      {" 12 ", 6, "    12"},      {"1234567890", 6, "123456"},
      {"0,5", 6, "   0.5"},       {"\t7\n", 6, "     7"},
      {"", 6, "      "},        {"1,2,3", 6, " 1,2,3"},
      {"12345,6", 6, "12345."},   {"1,2345,6", 6, "1.2345"},
      {"abc", 0, ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(mSubRoutines::FormatColumnToRight(c.text, c.width), c.result) << c.text;
}

TEST(TrimWhiteSpace, TakesTheSixWhiteSpaceCharactersFromBothEnds) {
  // Only the six ASCII white-space characters are removed. Control byte 0x01, byte 0xA0 and the
  // zero byte count as ordinary characters.
  EXPECT_EQ(utility::TrimWhiteSpace(" \t\n\r\v\fa b\f\v\r\n\t "), "a b");
  EXPECT_EQ(utility::TrimWhiteSpace(" \t "), "");
  EXPECT_EQ(utility::TrimWhiteSpace("\x01x\xA0"), "\x01x\xA0");  // other bytes stay
  EXPECT_FALSE(utility::IsWhiteSpace('\0'));
}

TEST(CharOffset, CountsUtf8CharactersNotBytes) {
  const std::string_view text = "\xC3\x85ngstr\xC3\xB6m";  // "Ångström"
  // The first and the sixth characters each take two bytes, so 8 characters span 10 bytes.
  // Character 1 therefore starts at byte 2, and character 7 at byte 9.
  EXPECT_EQ(utility::CharCount(text), 8u);
  EXPECT_EQ(utility::CharOffset(text, 0), 0u);
  EXPECT_EQ(utility::CharOffset(text, 1), 2u);
  EXPECT_EQ(utility::CharOffset(text, 7), 9u);
  EXPECT_EQ(utility::CharOffset(text, 8), text.size());
  // An index at or past the character count gives the text's byte length.
  EXPECT_EQ(utility::CharOffset(text, 100), text.size());
  EXPECT_EQ(utility::CharOffset("", 0), 0u);
}

// A fraction of 1 gives 0 sec whatever the elapsed value. 3600 at half done gives 60 sec while
// 3660 gives 2 min, so the text switches to minutes just past 60 seconds.
TEST(FormatTicks, RemainingTimeTexts) {
  struct Case { float elapsed, fraction; const char* text; };
  const Case cases[] = {
      {60, 0.5f, "Remaining time : 2 sec"},
      {600, 0.25f, "Remaining time : 30 sec"},
      {600, 0.5f, "Remaining time : 10 sec"},
      {630, 0.5f, "Remaining time : 20 sec"},
      {3600, 0.5f, "Remaining time : 60 sec"},
      {3660, 0.5f, "Remaining time : 2 min"},
      {3600, 0.1f, "Remaining time : 9 min"},
      {0, 1.0f, "Remaining time : 0 sec"},
      {12345, 1.0f, "Remaining time : 0 sec"},
      {1e6f, 1.0f, "Remaining time : 0 sec"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(mSubRoutines::FormatTicks(c.elapsed, c.fraction), c.text)
        << c.elapsed << " / " << c.fraction;
}

TEST(FormatTicks, NoEstimateGivesFixedText) {
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // Zero or negative-zero fractions, a NaN or infinite input, and 3e38 / 1e-38, whose estimate
  // overflows float, all give the fixed text, which kUnknownRemainingTime also holds.
  const float cases[][2] = {{100, 0}, {0, 0}, {100, -0.0f}, {nan, 0.5f}, {inf, 0.5f},
                            {100, nan}, {100, inf}, {3e38f, 1e-38f}};
  for (const auto& c : cases)
    EXPECT_EQ(mSubRoutines::FormatTicks(c[0], c[1]), "Remaining time : -- sec")
        << c[0] << " / " << c[1];
  EXPECT_STREQ(mSubRoutines::kUnknownRemainingTime, "Remaining time : -- sec");
}

TEST(CharacterTests, FirstByteOnly) {
  using namespace mSubRoutines;
  // Only the first byte is tested, and empty text is none of the classes. Bytes of 0x80 and above
  // count as neither letter, digit nor control, while 0x7F and the zero byte count as control.
  EXPECT_TRUE(isDigit("7x"));
  EXPECT_FALSE(isDigit("x7"));
  EXPECT_TRUE(isCntrl("\t"));
  EXPECT_TRUE(isCntrl("\x7f"));
  EXPECT_FALSE(isCntrl(" "));
  EXPECT_FALSE(isAlpha("\xC3\xA9"));  // "é"
  EXPECT_FALSE(isDigit("\xC3\xA9"));
  EXPECT_FALSE(isCntrl("\xC3\xA9"));
  EXPECT_TRUE(isAlpha("a"));
  EXPECT_TRUE(isAlpha("Z"));
  EXPECT_FALSE(isAlpha("["));
  EXPECT_FALSE(isAlpha("@"));
  EXPECT_TRUE(isCntrl(std::string_view("\0", 1)));
  EXPECT_FALSE(isAlpha(""));
  EXPECT_FALSE(isDigit(""));
  EXPECT_FALSE(isCntrl(""));
}

TEST(ONE, FractionalPart) {
  struct Case { float x, r; };
  // The results lie between 0 and 1, counted upward from the floor, so -0.25 gives 0.75. For
  // -2^-25 the exact 1 - 2^-25 lies halfway between the floats next to 1 and rounds to 1.0, and so
  // does -0.00000001.
  const Case cases[] = {{1.5f, 0.5f}, {2.75f, 0.75f}, {-0.25f, 0.75f}, {-3.0f, 0.0f},
                        {-0.00000001f, 1.0f}, {0.0f, 0.0f}, {-std::ldexp(1.0f, -25), 1.0f}};
  for (const auto& c : cases) EXPECT_EQ(Bits(mSubRoutines::ONE(c.x)), Bits(c.r)) << c.x;
  // Just below -2^-25 the difference no longer rounds up to 1.
  EXPECT_LT(mSubRoutines::ONE(-std::ldexp(1.0f, -24)), 1.0f);
}

TEST(Rad, SinglePrecisionBitExact) {
  // Degrees are multiplied by 0.017453292f in single precision, as the -45 case spells out. The
  // results must match those floats to the last bit.
  EXPECT_EQ(Bits(mSubRoutines::Rad(180.0f)), Bits(3.1415927f));
  EXPECT_EQ(Bits(mSubRoutines::Rad(90.0f)), Bits(1.5707964f));
  EXPECT_EQ(Bits(mSubRoutines::Rad(0.0f)), Bits(0.0f));
  EXPECT_EQ(Bits(mSubRoutines::Rad(-45.0f)), Bits(-45.0f * 0.017453292f));
}

TEST(TrimAlpha, LettersOnly) {
  struct Case { const char* in; const char* out; };
  // Only ASCII letters are kept. Digits, signs, underscores and every byte of a multi-byte
  // character are dropped.
  const Case cases[] = {{"Fe3+", "Fe"}, {"O1", "O"}, {"12", ""}, {"", ""},
                        {"Si_a2B", "SiaB"}, {"\xC3\xA9" "Ca", "Ca"}};
  for (const auto& c : cases) EXPECT_EQ(mStrings::TrimAlpha(c.in), c.out) << c.in;
}

TEST(ArrayStr, Fields) {
  // Each call replaces the vector's contents. Empty text gives no fields, an empty delimiter
  // leaves the text whole, and a trailing delimiter adds an empty last field. "xx" splits at "XX"
  // too, so the delimiter matches in any letter case.
  std::vector<std::string> a{"old"};
  mStrings::ArrayStr(a, "H,He,Li", ",");
  EXPECT_EQ(a, (std::vector<std::string>{"H", "He", "Li"}));
  mStrings::ArrayStr(a, "a,,b,", ",");
  EXPECT_EQ(a, (std::vector<std::string>{"a", "", "b", ""}));
  mStrings::ArrayStr(a, "one", ",");
  EXPECT_EQ(a, (std::vector<std::string>{"one"}));
  mStrings::ArrayStr(a, "1xx2XX3", "xx");
  EXPECT_EQ(a, (std::vector<std::string>{"1", "2", "3"}));
  mStrings::ArrayStr(a, "", ",");
  EXPECT_TRUE(a.empty());
  mStrings::ArrayStr(a, "a,b", "");
  EXPECT_EQ(a, (std::vector<std::string>{"a,b"}));
}
