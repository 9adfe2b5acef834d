/*
 * Implements Atom's value operations: a copy without occupancy or thermal values, coordinate
 * access by index 0 to 2, and the length of its position.
 */
#include "crystal/Atom.h"

#include <cmath>

Atom Atom::Copy() const {
  Atom a;
  a.Name = Name;
  a.Type = Type;
  a.X = X;
  a.Y = Y;
  a.Z = Z;
  return a;
}

double Atom::GetXYZ(int i) const {
  switch (i) {
    case 0: return X;
    case 1: return Y;
    case 2: return Z;
    default: return 0.0;
  }
}

// With X=3, Y=4 and Z=0, LenSquared gives 25, so Length returns 5.
double Atom::Length() const { return std::sqrt(LenSquared()); }

double Atom::LenSquared() const { return X * X + Y * Y + Z * Z; }

void Atom::SetXYZ(int i, double v) {
  switch (i) {
    case 0: X = v; break;
    case 1: Y = v; break;
    case 2: Z = v; break;
    default: break;
  }
}
