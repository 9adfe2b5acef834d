/*
 * Implements the Vector type and three free helpers. Components are stored as floats in one
 * CoordBlock and read back widened to double through X, Y and Z, so arithmetic runs in double.
 * Results are rounded to float when stored. Crossproduct and NormalizeVector return new vectors,
 * while Normalize rewrites a block in place.
 */
#include "geometry/Vector.h"

#include "platform/MsgBox.h"

#include <cmath>

Vector::Vector(double x, double y, double z) { XYZ(x, y, z); }

Vector::Vector(const CoordBlock& b) : m_mbCoord(b) {}

bool Vector::Compare(const Vector& v) const {
  // Exact float equality: -0.0 equals 0.0, and a NaN component makes a vector unequal even to
  // itself.
  return m_mbCoord.x == v.m_mbCoord.x && m_mbCoord.y == v.m_mbCoord.y &&
         m_mbCoord.z == v.m_mbCoord.z;
}

void Vector::Copy(const Vector& v) { XYZ(v.X(), v.Y(), v.Z()); }

void Vector::IncX(float d) { X(X() + static_cast<double>(d)); }

void Vector::IncY(double d) { Y(Y() + d); }

void Vector::IncZ(double d) { Z(Z() + d); }

double Vector::Length() const {
  const double x = X(), y = Y(), z = Z();
  return std::sqrt((x * x + y * y) + z * z);
}

void Vector::SetAsBlock(const CoordBlock& b) { m_mbCoord = b; }

Vector Vector::Sum(const Vector& v) const {
  Vector r;
  r.X(X() + v.X());
  r.Y(Y() + v.Y());
  r.Z(Z() + v.Z());
  return r;
}

void Vector::XYZ(double x, double y, double z) {
  m_mbCoord.x = static_cast<float>(x);
  m_mbCoord.y = static_cast<float>(y);
  m_mbCoord.z = static_cast<float>(z);
}

namespace OpenGLModule {

Vector Crossproduct(const Vector& a, const Vector& b) {
  Vector r;
  r.XYZ(a.Y() * b.Z() - a.Z() * b.Y(),
        a.Z() * b.X() - a.X() * b.Z(),
        a.X() * b.Y() - a.Y() * b.X());
  return r;
}

Vector NormalizeVector(const Vector& v) {
  // The length rounded to float, then widened again for the divisions.
  const double len = static_cast<float>(v.Length());
  Vector r;
  r.XYZ(v.X() / len, v.Y() / len, v.Z() / len);
  return r;
}

void Normalize(CoordBlock& b) {
  const double len = Vector(b).Length();  // kept in double
  if (len == 0.0) {
    MsgBox("Vector normalization error");
    return;
  }
  // Example: the block (3, 4, 0) has length 5 and becomes (0.6, 0.8, 0), each rounded to float.
  b.x = static_cast<float>(b.x / len);
  b.y = static_cast<float>(b.y / len);
  b.z = static_cast<float>(b.z / len);
}

}  // namespace OpenGLModule
