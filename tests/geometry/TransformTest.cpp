/*
 * Tests Transform, which turns fractional coordinates in a crystal cell into Cartesian ones. Init
 * takes three edge lengths, three angles and a setting. Setting 2 fills Change with the edges as
 * columns: c along z, b in the y-z plane. Settings 0 and 1 also fill aa, bb, i1 to i3, m and
 * cos_e, and put a near-identity in Change. Init clears Change on every call, but members it does
 * not write keep earlier values. EnXYZ multiplies Change by the given fractions in several
 * argument forms.
 */
#include "geometry/Transform.h"

#include "MatrixTestSupport.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>

using geometry_test::kCos90;

namespace {

// Change as rows of columns: expected[i][j] is component i of edge j.
void ExpectChange(const Transform& t, const double (&expected)[3][3]) {
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      EXPECT_EQ(t.Change[i][j], expected[i][j]) << "Change(" << i << ", " << j << ")";
}

void ExpectVector(const Vector& v, double x, double y, double z) {
  EXPECT_EQ(v.X(), x);
  EXPECT_EQ(v.Y(), y);
  EXPECT_EQ(v.Z(), z);
}

// An atom-like record with the members the atom form uses.
struct TestAtom {
  double X = 0, Y = 0, Z = 0;
  int tag = 0;
  int copies = 0;
  // Copy counts its calls in copies, so a test can tell the result of a transform was made through
  // Copy.
  TestAtom Copy() const {
    TestAtom a;
    a.X = X;
    a.Y = Y;
    a.Z = Z;
    a.tag = tag;
    a.copies = copies + 1;
    return a;
  }
};

}  // namespace

// Until Init, Change is all zero, so EnXYZ sends every point to the origin.
TEST(TransformNew, AllZeroAndEnXYZGivesOrigin) {
  Transform t;
  EXPECT_EQ(t.aa, 0.0f);
  EXPECT_EQ(t.bb, 0.0f);
  EXPECT_EQ(t.cc, 0.0f);
  EXPECT_EQ(t.cos_e, 0.0f);
  EXPECT_EQ(t.i1 + t.i2 + t.i3 + t.m, 0);
  ExpectChange(t, {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}});
  ExpectVector(t.EnXYZ(1, 2, 3), 0, 0, 0);
}

TEST(TransformInit, AngleValuesBelowOneAreCosines) {
  // Setting 2 with b = 1 gives Change(2, 1) = cos(alpha) and
  // Change(1, 1) = sin(alpha): the cosine and sine the cell uses.
  struct Case { float alpha; double cos; double sin; };
  // 0 and plus or minus 0.5 are read as cosines, while 1.0 and larger are read as degrees: 1.0
  // gives cos(1 degree). The sine is sqrt(1 - cos^2) rounded to float.
  const Case cases[] = {
      {0.0f, 0.0, 1.0},                       // a cosine of 0: a right angle
      {1.0f, 0.9998477101325989, static_cast<float>(std::sqrt(1 - 0.9998477101325989 * 0.9998477101325989))},  // one degree
      {-0.5f, -0.5, static_cast<float>(std::sqrt(0.75))},  // 120 degrees
      {0.5f, 0.5, static_cast<float>(std::sqrt(0.75))},
      {90.0f, kCos90, 1.0},
      {60.0f, static_cast<float>(std::cos(static_cast<double>(60.0f * 0.017453292f))),
       static_cast<float>(std::sqrt(1 - std::pow(static_cast<float>(std::cos(static_cast<double>(60.0f * 0.017453292f))), 2)))},
  };
  for (const auto& c : cases) {
    Transform t;
    // With b = 1 the entries are the bare cosine and sine.
    t.Init(1, 1, 1, c.alpha, 90, 90, 2);
    EXPECT_EQ(t.Change[2][1], c.cos) << c.alpha;
    EXPECT_EQ(t.Change[1][1], c.sin) << c.alpha;
  }
}

TEST(TransformInit, Setting2Cells) {
  struct Case {
    float a, b, c, alpha, beta, gamma;
    double change[3][3];
  };
  // The cube's tiny negatives are 10 times the float cosine of 90 degrees. In the second case the
  // cosines are 0.5, so b is 5 * (0, sin 60, cos 60) = (0, 4.33, 2.5). The edge a = (3.266, 1.155,
  // 2) has a . c = 2 * 6 = 12 = 4 * 6 * 0.5. In the hexagonal case a . b = -1.5 * 3 = -4.5 = 3 * 3
  // * cos 120.
  const Case cases[] = {
      {10, 10, 10, 90, 90, 90,
       {{10, 0, 0},
        {-4.3711392549994343e-07, 10, 0},
        {-4.37113897078234e-07, -4.37113897078234e-07, 10}}},
      {4, 5, 6, 0.5f, 0.5f, 0.5f,
       {{3.265986442565918, 0, 0},
        {1.154700517654419, 4.330126762390137, 0},
        {2, 2.5, 6}}},
      {3, 3, 5, 90, 90, 120,
       {{2.598076105117798, 0, 0},
        {-1.500000238418579, 3, 0},
        {-1.3113415775478643e-07, -1.3113415775478643e-07, 5}}},
  };
  for (const auto& c : cases) {
    Transform t;
    t.Init(c.a, c.b, c.c, c.alpha, c.beta, c.gamma, 2);
    SCOPED_TRACE(testing::Message() << c.a << " " << c.b << " " << c.c << " " << c.alpha
                                    << " " << c.beta << " " << c.gamma);
    ExpectChange(t, c.change);
    // Setting 2 leaves the projected-cell members alone.
    EXPECT_EQ(t.aa, 0.0f);
    EXPECT_EQ(t.m, 0);
  }
}

