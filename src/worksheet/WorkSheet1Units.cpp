// Conversions between the units the suite's user chose (Opt1 to Opt4) and
// fixed units: lengths in Angstrom, reciprocal values in reciprocal
// Angstrom, angles in milliradians.
//
// Every formula is evaluated in double precision; a float argument is
// widened first and a float result rounded once at the end.  The values
// handed to ConvertLength (a float argument) are rounded to float first.
#include "worksheet/WorkSheet1.h"

#include <cmath>

namespace {
float F(double x) { return static_cast<float>(x); }
double D(float x) { return static_cast<double>(x); }
}  // namespace

float WorkSheet1::pElectronWavelength() const {
  const float e = F(VOLT / 510.997);
  return F(0.0242631 / std::sqrt(D(e) * (D(e) + 2.0)));
}

float WorkSheet1::ConvertLength(float x) const {
  switch (Opt1) {
    case 0: return x;
    case 1: return F(D(x) * 0.1);
    default: return 0.0f;
  }
}

double WorkSheet1::RegularizeLength(double x) const {
  switch (Opt1) {
    case 0: return x;
    case 1: return x * 10.0;
    default: return 0.0;
  }
}

std::string WorkSheet1::LengthUnitString() const {
  switch (Opt1) {
    case 0: return "Angstrom";
    case 1: return "nm";
    default: return "Unknown";
  }
}

float WorkSheet1::RegularizeFourierSpace(float x) const {
  switch (Opt2) {
    case 0: return F(1.0 / RegularizeLength(1.0 / D(x)));
    case 1: return F(0.5 / RegularizeLength(1.0 / D(x)));
    default: return 0.0f;
  }
}

float WorkSheet1::ConvertBeamConvergence(float x) const {
  if (Opt3 == 0) return F(1.0 / D(ConvertLength(F(1.0 / D(x)))));
  if (Opt3 == 1) return F(2.0 / D(ConvertLength(F(1.0 / D(x)))));
  if (Opt3 == 2) return F((D(x) * 1000.0) * (D(pElectronWavelength()) * 2.0));
  return 0.0f;
}

float WorkSheet1::RegularizeBeamConvergence(float x) const {
  if (Opt3 == 0) return F(1.0 / RegularizeLength(1.0 / D(x)));
  if (Opt3 == 1) return F(0.5 / RegularizeLength(1.0 / D(x)));
  if (Opt3 == 2) return F((D(x) * 0.001) / (D(pElectronWavelength()) * 2.0));
  return 0.0f;
}

float WorkSheet1::RegularizeRadiusToMrad(float x) const {
  // A negative radius is an angle in milliradians; 0 takes the second branch.
  if (D(x) < 0.0) return F(-D(x));
  return F(D(x) * (D(pElectronWavelength()) * 2000.0));
}

float WorkSheet1::ConvertRadius(float x) const {
  const float a = RegularizeRadiusToMrad(x);
  const double lambda = D(pElectronWavelength());
  if (Opt3 == 0) return F(RegularizeLength(D(a)) / (lambda * 2000.0));
  if (Opt3 == 1) return F(RegularizeLength(D(a)) / (lambda * 1000.0));
  if (Opt3 == 2) return a;
  return 0.0f;
}

double WorkSheet1::RegularizeRadius(double x) const {
  if (Opt3 == 0) return D(ConvertLength(F(x)));
  if (Opt3 == 1) return D(ConvertLength(F(x))) * 0.5;
  if (Opt3 == 2) return -std::fabs(x);
  return 0.0;
}

float WorkSheet1::RegularizeDefocus(float x) const {
  switch (Opt4) {
    case 0: return x;
    case 1: return F(-D(x));
    default: return 0.0f;
  }
}
