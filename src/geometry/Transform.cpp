#include "geometry/Transform.h"

#include "util/Formatting.h"

#include <climits>
#include <cmath>

namespace {

// Rounds a double to the nearest float: every s(...) of the formulas.
inline float s(double v) { return static_cast<float>(v); }

struct CosSin {
  float cos;
  float sin;
};

// A value below 1 is a cosine; 1 and above are degrees.
CosSin AngleCosSin(float v) {
  CosSin r;
  if (v < 1.0f) {
    r.cos = v;
  } else {
    r.cos = s(std::cos(static_cast<double>(mSubRoutines::Rad(v))));
  }
  const double c = r.cos;
  r.sin = s(std::sqrt(1.0 - c * c));
  return r;
}

// Truncates toward zero; a value outside the int range (or NaN) is clamped
// so that the conversion stays defined.
int ToInteger(float v) {
  if (std::isnan(v)) return 0;
  if (v >= static_cast<float>(INT_MAX)) return INT_MAX;
  if (v <= static_cast<float>(INT_MIN)) return INT_MIN;
  return static_cast<int>(v);
}

// A cell edge seen from the axis a view looks along: its index (0 a, 1 b,
// 2 c), its length and the cosine and sine of its angle with that axis.
struct Edge {
  int index;
  double length;
  double cos;
  double sin;
};

// Settings 0 and 1: the view along axis `axis` (length `length`).  Change is
// the unit matrix with the other two edges' parts along the axis in its
// column; `first` and `second` project to the lengths aa and bb, and
// `cosBetween` is the cosine of the cell angle between them.
void LookAlong(Transform& t, int axis, float length, const Edge& first, const Edge& second, double cosBetween) {
  const double L = length;
  t.Change[0][0] = t.Change[1][1] = t.Change[2][2] = 1.0f;
  t.Change[first.index][axis] = s(s(first.length * first.cos) / L);
  t.Change[second.index][axis] = s(s(second.length * second.cos) / L);
  t.aa = s(first.length * first.sin);
  t.bb = s(second.length * second.sin);
  t.cos_e = s(s(static_cast<double>(s(first.length * second.length)) * s(cosBetween - s(first.cos * second.cos))) /
              static_cast<double>(s(static_cast<double>(t.aa) * t.bb)));
  t.i1 = second.index;
  t.i2 = first.index;
  t.i3 = axis;
  t.m = ToInteger(length);
}

}  // namespace

void Transform::Init(float a, float b, float c, float alpha, float beta, float gamma,
                     int setting) {
  const CosSin al = AngleCosSin(alpha);
  const CosSin be = AngleCosSin(beta);
  const CosSin ga = AngleCosSin(gamma);
  const double A = a, B = b, C = c;
  const double cosA = al.cos, sinA = al.sin;
  const double cosB = be.cos, sinB = be.sin;
  const double cosG = ga.cos, sinG = ga.sin;

  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) Change[i][j] = 0.0f;

  switch (setting) {
    case 2: {
      const double V = s(s(cosG - s(cosA * cosB)) / sinA);
      const double root = std::sqrt((1.0 - s(V * V)) - s(cosB * cosB));
      Change[0][0] = s(A * root);
      Change[1][0] = s(A * V);
      Change[2][0] = s(A * cosB);
      Change[1][1] = s(B * sinA);
      Change[2][1] = s(B * cosA);
      Change[2][2] = c;
      break;
    }
    case 0:
      LookAlong(*this, 0, a, {1, B, cosG, sinG}, {2, C, cosB, sinB}, cosA);
      break;
    case 1:
      LookAlong(*this, 1, b, {2, C, cosA, sinA}, {0, A, cosG, sinG}, cosB);
      break;
    default:
      break;
  }
}

void Transform::Apply(double x, double y, double z, double out[3]) const {
  for (int i = 0; i < 3; ++i) {
    out[i] = (x * static_cast<double>(Change[i][0]) + y * static_cast<double>(Change[i][1])) +
             z * static_cast<double>(Change[i][2]);
  }
}

Vector Transform::EnXYZ(double x, double y, double z) const {
  double r[3];
  Apply(x, y, z, r);
  return Vector(r[0], r[1], r[2]);
}

CoordBlock Transform::EnXYZ(const CoordBlock& b) const {
  double r[3];
  Apply(b.x, b.y, b.z, r);
  CoordBlock out;
  out.x = static_cast<float>(r[0]);
  out.y = static_cast<float>(r[1]);
  out.z = static_cast<float>(r[2]);
  return out;
}

Vector Transform::EnXYZ(const Vector& v) const { return EnXYZ(v.X(), v.Y(), v.Z()); }