// The columns of Change are the edges a, b and c. The angle between b and c is alpha, between a
// and c beta, and between a and b gamma.
TEST(TransformInit, EdgesHaveTheCellsLengthsAndAngles) {
  Transform t;
  t.Init(5.43f, 7.1f, 9.9f, 80, 95, 110, 2);
  auto edge = [&](int j) { return Vector(t.Change[0][j], t.Change[1][j], t.Change[2][j]); };
  auto angle = [&](int i, int j) {
    const Vector u = edge(i), v = edge(j);
    const double dot = u.X() * v.X() + u.Y() * v.Y() + u.Z() * v.Z();
    return std::acos(dot / (u.Length() * v.Length())) * 180 / M_PI;
  };
  EXPECT_NEAR(edge(0).Length(), 5.43, 1e-5);
  EXPECT_NEAR(edge(1).Length(), 7.1, 1e-5);
  EXPECT_NEAR(edge(2).Length(), 9.9, 1e-5);
  EXPECT_NEAR(angle(1, 2), 80, 1e-4);
  EXPECT_NEAR(angle(0, 2), 95, 1e-4);
  EXPECT_NEAR(angle(0, 1), 110, 1e-4);
  // The zeros above the diagonal put c along z and b in the y-z plane.
  EXPECT_EQ(t.Change[0][1], 0.0f);
  EXPECT_EQ(t.Change[0][2], 0.0f);
  EXPECT_EQ(t.Change[1][2], 0.0f);
}

TEST(TransformInit, Setting0LooksAlongA) {
  Transform t;
  // Viewed along a: aa is b, bb is c, the indices are 2, 1, 0, and m is a truncated to an integer.
  t.Init(3, 4, 5, 90, 90, 90, 0);
  EXPECT_EQ(t.aa, 4.0f);
  EXPECT_EQ(t.bb, 5.0f);
  EXPECT_EQ(t.i1, 2);
  EXPECT_EQ(t.i2, 1);
  EXPECT_EQ(t.i3, 0);
  EXPECT_EQ(t.m, 3);
  EXPECT_EQ(t.cos_e, -4.371139183945161e-08);
  // Below the diagonal, (1, 0) is 4/3 and (2, 0) is 5/3 times the float cosine of 90 degrees.
  ExpectChange(t, {{1, 0, 0}, {-5.82818522332218e-08, 1, 0}, {-7.285231617970567e-08, 0, 1}});
}

TEST(TransformInit, Setting1LooksAlongB) {
  Transform t;
  t.Init(3, 4, 5, 60, 90, 90, 1);
  // aa is c * sin(alpha) = 5 * sin 60, and bb is a.
  EXPECT_EQ(t.aa, 4.330127239227295);
  EXPECT_EQ(t.bb, 3.0f);
  EXPECT_EQ(t.i1, 0);
  EXPECT_EQ(t.i2, 2);
  EXPECT_EQ(t.i3, 1);
  EXPECT_EQ(t.m, 4);
  // About (c / b) * cos(alpha) = 5/4 * 0.5, rounded just below 0.625.
  EXPECT_EQ(t.Change[2][1], 0.6249999403953552);
  // 3/4 times the float cosine of 90 degrees.
  EXPECT_EQ(t.Change[0][1], -3.278353943869661e-08);
  EXPECT_EQ(t.cos_e, -2.523678332977397e-08);
  EXPECT_NEAR(t.cos_e, -2.5e-8, 1e-9);
  EXPECT_EQ(t.Change[0][0], 1.0f);
  EXPECT_EQ(t.Change[1][1], 1.0f);
  EXPECT_EQ(t.Change[2][2], 1.0f);
}

TEST(TransformInit, EdgeLookedAlongBecomesAnIntegerByTruncation) {
  // Toward zero; NaN gives 0 and values beyond the int range are clamped.
  struct Case { float edge; int m; };
  const Case cases[] = {
      {3.7f, 3}, {4.0f, 4}, {0.99f, 0}, {-2.5f, -2},
      {std::nanf(""), 0}, {1e10f, INT_MAX}, {-1e10f, INT_MIN},
  };
  for (const auto& c : cases) {
    Transform along_a, along_b;
    // m comes from edge a in setting 0 and from edge b in setting 1.
    along_a.Init(c.edge, 4, 5, 90, 90, 90, 0);
    along_b.Init(3, c.edge, 5, 90, 90, 90, 1);
    EXPECT_EQ(along_a.m, c.m) << c.edge;
    EXPECT_EQ(along_b.m, c.m) << c.edge;
  }
}

