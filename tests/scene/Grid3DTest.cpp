// Line segments and segment lists: value copies, exact comparison, shared
// segments across lists, sizing, reset and checked indexes.
#include "platform/RuntimeException.h"
#include "scene/Grid3D.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Builds a segment along x from x0 to x1, with colour (red, 0, 0) and the given visibility, and
// returns it through the copy constructor.
Grid3D Segment(double x0, double x1, double red, int visibility = 1) {
  Grid3D g;
  g.SetOrigin(Vector(x0, 0, 0));
  g.SetEnd(Vector(x1, 0, 0));
  g.m_color = Vector(red, 0, 0);
  g.SetVisibility(visibility);
  return Grid3D(g);
}

TEST(Grid3D, NewSegmentIsBlackVisibleAndAtTheOrigin) {
  const Grid3D g;
  EXPECT_TRUE(g.GetOrigin().Compare(Vector()));
  EXPECT_TRUE(g.GetEnd().Compare(Vector()));
  EXPECT_TRUE(g.m_color.Compare(Vector()));
  EXPECT_EQ(g.GetVisibility(), 1);
}

TEST(Grid3D, CopyAndSettersTakeValuesIntoTheSegmentsOwnVectors) {
  Grid3D g;
  // SetOrigin copies into the segment's own vector: the reference taken before sees (1, 2, 3), and
  // a later change to v does not reach it.
  Vector& origin = g.GetOrigin();
  Vector v(1, 2, 3);
  g.SetOrigin(v);
  v.X(8);
  EXPECT_TRUE(origin.Compare(Vector(1, 2, 3)));

  const Grid3D source = Segment(4, 5, 1, 0);
  // Copy carries the origin, end, colour and visibility: the end becomes (5, 0, 0) and the
  // visibility 0.
  g.Copy(source);
  EXPECT_TRUE(g.Compare(source));
  EXPECT_TRUE(g.GetEnd().Compare(Vector(5, 0, 0)));
  EXPECT_EQ(g.GetVisibility(), 0);
}

TEST(Grid3D, CompareIsExactOverOriginEndColourAndVisibility) {
  const Grid3D a = Segment(1, 2, 0.5);
  EXPECT_TRUE(a.Compare(Segment(1, 2, 0.5)));
  // The next float after 1 as the start already differs; colour and visibility count as well.
  EXPECT_FALSE(a.Compare(Segment(std::nextafter(1.0f, 2.0f), 2, 0.5)));
  EXPECT_FALSE(a.Compare(Segment(1, 2, 0.25)));
  EXPECT_FALSE(a.Compare(Segment(1, 2, 0.5, 0)));
}

TEST(GroupGrid3D, AppendingASegmentStoresACopy) {
  GroupGrid3D list;
  EXPECT_EQ(list.GetSize(), 0);
  EXPECT_EQ(list.GetVisibleSize(), 0);
  EXPECT_EQ(list.GetStorageSize(), 0);

  Grid3D templ = Segment(1, 2, 0);
  // Append stores a copy of the segment, so the later SetEnd calls on templ change neither stored
  // segment.
  list.Append(templ);
  templ.SetEnd(Vector(3, 0, 0));
  list.Append(templ);
  templ.SetEnd(Vector(9, 9, 9));
  EXPECT_EQ(list.GetSize(), 2);
  EXPECT_TRUE(list.GetGrid(0)->GetEnd().Compare(Vector(2, 0, 0)));
  EXPECT_TRUE(list.GetGrid(1)->GetEnd().Compare(Vector(3, 0, 0)));
  // Index 2 equals the size and throws OutOfBoundsException.
  EXPECT_THROW(list.GetGrid(2), OutOfBoundsException);
}

