// Unit conversions of the worksheet.
#include "worksheet/WorkSheet1.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>

namespace {

// Six significant digits, as the worked values are given.
std::string Six(double v) {
  // A 32-byte buffer holds any "%.6g" output, since that format is at most a sign, six digits, a
  // point and an exponent.
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.6g", v);
  return buf;
}

// One row of the conversion table: the four option values and the voltage to set on a fresh
// worksheet, the call to make, and the text its result must print as.
struct Case {
  const char* what;
  // These are copied as-is into Opt1 to Opt4. Values that the table pairs with no unit, such as 2
  // or -1 for opt1, 3 or 5 for opt3 and 2 for opt4, make the conversions return 0.
  int opt1, opt2, opt3, opt4;
  double volt;
  // The call gets the worksheet by const reference, so a row can only exercise const members and
  // cannot change the settings it was given.
  std::function<double(const WorkSheet1&)> op;
  const char* expected;  // six significant digits
};

}  // namespace

TEST(WorkSheetUnits, ConversionTable) {
  using W = const WorkSheet1&;
  // A row such as "RegularizeBeamConvergence 7.4, mrad" expects 0.0999614 rather than 0.1, because
  // the milliradian step goes through the voltage-dependent wavelength.
  const Case cases[] = {
      {"ConvertLength 25, Angstrom", 0, 0, 0, 0, 100, [](W w) { return w.ConvertLength(25); }, "25"},
      {"ConvertLength 25, nm", 1, 0, 0, 0, 100, [](W w) { return w.ConvertLength(25); }, "2.5"},
      {"ConvertLength 25, no unit", 2, 0, 0, 0, 100, [](W w) { return w.ConvertLength(25); }, "0"},
      {"RegularizeLength 2.5, nm", 1, 0, 0, 0, 100, [](W w) { return w.RegularizeLength(2.5); }, "25"},
      {"RegularizeLength 2.5, no unit", -1, 0, 0, 0, 100, [](W w) { return w.RegularizeLength(2.5); }, "0"},
      {"ConvertBeamConvergence 0.1, mrad", 0, 0, 2, 0, 100, [](W w) { return w.ConvertBeamConvergence(0.1f); },
       "7.40286"},
      {"RegularizeRadiusToMrad 0.1", 0, 0, 0, 0, 100, [](W w) { return w.RegularizeRadiusToMrad(0.1f); },
       "7.40286"},
      {"RegularizeBeamConvergence 7.4, mrad", 0, 0, 2, 0, 100,
       [](W w) { return w.RegularizeBeamConvergence(7.4f); }, "0.0999614"},
      {"wavelength at 100 kV", 0, 0, 0, 0, 100, [](W w) { return w.RegularizeRadiusToMrad(1) / 2000.0; },
       "0.0370143"},
      {"wavelength at 200 kV", 0, 0, 0, 0, 200, [](W w) { return w.RegularizeRadiusToMrad(1) / 2000.0; },
       "0.0250793"},
      {"RegularizeRadius 5, mrad", 0, 0, 2, 0, 100, [](W w) { return w.RegularizeRadius(5); }, "-5"},
      {"RegularizeRadius -3, mrad", 0, 0, 2, 0, 100, [](W w) { return w.RegularizeRadius(-3); }, "-3"},
      {"RegularizeRadius 5, reciprocal nm", 1, 0, 0, 0, 100, [](W w) { return w.RegularizeRadius(5); }, "0.5"},
      {"RegularizeRadius 5, twice reciprocal nm", 1, 0, 1, 0, 100, [](W w) { return w.RegularizeRadius(5); },
       "0.25"},
      {"RegularizeRadius, no unit", 0, 0, 3, 0, 100, [](W w) { return w.RegularizeRadius(5); }, "0"},
      {"RegularizeRadiusToMrad -5 at 100 kV", 0, 0, 0, 0, 100, [](W w) { return w.RegularizeRadiusToMrad(-5); },
       "5"},
      {"RegularizeRadiusToMrad -5 at 300 kV", 0, 0, 0, 0, 300, [](W w) { return w.RegularizeRadiusToMrad(-5); },
       "5"},
      {"RegularizeRadiusToMrad 0", 0, 0, 0, 0, 100, [](W w) { return w.RegularizeRadiusToMrad(0); }, "0"},
      {"ConvertRadius -5, mrad", 0, 0, 2, 0, 100, [](W w) { return w.ConvertRadius(-5); }, "5"},
      {"ConvertRadius 0.5, reciprocal Angstrom", 0, 0, 0, 0, 100, [](W w) { return w.ConvertRadius(0.5f); },
       "0.5"},
      {"ConvertRadius 0.5, twice reciprocal Angstrom", 0, 0, 1, 0, 100,
       [](W w) { return w.ConvertRadius(0.5f); }, "1"},
      {"ConvertRadius 0.5, reciprocal nm", 1, 0, 0, 0, 100, [](W w) { return w.ConvertRadius(0.5f); }, "5"},
      {"ConvertRadius, no unit", 0, 0, 5, 0, 100, [](W w) { return w.ConvertRadius(-5); }, "0"},
      {"RegularizeDefocus 40, as stored", 0, 0, 0, 0, 100, [](W w) { return w.RegularizeDefocus(40); }, "40"},
      {"RegularizeDefocus 40, opposite", 0, 0, 0, 1, 100, [](W w) { return w.RegularizeDefocus(40); }, "-40"},
      {"RegularizeDefocus 40, no convention", 0, 0, 0, 2, 100, [](W w) { return w.RegularizeDefocus(40); }, "0"},
      {"RegularizeFourierSpace 0.5, twice", 0, 1, 0, 0, 100, [](W w) { return w.RegularizeFourierSpace(0.5f); },
       "0.25"},
      {"RegularizeFourierSpace 5, reciprocal nm", 1, 0, 0, 0, 100,
       [](W w) { return w.RegularizeFourierSpace(5); }, "0.5"},
      {"RegularizeFourierSpace, no unit", 0, 2, 0, 0, 100, [](W w) { return w.RegularizeFourierSpace(5); }, "0"},
      {"ConvertBeamConvergence 2, reciprocal nm", 1, 0, 0, 0, 100,
       [](W w) { return w.ConvertBeamConvergence(2); }, "20"},
      {"ConvertBeamConvergence 2, twice reciprocal nm", 1, 0, 1, 0, 100,
       [](W w) { return w.ConvertBeamConvergence(2); }, "40"},
      {"ConvertBeamConvergence, no unit", 0, 0, 3, 0, 100, [](W w) { return w.ConvertBeamConvergence(2); }, "0"},
      {"RegularizeBeamConvergence 20, reciprocal nm", 1, 0, 0, 0, 100,
       [](W w) { return w.RegularizeBeamConvergence(20); }, "2"},
      {"RegularizeBeamConvergence 40, twice reciprocal nm", 1, 0, 1, 0, 100,
       [](W w) { return w.RegularizeBeamConvergence(40); }, "2"},
      {"RegularizeBeamConvergence, no unit", 0, 0, -1, 0, 100,
       [](W w) { return w.RegularizeBeamConvergence(2); }, "0"},
  };
  // Each row builds its own worksheet, so no setting carries over from one row to the next.
  for (const Case& c : cases) {
    WorkSheet1 ws;
    ws.Opt1 = c.opt1;
    ws.Opt2 = c.opt2;
    ws.Opt3 = c.opt3;
    ws.Opt4 = c.opt4;
    // Rows that do not use the wavelength still set 100, so that every row runs with a known
    // voltage.
    ws.VOLT = c.volt;
    // The result is compared as "%.6g" text, so a change below the sixth significant digit does
    // not fail the row. The row label is printed when a row fails.
    EXPECT_EQ(Six(c.op(ws)), c.expected) << c.what;
  }
}