TEST(TransformInit, OtherSettingsLeaveChangeZero) {
  for (int setting : {-1, 3, 7}) {
    Transform t;
    t.Init(3, 4, 5, 90, 90, 90, 2);
    // An unknown setting still clears Change, undoing the setting-2 call before it, so EnXYZ gives
    // the origin.
    t.Init(3, 4, 5, 90, 90, 90, setting);
    ExpectChange(t, {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}});
    ExpectVector(t.EnXYZ(Vector(1, 2, 3)), 0, 0, 0);
  }
}

// Setting 2 does not write the members filled by setting 0, so they keep their values. Change
// alone is cleared and refilled.
TEST(TransformInit, LaterCallsKeepMembersTheyDoNotWrite) {
  Transform t;
  t.Init(3, 4, 5, 90, 90, 90, 0);
  t.Init(10, 10, 10, 90, 90, 90, 2);
  EXPECT_EQ(t.aa, 4.0f);
  EXPECT_EQ(t.bb, 5.0f);
  EXPECT_EQ(t.cos_e, -4.371139183945161e-08);
  EXPECT_EQ(t.i1, 2);
  EXPECT_EQ(t.i2, 1);
  EXPECT_EQ(t.i3, 0);
  EXPECT_EQ(t.m, 3);
  EXPECT_EQ(t.cc, 0.0f);
  EXPECT_EQ(t.Change[0][0], 10.0f);
  EXPECT_EQ(t.Change[0][1], 0.0f) << "cleared before the new setting";
}

TEST(TransformEnXYZ, EveryFormOnTheCubicCell) {
  Transform t;
  t.Init(10, 10, 10, 90, 90, 90, 2);
  // z is 10 plus twice 10 * kCos90, rounded to float: 9.999999046.
  ExpectVector(t.EnXYZ(1, 1, 1), 10, 10, 9.999999046325684);
  const Vector v(1, 1, 1);
  ExpectVector(t.EnXYZ(v), 10, 10, 9.999999046325684);
  // The Vector and CoordBlock forms leave their arguments unchanged.
  ExpectVector(v, 1, 1, 1);

  const CoordBlock b{1.0f, 1.0f, 1.0f};
  const CoordBlock r = t.EnXYZ(b);
  EXPECT_EQ(r.x, 10.0f);
  EXPECT_EQ(r.y, 10.0f);
  EXPECT_EQ(static_cast<double>(r.z), 9.999999046325684);
  EXPECT_EQ(b.x, 1.0f);
  EXPECT_EQ(b.z, 1.0f);

  // Only column 0 is used, halved and rounded to float in each component.
  ExpectVector(t.EnXYZ(0.5, 0, 0), 5, static_cast<float>(0.5 * -4.3711392549994343e-07),
               static_cast<float>(0.5 * -4.37113897078234e-07));
}

// The atom form builds its result through the atom's Copy (copies = 1) and keeps the other
// members, here the tag. It sums in double without rounding to float, so Y is 10 - 4.37e-7 =
// 9.99999956.
TEST(TransformEnXYZ, AtomFormKeepsDoubles) {
  Transform t;
  t.Init(10, 10, 10, 90, 90, 90, 2);
  TestAtom atom;
  atom.X = atom.Y = atom.Z = 1;
  atom.tag = 7;
  const TestAtom out = t.EnXYZ(atom);
  EXPECT_EQ(out.copies, 1) << "made by the atom's Copy";
  EXPECT_EQ(out.tag, 7);
  EXPECT_EQ(out.X, 10.0);
  EXPECT_EQ(out.Y, 9.999999562886075);
  EXPECT_EQ(out.Z, 9.999999125772206);
  EXPECT_EQ(atom.X, 1.0);
  EXPECT_EQ(atom.Y, 1.0);
  EXPECT_EQ(atom.Z, 1.0);
}

// Each component is the double sum of the edge columns weighted by the fractions, rounded once to
// float. The expected z adds the x and y terms before the z term, matching the order of the sum.
TEST(TransformEnXYZ, FractionalToCartesianOnAHexagonalCell) {
  Transform t;
  t.Init(3, 3, 5, 90, 90, 120, 2);
  // The point x a + y b + z c.
  const Vector p = t.EnXYZ(0.5, 0.25, 2);
  EXPECT_EQ(p.X(), static_cast<float>(0.5 * 2.598076105117798));
  EXPECT_EQ(p.Y(), static_cast<float>(0.5 * -1.500000238418579 + 0.25 * 3));
  EXPECT_EQ(p.Z(), static_cast<float>((0.5 * -1.3113415775478643e-07 +
                                       0.25 * -1.3113415775478643e-07) + 2 * 5.0));
}
