#pragma once
// One atom of a structure: its label, atomic number, position, occupancy
// and thermal parameter.  A plain value type, so atom arrays are contiguous;
// a new atom has every number 0 and an empty name.

#include <string>

class Atom {
public:
  // A new atom with this atom's Name, Type, X, Y and Z; Occupancy and
  // Thermal are 0 in the copy.
  Atom Copy() const;
  // X for 0, Y for 1, Z for 2, 0 for any other i.
  double GetXYZ(int i) const;
  // The square root of LenSquared.
  double Length() const;
  // X*X + Y*Y + Z*Z, summed in that order.
  double LenSquared() const;
  // Sets X for 0, Y for 1, Z for 2; any other i changes nothing.
  void SetXYZ(int i, double v);

  // The label as read from the file (for instance Fe2 or O1).
  std::string Name;
  // Site occupancy as read.
  double Occupancy = 0.0;
  // Thermal (Debye-Waller) parameter as read.
  double Thermal = 0.0;
  // Atomic number: 1 to 92 for a label found in the element table, -1 for
  // one that names no element; a worksheet's atom database gives it as stored.
  int Type = 0;
  // Fractional cell coordinates for a crystal being imported and expanded;
  // Cartesian lengths after conversion and for a non-crystal.
  double X = 0.0;
  double Y = 0.0;
  double Z = 0.0;
};
