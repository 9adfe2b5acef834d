// One sphere element: defaults, the element's own position and settings,
// value copies, exact comparison, the angle steps and the members that are
// never created.
#include "geometry/Quaternion.h"
#include "geometry/Rotation.h"
#include "platform/RuntimeException.h"
#include "scene/Elem3D.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

TEST(Elem3D, NewElementHasTheDefaultsAndNoOptionalMembers) {
  const Elem3D e;
  EXPECT_TRUE(e.Position().Compare(Vector(0, 0, 0)));
  EXPECT_EQ(e.Size(), 1.0);
  EXPECT_EQ(e.Scale(), 1.0);
  EXPECT_EQ(e.Type(), Elem3DType::Disc);
  EXPECT_EQ(e.GetVisibility(), 1);
  EXPECT_TRUE(e.Setup().Compare(Element{}));
  EXPECT_EQ(e.Orien(), nullptr);
  EXPECT_EQ(e.Rotation(), nullptr);
  EXPECT_EQ(e.Orientation(), nullptr);
  EXPECT_EQ(e.Translation(), nullptr);
  EXPECT_EQ(e.GetOrigin(), nullptr);
  EXPECT_EQ(e.GetEnd(), nullptr);
}

// Position() with no argument returns a reference to m_vecPos, so writing through it changes the
// element itself.
TEST(Elem3D, PositionIsTheElementsOwnVectorAndTheSetterCopies) {
  Elem3D e;
  e.Position().X(2.5);
  EXPECT_EQ(e.m_vecPos.X(), 2.5);

  Vector v(1, 2, 3);
  // The setter copies v's values into the element's own vector, so setting v.X to 9 afterwards
  // leaves the element at (1, 2, 3).
  e.Position(v);
  v.X(9);
  EXPECT_TRUE(e.Position().Compare(Vector(1, 2, 3)));
}

TEST(Elem3D, CopyWritesIntoTheTargetsOwnValuesAndCarriesVisibility) {
  Elem3D source;
  source.Position(Vector(1, 2, 3));
  source.Setup().myColor = Color::FromRGB(0x102030);
  source.Setup().Element = 8;
  source.Setup().Size = 0.7f;
  source.Scale(2.0);
  source.Size(0.25);
  source.Type(Elem3DType::Sphere);
  source.SetVisibility(0);
  source.Pitch(45);

  Elem3D target;
  Vector& position = target.Position();
  Element& setup = target.Setup();
  // Copy writes into the target's existing vector and Element objects, so references taken before
  // it see the source's values; visibility (0 here) is carried, but the pitch stays 0 although the
  // source's is 45.
  target.Copy(source);
  EXPECT_TRUE(position.Compare(Vector(1, 2, 3)));  // the reference taken before sees the values
  EXPECT_EQ(setup.myColor, Color::FromRGB(0x102030));
  EXPECT_TRUE(target.Compare(source));
  EXPECT_EQ(target.GetVisibility(), 0);
  EXPECT_EQ(target.Pitch(), 0.0);  // angles are not copied

  // After the copy the two elements share nothing: moving the source to x = 7 leaves the target at
  // 1.
  source.Position().X(7);
  EXPECT_EQ(target.Position().X(), 1.0);
}

TEST(Elem3D, CompareIsExactAndIgnoresTheAngles) {
  Elem3D a, b;
  // Compare skips the angles, so a yaw of 30 and a roll of 10 still compare equal.
  b.Yaw(30);
  b.IncreaseRoll(10);
  EXPECT_TRUE(a.Compare(b));

  // The smallest positive float as X already makes them differ: Compare has no tolerance.
  b.Position().X(std::nextafter(0.0f, 1.0f));
  EXPECT_FALSE(a.Compare(b));

  Elem3D c, d;
  // NaN never equals NaN, so two elements with NaN sizes compare unequal.
  c.Size(std::numeric_limits<double>::quiet_NaN());
  d.Size(std::numeric_limits<double>::quiet_NaN());
  EXPECT_FALSE(c.Compare(d));

  Elem3D e, f;
  // The setup's Size is part of the comparison, and so is the visibility.
  f.Setup().Size = 0.5f;
  EXPECT_FALSE(e.Compare(f));
  f.Setup().Size = 0.0f;
  f.SetVisibility(0);
  EXPECT_FALSE(e.Compare(f));
}

TEST(Elem3D, AngleStepsWrapAtWholeDegreesWithTheSignOfTheSum) {
  struct Case {
    double start, delta, expected;
  };
  // Each step keeps the whole degrees of the sum modulo 360, with the sum's sign: 0+370 gives 10,
  // 0-370 gives -10, 350+20.75 = 370.75 gives 10, 10+5.5 gives 15, -10-350 = -360 gives 0, and 720
  // gives 0.
  for (const Case& c : {Case{0, 370, 10}, Case{0, -370, -10}, Case{350, 20.75, 10}, Case{10, 5.5, 15},
                        Case{-10, -350, 0}, Case{0, 720, 0}}) {
    Elem3D e;
    e.Pitch(c.start);
    e.Roll(c.start);
    e.Yaw(c.start);
    e.IncreasePitch(c.delta);
    e.IncreaseRoll(c.delta);
    e.IncreaseYaw(c.delta);
    EXPECT_EQ(e.Pitch(), c.expected) << c.start << " + " << c.delta;
    EXPECT_EQ(e.Roll(), c.expected);
    EXPECT_EQ(e.Yaw(), c.expected);
  }
}

// A new element has none of these optional members, so each writer throws NilObjectException, and
// so does copy-constructing it; the position is left at the origin.
TEST(Elem3D, WritingThroughAMemberThatWasNeverCreatedFails) {
  Elem3D e;
  EXPECT_THROW(e.Translate(1, 2, 3), NilObjectException);
  EXPECT_THROW(e.SetOrigin(Vector(1, 2, 3)), NilObjectException);
  EXPECT_THROW(e.SetEnd(Vector(1, 2, 3)), NilObjectException);
  EXPECT_THROW(e.Translation(Vector(1, 2, 3)), NilObjectException);
  EXPECT_THROW(e.Orien(MatrixOpenGL()), NilObjectException);
  EXPECT_THROW(e.Rotation(MatrixOpenGL()), NilObjectException);
  EXPECT_THROW(e.Orientation(QuatOpenGL()), NilObjectException);
  EXPECT_THROW(Elem3D copy(e), NilObjectException);
  EXPECT_TRUE(e.Position().Compare(Vector(0, 0, 0)));
}

}  // namespace