TEST(WorkSheetUnits, LengthUnitString) {
  // Every Opt1 other than 0 and 1, including negative values, gives the same fallback text.
  const std::pair<int, const char*> cases[] = {{0, "Angstrom"}, {1, "nm"}, {2, "Unknown"}, {-1, "Unknown"}};
  for (const auto& [opt1, text] : cases) {
    WorkSheet1 ws;
    ws.Opt1 = opt1;
    EXPECT_EQ(ws.LengthUnitString(), text) << opt1;
  }
}

// These checks pin the exact float/double rounding sequence of each formula with EXPECT_EQ, so
// reordering an operation or changing an intermediate type would break them.
TEST(WorkSheetUnits, SinglePrecisionStepsAreExact) {
  WorkSheet1 ws;
  // RegularizeRadius hands ConvertLength the argument rounded to float.
  EXPECT_EQ(ws.RegularizeRadius(0.1), static_cast<double>(0.1f));
  // From here on the checks run in nm.
  ws.Opt1 = 1;
  // ConvertLength rounds its double product once.
  EXPECT_EQ(ws.ConvertLength(0.3f), static_cast<float>(static_cast<double>(0.3f) * 0.1));
  // RegularizeLength rounds nothing.
  EXPECT_EQ(ws.RegularizeLength(0.1), 0.1 * 10.0);
  // The wavelength: the voltage ratio and the quotient rounded to float.
  ws.Opt1 = 0;
  ws.VOLT = 100;
  // The voltage ratio is rounded to float before the square root, and the test mirrors that step
  // to get a bit-identical wavelength.
  const float e = static_cast<float>(100.0 / 510.997);
  const float lambda =
      static_cast<float>(0.0242631 / std::sqrt(static_cast<double>(e) * (static_cast<double>(e) + 2.0)));
  // At 100 kV this value divided by 2000 is 0.0370143, which matches the "wavelength at 100 kV"
  // row of the table.
  EXPECT_EQ(ws.RegularizeRadiusToMrad(1), static_cast<float>(1.0 * (static_cast<double>(lambda) * 2000.0)));
  // The milliradian formulas: in double from the widened argument, rounded once.
  const auto D = [](float f) { return static_cast<double>(f); };
  // Opt3 2 selects the milliradian formulas.
  ws.Opt3 = 2;
  EXPECT_EQ(ws.ConvertBeamConvergence(0.1f), static_cast<float>((D(0.1f) * 1000.0) * (D(lambda) * 2.0)));
  EXPECT_EQ(ws.RegularizeBeamConvergence(7.4f), static_cast<float>((D(7.4f) * 0.001) / (D(lambda) * 2.0)));
  ws.Opt3 = 0;
  // ConvertRadius is checked against RegularizeRadiusToMrad's own float result. That result is
  // widened and then divided by the wavelength times 2000.
  EXPECT_EQ(ws.ConvertRadius(0.3f), static_cast<float>(D(ws.RegularizeRadiusToMrad(0.3f)) / (D(lambda) * 2000.0)));
  // ConvertBeamConvergence hands ConvertLength the reciprocal rounded to float.
  ws.Opt1 = 1;
  // Worked example: 1/3 rounds to about 0.333333, times 0.1 gives about 0.0333333, and inverting
  // that gives about 30. The whole sequence is traced as ConvertBeamConvergence performs it.
  const float reciprocal = static_cast<float>(1.0 / D(3.0f));
  const float converted = static_cast<float>(D(reciprocal) * 0.1);
  EXPECT_EQ(ws.ConvertBeamConvergence(3.0f), static_cast<float>(1.0 / D(converted)));
  // RegularizeFourierSpace stays in double until its result.
  ws.Opt2 = 1;
  // With Opt2 1 the factor is 0.5, and in nm the result is 0.5 / ((1/3) * 10), about 0.15.
  EXPECT_EQ(ws.RegularizeFourierSpace(3.0f), static_cast<float>(0.5 / ((1.0 / 3.0) * 10.0)));
}

