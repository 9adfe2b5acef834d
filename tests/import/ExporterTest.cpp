// The bounding box of element positions.
#include "import/Exporter.h"

#include "WSTestSupport.h"

#include "geometry/Vector.h"
#include "worksheet/WorkSheet1.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <vector>

namespace {

// Stand-ins for the scene's sphere and sphere list: only the position and
// the group's size and elements are read.
struct Elem {
  Vector pos;
  const Vector& Position() const { return pos; }
};

struct Group {
  std::vector<Elem> elems;
  int GetSize() const { return static_cast<int>(elems.size()); }
  const Elem& GetElem(int i) const { return elems.at(static_cast<std::size_t>(i)); }
};

// A group that hands out its elements by pointer.
struct PtrGroup {
  std::vector<std::shared_ptr<Elem>> elems;
  std::size_t GetSize() const { return elems.size(); }
  std::shared_ptr<Elem> GetElem(std::int64_t i) const { return elems.at(static_cast<std::size_t>(i)); }
};

Elem E(double x, double y, double z) { return Elem{Vector(x, y, z)}; }

// A float widened to double: what the box keeps for a coordinate.
double F(double v) { return static_cast<double>(static_cast<float>(v)); }

}  // namespace

TEST(Exporter, FreshBoxIsEmptyAtTheOrigin) {
  Exporter b;
  EXPECT_FALSE(b.m_hasReadOneValue);
  EXPECT_EQ(b.m_dXmin, 0.0);
  EXPECT_EQ(b.m_dXmax, 0.0);
  EXPECT_EQ(b.m_dZmax, 0.0);
  EXPECT_EQ(b.GetLengthX(), 0.0);
  EXPECT_EQ(b.GetLengthY(), 0.0);
  EXPECT_EQ(b.GetLengthZ(), 0.0);
  const wstest::TempFolder dir;
  EXPECT_FALSE(b.SaveToWS(dir / "never-written.WS1"));
  EXPECT_FALSE(std::filesystem::exists(dir / "never-written.WS1"));
}

TEST(Exporter, CheckAtomGrowsTheBoxFromTheFirstElement) {
  Exporter b;
  // The first element sets all six bounds, even far from the origin.
  b.CheckAtom(E(5, 6, 7));
  EXPECT_TRUE(b.m_hasReadOneValue);
  EXPECT_EQ(b.m_dXmin, 5.0);
  EXPECT_EQ(b.m_dXmax, 5.0);
  EXPECT_EQ(b.GetLengthX(), 0.0);

  b.CheckAtom(E(0.1, -2.5, 7.25));
  b.CheckAtom(E(-1.75, 8, 6.5));
  EXPECT_EQ(b.m_dXmin, -1.75);
  EXPECT_EQ(b.m_dXmax, 5.0);
  EXPECT_EQ(b.m_dYmin, -2.5);
  EXPECT_EQ(b.m_dYmax, 8.0);
  EXPECT_EQ(b.m_dZmin, 6.5);
  EXPECT_EQ(b.m_dZmax, 7.25);
  EXPECT_EQ(b.GetLengthX(), 6.75);
  EXPECT_EQ(b.GetLengthY(), 10.5);
  EXPECT_EQ(b.GetLengthZ(), 0.75);

  // Coordinates are the stored floats, widened.
  b.CheckAtom(E(-1.9, 0, 7));
  EXPECT_EQ(b.m_dXmin, F(-1.9));
  EXPECT_NE(b.m_dXmin, -1.9);
}

TEST(Exporter, CoordinateEqualToABoundChangesNothing) {
  Exporter b;
  b.CheckAtom(E(1, 2, 3));
  b.CheckAtom(E(4, 5, 6));
  b.m_dXmax = 4.0;  // the scene writes bounds directly
  b.CheckAtom(E(4, 2, 3));
  EXPECT_EQ(b.m_dXmax, 4.0);
  EXPECT_EQ(b.m_dYmin, 2.0);
  EXPECT_EQ(b.m_dZmin, 3.0);
}

