/*
 * Tests of Str and Val, which turn numbers into text and back. Str writes whole values up to
 * fifteen digits in full and otherwise keeps seven significant digits, with an exponent from 1e15
 * up and below 1e-4. Val reads the leading number of a text and ignores what follows it. Neither
 * one follows the C numeric locale.
 */
#include "util/NumberText.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>

TEST(Str, DefaultNumberText) {
  struct Case { double x; const char* text; };
  const Case cases[] = {
      {0.0, "0"},           {-0.0, "0"},         {42.0, "42"},
      {-3.0, "-3"},         {1e14, "100000000000000"},
      {999999999999999.0, "999999999999999"},
      {1e15, "1e+15"},      {0.5, "0.5"},        {-0.25, "-0.25"},
      {3.14159265, "3.141593"}, {1.0 / 3.0, "0.3333333"},
      {0.0001, "0.0001"},   {0.00001234, "1.234e-05"},
      {123456.78, "123456.8"}, {5.43096, "5.43096"},
  };
  for (const auto& c : cases) EXPECT_EQ(Str(c.x), c.text) << c.x;
  // The integer overloads are not held to seven digits: all ten digits of -9000000000 come out.
  EXPECT_EQ(Str(std::int64_t{-9000000000}), "-9000000000");
  EXPECT_EQ(Str(7), "7");
}

TEST(Str, LocaleDoesNotChangeIt) {
  const char* old = std::setlocale(LC_NUMERIC, nullptr);
  std::string saved = old ? old : "C";
  // Either locale writes a comma as its decimal mark. If neither is installed, setlocale returns
  // null and the checks are skipped rather than failed.
  if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8") || std::setlocale(LC_NUMERIC, "fr_FR.UTF-8")) {
    EXPECT_EQ(Str(2.5), "2.5");
    EXPECT_EQ(Val("2.5"), 2.5);
  }
  // The saved name is restored so that later tests run under the locale they started with.
  std::setlocale(LC_NUMERIC, saved.c_str());
}

TEST(Val, LeadingNumber) {
  struct Case { const char* text; double value; };
  // Leading blanks are skipped. An exponent with no digits is left out of the number, so "1.5e+"
  // gives 1.5. A text with no digits gives 0. "1,5" stops at the comma.
  const Case cases[] = {
      {"", 0.0},          {"abc", 0.0},        {"  12", 12.0},
      {"\t-3.5xyz", -3.5}, {"+7", 7.0},         {"1.5e3", 1500.0},
      {"1.5e", 1.5},      {"1.5e+", 1.5},      {"2E-2", 0.02},
      {".5", 0.5},        {"5.", 5.0},         {"-.25", -0.25},
      {"-", 0.0},         {".", 0.0},          {"5.43096(6)", 5.43096},
      {"12 34", 12.0},    {"1,5", 1.0},
  };
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(Val(c.text), c.value) << c.text;
  // Overflow gives infinity, not 0 or the largest double.
  EXPECT_TRUE(std::isinf(Val("1e999")));
}

TEST(StrVal, RoundTripToSevenDigits) {
  // The relative tolerance of 1e-6 fits the seven significant digits Str keeps.
  for (double x : {0.1, 1.0 / 7.0, 12345.678, -0.000123456, 6.02214e23}) {
    double back = Val(Str(x));
    EXPECT_NEAR(back, x, std::fabs(x) * 1e-6) << x;
  }
}