TEST(GroupGrid3D, AppendingAListSharesItsSegments) {
  GroupGrid3D b;
  b.Append(Segment(0, 1, 0));
  b.Append(Segment(1, 2, 0));
  // SetVisibleSize takes a last index, so 0 gives b a visible count of 1.
  b.SetVisibleSize(0);

  GroupGrid3D a;
  a.Append(Segment(5, 6, 0));
  // Appending a list shares its segment objects rather than copying them: hiding a's third segment
  // hides b's second, and a's second pointer is b's first.
  a.Append(b);
  EXPECT_EQ(a.GetSize(), 3);
  EXPECT_EQ(a.GetVisibleSize(), 1);
  a.GetGrid(2)->SetVisibility(0);
  EXPECT_EQ(b.GetGrid(1)->GetVisibility(), 0);
  EXPECT_EQ(a.GetGrid(1), b.GetGrid(0));

  GroupGrid3D empty;
  // An empty list adds nothing to the size or the storage.
  a.Append(empty);
  EXPECT_EQ(a.GetSize(), 3);
  EXPECT_EQ(a.GetStorageSize(), 3);
}

TEST(GroupGrid3D, ResetKeepsTheVisibleCountAndTheNextAppendStartsAtZero) {
  GroupGrid3D other;
  other.Append(Segment(7, 8, 0));

  GroupGrid3D list;
  list.SetVisibleSize(4);
  list.Append(Segment(0, 1, 0));
  // Reset drops the segments but keeps the visible count (index 4 gives 5), and the next Append
  // fills from slot 0.
  list.Reset();
  EXPECT_EQ(list.GetVisibleSize(), 5);
  EXPECT_EQ(list.GetSize(), 0);
  list.Append(other);
  EXPECT_EQ(list.GetGrid(0), other.GetGrid(0));
}

TEST(GroupGrid3D, SizingMakesDefaultSegmentsAndKeepsThePresentOnes) {
  GroupGrid3D list;
  // The size is given as a last index: 11 gives 12 default segments.
  list.SetGridSize(11);
  EXPECT_EQ(list.GetSize(), 12);
  for (std::int64_t i = 0; i < 12; ++i) EXPECT_TRUE(list.GetGrid(i)->Compare(Grid3D()));
  list.GetGrid(2)->SetEnd(Vector(1, 1, 1));
  Grid3D* kept = list.GetGrid(2);

  // Shrinking lowers the count to 4 but keeps all 12 stored, so slot 2 is still the same object
  // with its end of (1, 1, 1).
  list.SetGridSize(3);
  EXPECT_EQ(list.GetSize(), 4);
  EXPECT_EQ(list.GetStorageSize(), 12);
  EXPECT_EQ(list.GetGrid(2), kept);
  EXPECT_TRUE(kept->GetEnd().Compare(Vector(1, 1, 1)));

  list.CopyGrid(0, Segment(3, 4, 1));
  EXPECT_TRUE(list.GetGrid(0)->Compare(Segment(3, 4, 1)));

  // The constructor with 2 reserves 3 empty slots and a visibility of 0; CopyGrid into an empty
  // slot throws NilObjectException.
  GroupGrid3D slots(2);
  EXPECT_EQ(slots.GetStorageSize(), 3);
  EXPECT_EQ(slots.GetGrid(0), nullptr);
  EXPECT_EQ(slots.GetVisibility(), 0);
  EXPECT_THROW(slots.CopyGrid(0, Grid3D()), NilObjectException);
}

TEST(GroupGrid3D, CompareGoesBySizeAndSegmentsNotVisibleCounts) {
  GroupGrid3D a, b;
  a.Append(Segment(0, 1, 0));
  b.Append(Segment(0, 1, 0));
  // Compare ignores visible counts but goes by each segment and by the count.
  b.SetVisibleSize(5);
  EXPECT_TRUE(a.Compare(b));
  b.GetGrid(0)->m_color.X(1);
  EXPECT_FALSE(a.Compare(b));
  b.Append(Segment(0, 1, 0));
  EXPECT_FALSE(a.Compare(b));
  // Grid3D::Compare looks only at the segment fields the lists inherit, which match for two lists
  // built this way.
  EXPECT_TRUE(a.Grid3D::Compare(b));  // the lists' own segment fields
}

}  // namespace