TEST(Exporter, CalculateBoxGivesTheScaledBlockAndKeepsUnscaledBounds) {
  Group g{{E(1.5, -2, 10), E(-0.5, 4, 12.5), E(0.1, 0.3, 11)}};
  Exporter b;
  const BoxBlock block = b.CalculateBox(g, 0.1);
  // Each value is the double product of the bound and the scale, rounded to float.
  EXPECT_EQ(block[0], static_cast<float>(-0.5 * 0.1));
  EXPECT_EQ(block[1], static_cast<float>(1.5 * 0.1));
  EXPECT_EQ(block[2], static_cast<float>(-2.0 * 0.1));
  EXPECT_EQ(block[3], static_cast<float>(4.0 * 0.1));
  EXPECT_EQ(block[4], static_cast<float>(10.0 * 0.1));
  EXPECT_EQ(block[5], static_cast<float>(12.5 * 0.1));
  EXPECT_EQ(block[0], -0.05f);
  EXPECT_EQ(block[5], 1.25f);
  // The bounds keep the unscaled values: the length is ten times the block's extent.
  EXPECT_EQ(b.m_dXmin, -0.5);
  EXPECT_EQ(b.m_dXmax, 1.5);
  EXPECT_EQ(b.GetLengthX(), 2.0);
  EXPECT_FLOAT_EQ(static_cast<float>(b.GetLengthX()), 10.0f * (block[1] - block[0]));
  EXPECT_EQ(b.GetLengthY(), 6.0);
  EXPECT_EQ(b.GetLengthZ(), 2.5);
  // CalculateBox neither reads nor sets the first-element flag.
  EXPECT_FALSE(b.m_hasReadOneValue);
  // The group was only read.
  EXPECT_EQ(g.elems[2].pos.X(), F(0.1));

  const BoxBlock unit = b.CalculateBox(g);
  EXPECT_EQ(unit, (BoxBlock{-0.5f, 1.5f, -2.0f, 4.0f, 10.0f, 12.5f}));
}

TEST(Exporter, SingleElementGivesZeroLengthsAndItsCoordinatesTwice) {
  Group g{{E(-3.25, 0.1, 2)}};
  Exporter b;
  const BoxBlock block = b.CalculateBox(g, 2.0);
  EXPECT_EQ(block, (BoxBlock{-6.5f, -6.5f, static_cast<float>(F(0.1) * 2.0), static_cast<float>(F(0.1) * 2.0),
                             4.0f, 4.0f}));
  EXPECT_EQ(b.GetLengthX(), 0.0);
  EXPECT_EQ(b.GetLengthY(), 0.0);
  EXPECT_EQ(b.GetLengthZ(), 0.0);
}

TEST(Exporter, CalculateBoxDropsTheOldBoxAndCheckAtomAfterItStartsAgain) {
  Exporter b;
  b.CheckAtom(E(-100, -100, -100));
  b.CheckAtom(E(100, 100, 100));
  Group g{{E(1, 2, 3), E(2, 3, 4)}};
  b.CalculateBox(g, 1.0);
  EXPECT_EQ(b.m_dXmin, 1.0);
  EXPECT_EQ(b.m_dXmax, 2.0);
  EXPECT_TRUE(b.m_hasReadOneValue);  // still set from CheckAtom: the next one grows

  Exporter fresh;
  fresh.CalculateBox(g, 1.0);
  fresh.CheckAtom(E(9, 9, 9));  // flag still false: replaces all six bounds
  EXPECT_EQ(fresh.m_dXmin, 9.0);
  EXPECT_EQ(fresh.m_dXmax, 9.0);
  EXPECT_EQ(fresh.GetLengthZ(), 0.0);
}

TEST(Exporter, NegativeCoordinatesAndGroupsOfPointers) {
  PtrGroup g;
  for (const auto& e : {E(-4, -1, -9), E(-2, -3, -7.5), E(-6, -2, -8)})
    g.elems.push_back(std::make_shared<Elem>(e));
  Exporter b;
  const BoxBlock block = b.CalculateBox(g, 1.0);
  EXPECT_EQ(block, (BoxBlock{-6, -2, -3, -1, -9, -7.5}));
  EXPECT_EQ(b.GetLengthX(), 4.0);
  EXPECT_EQ(b.GetLengthY(), 2.0);
  EXPECT_EQ(b.GetLengthZ(), 1.5);

  Exporter c;
  c.CheckAtom(g.elems[0]);  // an element by pointer
  EXPECT_EQ(c.m_dZmin, -9.0);
}

TEST(Exporter, EmptyGroupGivesAZeroBox) {
  Exporter b;
  b.CheckAtom(E(1, 2, 3));
  const BoxBlock block = b.CalculateBox(Group{}, 0.1);
  EXPECT_EQ(block, (BoxBlock{0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(b.m_dXmax, 0.0);
  EXPECT_EQ(b.GetLengthY(), 0.0);
}

TEST(Exporter, BlockGoesIntoTheWorksheetAsItsRotatedUnit) {
  Group g{{E(0, 0, 0), E(10, 20, 30)}};
  Exporter b;
  WorkSheet1 ws;
  ws.SetRotatedUnit(b.CalculateBox(g, 0.1));
  EXPECT_EQ(ws.GetRotatedUnit(), (BoxBlock{0.0f, 1.0f, 0.0f, 2.0f, 0.0f, 3.0f}));
  EXPECT_DOUBLE_EQ(ws.GetLengthZ(), 3.0);
}
