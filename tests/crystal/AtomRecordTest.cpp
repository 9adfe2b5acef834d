/*
 * Checks the Atom record and the atoms that come out of Transform. A new Atom has an empty name
 * and zero type, coordinates, Occupancy and Thermal. Copy keeps the name, type and coordinates but
 * zeroes Occupancy and Thermal, and the copy can be changed without touching its source.
 * Coordinates can be read and written by index, and indices other than 0 to 2 read as 0 and are
 * ignored on write. Length is computed in double precision, and Transform::EnXYZ returns a new
 * atom in the same way Copy does.
 */
#include "crystal/Atom.h"
#include "geometry/Transform.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Only the coordinates are set; every other field keeps the default that NewAtomIsEmpty checks.
Atom At(double x, double y, double z) {
  Atom a;
  a.X = x;
  a.Y = y;
  a.Z = z;
  return a;
}

}  // namespace

TEST(AtomRecord, NewAtomIsEmpty) {
  const Atom a;
  EXPECT_EQ(a.Name, "");
  EXPECT_EQ(a.Type, 0);
  EXPECT_EQ(a.X, 0.0);
  EXPECT_EQ(a.Y, 0.0);
  EXPECT_EQ(a.Z, 0.0);
  EXPECT_EQ(a.Occupancy, 0.0);
  EXPECT_EQ(a.Thermal, 0.0);
}

TEST(AtomRecord, CopyDropsOccupancyAndThermal) {
  // Designated initializers must follow the order in which Atom declares its members, so the
  // fields appear in that order here, not in the order of use.
  Atom a{.Name = "Fe2", .Occupancy = 0.5, .Thermal = 1.2, .Type = 26, .X = 0.1, .Y = 0.2, .Z = 0.3};
  Atom c = a.Copy();
  EXPECT_EQ(c.Name, "Fe2");
  EXPECT_EQ(c.Type, 26);
  EXPECT_EQ(c.X, 0.1);
  EXPECT_EQ(c.Y, 0.2);
  EXPECT_EQ(c.Z, 0.3);
  EXPECT_EQ(c.Occupancy, 0.0);
  EXPECT_EQ(c.Thermal, 0.0);
  // Changing the copy and then rechecking the source shows that the two share no state.
  c.Name = "O1";
  c.X = 9;
  c.Type = 8;
  EXPECT_EQ(a.Name, "Fe2");
  EXPECT_EQ(a.X, 0.1);
  EXPECT_EQ(a.Type, 26);
  EXPECT_EQ(a.Occupancy, 0.5);
  EXPECT_EQ(a.Thermal, 1.2);
}

TEST(AtomRecord, GetAndSetXYZByIndex) {
  Atom a = At(1.5, -2.5, 3.25);
  struct Case { int i; double value; };
  // Indices 3, -1 and 100 fall outside 0 to 2 and read as 0.0.
  const Case cases[] = {{0, 1.5}, {1, -2.5}, {2, 3.25}, {3, 0.0}, {-1, 0.0}, {100, 0.0}};
  for (const auto& c : cases) EXPECT_EQ(a.GetXYZ(c.i), c.value) << c.i;

  a.SetXYZ(0, 7);
  a.SetXYZ(1, 8);
  a.SetXYZ(2, 9);
  EXPECT_EQ(a.X, 7.0);
  EXPECT_EQ(a.Y, 8.0);
  EXPECT_EQ(a.Z, 9.0);
  a.SetXYZ(-1, 5.0);
  a.SetXYZ(3, 5.0);
  EXPECT_EQ(a.X, 7.0);
  EXPECT_EQ(a.Y, 8.0);
  EXPECT_EQ(a.Z, 9.0);
}

TEST(AtomRecord, LengthInDouble) {
  const Atom a = At(1, 2, 2);
  EXPECT_EQ(a.LenSquared(), 9.0);
  EXPECT_EQ(a.Length(), 3.0);
  const Atom b = At(0.1, 0.2, 0.3);
  // The comparison is exact, so the test pins a double sum of x², y² and z² taken in that order.
  EXPECT_EQ(b.LenSquared(), 0.1 * 0.1 + 0.2 * 0.2 + 0.3 * 0.3);
  EXPECT_EQ(b.Length(), std::sqrt(0.1 * 0.1 + 0.2 * 0.2 + 0.3 * 0.3));
  EXPECT_EQ(Atom().Length(), 0.0);
}

TEST(AtomRecord, TransformGivesANewAtomInCartesianDoubles) {
  Transform t;
  // The cell is 10 by 10 by 10 with 90° angles. Y and Z are expected a hair below 10, so the test
  // pins the transform's exact rounding and not the ideal value.
  t.Init(10, 10, 10, 90, 90, 90, 2);
  const Atom a{.Name = "Si1", .Occupancy = 1, .Thermal = 0.4, .Type = 14, .X = 1, .Y = 1, .Z = 1};
  const Atom r = t.EnXYZ(a);
  EXPECT_EQ(r.Name, "Si1");
  EXPECT_EQ(r.Type, 14);
  EXPECT_EQ(r.X, 10.0);
  EXPECT_EQ(r.Y, 9.999999562886075);
  EXPECT_EQ(r.Z, 9.999999125772206);
  EXPECT_EQ(r.Occupancy, 0.0);
  EXPECT_EQ(r.Thermal, 0.0);
  // EnXYZ leaves its argument as it was.
  EXPECT_EQ(a.X, 1.0);
  EXPECT_EQ(a.Y, 1.0);
  EXPECT_EQ(a.Z, 1.0);
  EXPECT_EQ(a.Occupancy, 1.0);
}