TEST(WorkSheetUnits, RoundTrips) {
  WorkSheet1 ws;
  ws.Opt1 = 1;
  // The tolerance is relative to x, so a larger value may drift proportionally more after the two
  // float roundings.
  for (float x : {0.5f, 3.25f, 17.0f}) EXPECT_NEAR(ws.RegularizeLength(ws.ConvertLength(x)), x, 1e-5 * x);
  ws.Opt3 = 2;
  for (float x : {0.05f, 0.1f, 0.4f}) {
    EXPECT_NEAR(ws.RegularizeBeamConvergence(ws.ConvertBeamConvergence(x)), x, 1e-6);
    // The result is narrowed to float, as a stored value would be, before it is converted back.
    const float stored = static_cast<float>(ws.RegularizeRadius(x));
    // EXPECT_FLOAT_EQ accepts a difference of a few float ULPs, which covers the rounding at each
    // step.
    EXPECT_FLOAT_EQ(ws.ConvertRadius(stored), x);
  }
}

// None of these calls traps or throws. Zero divisors produce IEEE infinities or zeros.
TEST(WorkSheetUnits, DivisionByZeroFollowsFloatingPointRules) {
  WorkSheet1 ws;
  EXPECT_EQ(ws.ConvertBeamConvergence(0), 0.0f);  // 1 / (1 / 0) = 0
  ws.VOLT = 0;
  // With VOLT 0 the ratio under the square root is 0, so the wavelength divides by zero and
  // becomes infinite.
  EXPECT_TRUE(std::isinf(ws.RegularizeRadiusToMrad(1)));
  ws.Opt3 = 2;
  // The milliradian path multiplies by that infinite wavelength, so the result is infinite too.
  EXPECT_TRUE(std::isinf(ws.ConvertBeamConvergence(1)));
  ws.Opt1 = 2;  // RegularizeLength gives 0
  ws.Opt2 = 0;
  // The zero from RegularizeLength ends up as the divisor, so the result is infinite.
  EXPECT_TRUE(std::isinf(ws.RegularizeFourierSpace(1)));
}
