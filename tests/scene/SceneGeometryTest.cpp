// The unit-cell grid, the display-box faces and the visibility of a
// non-crystal's spheres.
#include "SceneTestSupport.h"

#include "platform/RuntimeException.h"
#include "scene/ModelOpenGL.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>

namespace {

using scenetest::At;

// A crystal scene with a transform of the given cell and range.
void SetCrystal(ModelOpenGL& s, const std::array<float, 6>& cell, const std::array<float, 6>& range) {
  // Each call replaces any earlier transform, so a scene can be set up again with another cell.
  s.trans.emplace();
  s.trans->Init(cell[0], cell[1], cell[2], cell[3], cell[4], cell[5], 2);
  // Range holds three (low, high) pairs for a, b and c, in cell units for a crystal.
  s.Range = range;
}

// A non-crystal scene whose box has the low corner `low` and the lengths
// `len`, with a transform from the lengths and one sphere per position.
void SetNonCrystal(ModelOpenGL& s, const Vector& low, const Vector& len, const std::vector<Vector>& spheres = {}) {
  // The box is built in place on the scene and filled through the reference, so its low corner is
  // `low` and its high corner is `low + len` on each axis.
  Exporter& box = s.m_clNonCrystalBox.emplace();
  box.m_dXmin = low.X();
  box.m_dYmin = low.Y();
  box.m_dZmin = low.Z();
  box.m_dXmax = low.X() + len.X();
  box.m_dYmax = low.Y() + len.Y();
  box.m_dZmax = low.Z() + len.Z();
  s.trans.emplace();
  // All three angles are 90, so the cell's edges run along x, y and z with the box lengths; the
  // box's low corner is not part of the transform.
  s.trans->Init(static_cast<float>(len.X()), static_cast<float>(len.Y()), static_cast<float>(len.Z()), 90, 90, 90, 2);
  // Atoms gets one default Atom per sphere, so the model's atom count matches the sphere list.
  s.Atoms.assign(spheres.size(), Atom());
  s.HQAtoms = std::make_shared<GroupElem3D>();
  s.HQAtoms->SetElemSize(static_cast<std::int64_t>(spheres.size()) - 1);
  // Only the position of each sphere is set; colour, size and visibility stay as GetElem returns
  // them.
  for (std::size_t i = 0; i < spheres.size(); ++i) s.HQAtoms->GetElem(static_cast<std::int64_t>(i))->Position(spheres[i]);
}

// Same uses Vector::Compare, for points expected to come out exactly; ExpectNear below allows a
// per-axis tolerance for points that go through box arithmetic.
bool Same(const Vector& a, const Vector& b) { return a.Compare(b); }

void ExpectNear(const Vector& a, const Vector& b, double tolerance = 1e-5) {
  EXPECT_NEAR(a.X(), b.X(), tolerance);
  EXPECT_NEAR(a.Y(), b.Y(), tolerance);
  EXPECT_NEAR(a.Z(), b.Z(), tolerance);
}

// Faces are indexed [face][vertex]; the w component is dropped and checked separately where it
// matters.
Vector Vertex(const GridPlaneBlock& b, int face, int vertex) {
  const Vec4Block& v = b.faces[static_cast<std::size_t>(face)][static_cast<std::size_t>(vertex)];
  return Vector(v.x, v.y, v.z);
}

// The twelve edges as (from, to) corners in cell fractions.
const std::array<std::array<Vector, 2>, 12> kEdgeCorners{{
    {Vector(0, 0, 0), Vector(0, 0, 1)}, {Vector(1, 0, 0), Vector(1, 0, 1)},
    {Vector(0, 1, 0), Vector(0, 1, 1)}, {Vector(1, 1, 0), Vector(1, 1, 1)},
    {Vector(0, 0, 0), Vector(1, 0, 0)}, {Vector(0, 1, 0), Vector(1, 1, 0)},
    {Vector(0, 0, 1), Vector(1, 0, 1)}, {Vector(0, 1, 1), Vector(1, 1, 1)},
    {Vector(0, 0, 0), Vector(0, 1, 0)}, {Vector(1, 0, 0), Vector(1, 1, 0)},
    {Vector(0, 0, 1), Vector(0, 1, 1)}, {Vector(1, 0, 1), Vector(1, 1, 1)},
}};

// --- the unit-cell grid ---------------------------------------------------------

TEST(UnitCellGrid, CrystalCellIsCentredLikeTheRangeAtoms) {
  struct Case {
    std::array<float, 6> range;
    // For example range {0, 2, 0, 1, 0, 1} has centre (1, 0.5, 0.5), so shift is (-1, -0.5, -0.5).
    Vector shift;  // minus the centre of the range, cell units
  };
  for (const Case& c : {Case{{0, 1, 0, 1, 0, 1}, Vector(-0.5, -0.5, -0.5)},
                        Case{{0, 2, 0, 1, 0, 1}, Vector(-1, -0.5, -0.5)},
                        Case{{0, 3, 0, 3, 0, 3}, Vector(-1.5, -1.5, -1.5)},
                        Case{{1, 0, 0, 1, -1, 0}, Vector(-0.5, -0.5, 0.5)}}) {
    ModelOpenGL s;
    SetCrystal(s, {4, 5, 6, 80, 95, 100}, c.range);
    const std::shared_ptr<GroupGrid3D> grid = s.CreateGridCoord(true);
    ASSERT_EQ(grid->GetSize(), 12);
    // The group's visible count stays 0 even though every segment's own visibility is 1.
    EXPECT_EQ(grid->GetVisibleSize(), 0);
    for (std::size_t k = 0; k < 12; ++k) {
      const Grid3D& g = *grid->GetGrid(static_cast<std::int64_t>(k));
      // Each edge is the cell-fraction corner moved by the shift and then taken to Cartesian space
      // by the same transform, so the check holds for the skewed 80/95/100 cell.
      EXPECT_TRUE(Same(g.GetOrigin(), s.trans->EnXYZ(kEdgeCorners[k][0].Sum(c.shift)))) << k;
      EXPECT_TRUE(Same(g.GetEnd(), s.trans->EnXYZ(kEdgeCorners[k][1].Sum(c.shift)))) << k;
      EXPECT_TRUE(Same(g.m_color, Vector(0, 0, 0)));
      EXPECT_EQ(g.GetVisibility(), 1);
    }
  }
  // Only the sum of a pair counts: a swapped pair gives the same grid.
  ModelOpenGL sorted, swapped;
  SetCrystal(sorted, {4, 5, 6, 80, 95, 100}, {0, 1, 0, 1, 0, 1});
  SetCrystal(swapped, {4, 5, 6, 80, 95, 100}, {1, 0, 0, 1, 0, 1});
  EXPECT_TRUE(sorted.CreateGridCoord(true)->Compare(*swapped.CreateGridCoord(true)));
}

// Edge 4 runs (0,0,0) to (1,0,0) and edge 11 runs (1,0,1) to (1,1,1), so with low (-2,-3,-1) and
// lengths (4,6,2) they end at (2,-3,-1) and (2,3,1).
TEST(UnitCellGrid, NonCrystalGridIsTheWholeBoundingBox) {
  ModelOpenGL s;
  SetNonCrystal(s, Vector(-2, -3, -1), Vector(4, 6, 2));
  // These fractions would cut the box if used, so the full-box result shows that the non-crystal
  // grid ignores Range.
  s.Range = {0.5f, 0.6f, 0, 0.1f, 0, 1};  // plays no part
  const auto grid = s.CreateGridCoord(false);
  EXPECT_TRUE(Same(grid->GetGrid(4)->GetOrigin(), Vector(-2, -3, -1)));
  ExpectNear(grid->GetGrid(4)->GetEnd(), Vector(2, -3, -1));
  ExpectNear(grid->GetGrid(11)->GetOrigin(), Vector(2, -3, 1));
  ExpectNear(grid->GetGrid(11)->GetEnd(), Vector(2, 3, 1));
}

TEST(UnitCellGrid, EveryCallMakesNewSegments) {
  ModelOpenGL s;
  SetCrystal(s, {3, 3, 3, 90, 90, 90}, {0, 1, 0, 1, 0, 1});
  const auto a = s.CreateGridCoord(true);
  const auto b = s.CreateGridCoord(true);
  EXPECT_TRUE(a->Compare(*b));
  // Distinct pointers for every edge mean no segment is shared between calls.
  for (std::int64_t i = 0; i < 12; ++i) EXPECT_NE(a->GetGrid(i), b->GetGrid(i));
  // Changing a's segments must leave b's unchanged, which holds only because the segments are not
  // shared.
  a->GetGrid(0)->m_color.X(1);
  a->GetGrid(4)->SetVisibility(0);
  EXPECT_TRUE(Same(b->GetGrid(0)->m_color, Vector(0, 0, 0)));
  EXPECT_EQ(b->GetGrid(4)->GetVisibility(), 1);
}

// With no transform both kinds of call throw; with a transform but no box only the non-crystal
// calls can still throw.
TEST(UnitCellGrid, MissingTransformOrBoxIsANilObject) {
  ModelOpenGL s;
  EXPECT_THROW(s.CreateGridCoord(true), NilObjectException);
  EXPECT_THROW(s.CreateGridPlaneCoord(true), NilObjectException);
  s.trans.emplace();
  EXPECT_THROW(s.CreateGridCoord(false), NilObjectException);
  EXPECT_THROW(s.CreateGridPlaneCoord(false), NilObjectException);
  // A call that throws leaves GridPlane unset.
  EXPECT_FALSE(s.GridPlane);
}

// --- the display-box faces --------------------------------------------------------

// Faces in cell coordinates: each vertex as (a, b, c) ends, 0 low, 1 high.
const int kFaceEnds[6][4][3] = {
    {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {{0, 0, 1}, {0, 1, 1}, {1, 1, 1}, {1, 0, 1}},
    {{0, 0, 0}, {0, 1, 0}, {0, 1, 1}, {0, 0, 1}}, {{1, 0, 0}, {1, 0, 1}, {1, 1, 1}, {1, 1, 0}},
    {{0, 0, 0}, {0, 0, 1}, {1, 0, 1}, {1, 0, 0}}, {{0, 1, 0}, {1, 1, 0}, {1, 1, 1}, {0, 1, 1}},
};

TEST(DisplayBoxFaces, CrystalBoxIsCentredAndOnlyItsExtentCounts) {
  struct Case {
    std::array<float, 6> range;
    // Only the widths of the range pairs matter; e.g. {0, 3, 5, 6, -2, 0} has widths 3, 1 and 2,
    // so the half extents are (1.5, 0.5, 1) and the box is centred on the origin wherever the
    // range lies.
    Vector half;  // half extents
  };
  for (const Case& c : {Case{{0, 1, 0, 1, 0, 1}, Vector(0.5, 0.5, 0.5)},
                        Case{{-1, 2, 0, 1, 0, 1}, Vector(1.5, 0.5, 0.5)},
                        Case{{0, 3, 5, 6, -2, 0}, Vector(1.5, 0.5, 1)}}) {
    ModelOpenGL s;
    SetCrystal(s, {4, 5, 6, 80, 95, 100}, c.range);
    s.CreateGridPlaneCoord(true);
    ASSERT_TRUE(s.GridPlane);
    for (int f = 0; f < 6; ++f)
      for (int j = 0; j < 4; ++j) {
        const int* e = kFaceEnds[f][j];
        const Vector cellPoint(e[0] ? c.half.X() : -c.half.X(), e[1] ? c.half.Y() : -c.half.Y(),
                               e[2] ? c.half.Z() : -c.half.Z());
        EXPECT_TRUE(Same(Vertex(*s.GridPlane, f, j), s.trans->EnXYZ(cellPoint))) << f << " " << j;
        EXPECT_EQ(s.GridPlane->faces[static_cast<std::size_t>(f)][static_cast<std::size_t>(j)].w, 1.0f);
      }
  }
}

// With Range left as ModelOpenGL sets it, the faces span the whole box: face 0 vertex 0 is the low
// corner, face 1 vertex 2 is (1,1,1), which gives (2,3,1), and face 3 vertex 1 is (1,0,1), which
// gives (2,-3,1).
TEST(DisplayBoxFaces, NonCrystalBoxIsTheClampedPartOfTheBoundingBox) {
  ModelOpenGL full;
  SetNonCrystal(full, Vector(-2, -3, -1), Vector(4, 6, 2));
  full.CreateGridPlaneCoord(false);
  ExpectNear(Vertex(*full.GridPlane, 0, 0), Vector(-2, -3, -1));
  ExpectNear(Vertex(*full.GridPlane, 1, 2), Vector(2, 3, 1));
  ExpectNear(Vertex(*full.GridPlane, 3, 1), Vector(2, -3, 1));

  ModelOpenGL beyond;
  SetNonCrystal(beyond, Vector(-2, -3, -1), Vector(4, 6, 2));
  // Every pair reaches past 0 or 1, so each is clamped to [0, 1] and the faces match the full box
  // byte for byte.
  beyond.Range = {-1, 2, -0.5f, 7, -3, 1.5f};
  beyond.CreateGridPlaneCoord(false);
  EXPECT_EQ(std::memcmp(&*beyond.GridPlane, &*full.GridPlane, sizeof(GridPlaneBlock)), 0);

  ModelOpenGL part;
  SetNonCrystal(part, Vector(-2, -3, -1), Vector(4, 6, 2));
  // x from 0.25 to 0.5 of length 4 starting at -2 gives x from -1 to 0, which face 2 (low a) and
  // face 3 (high a) must show.
  part.Range = {0.25f, 0.5f, 0, 1, 0, 1};
  part.CreateGridPlaneCoord(false);
  ExpectNear(Vertex(*part.GridPlane, 2, 0), Vector(-1, -3, -1));
  ExpectNear(Vertex(*part.GridPlane, 3, 0), Vector(0, -3, -1));
}

TEST(DisplayBoxFaces, AFlatBoxHasCoincidentFacesAcrossTheFlatAxis) {
  ModelOpenGL s;
  // A zero-width c range makes the box flat along c.
  SetCrystal(s, {4, 5, 6, 90, 90, 90}, {0, 1, 0, 1, 0.5f, 0.5f});
  s.CreateGridPlaneCoord(true);
  const GridPlaneBlock& b = *s.GridPlane;
  // Face 1 runs through the corners of face 0 the other way round.
  const int sameCorner[4] = {0, 3, 2, 1};
  for (int j = 0; j < 4; ++j) EXPECT_TRUE(Same(Vertex(b, 1, j), Vertex(b, 0, sameCorner[j]))) << j;
  // The four side faces collapse to line segments, so two edges from vertex 0 are parallel and
  // their cross product is exactly zero.
  for (int f = 2; f < 6; ++f) {
    const Vector p0 = Vertex(b, f, 0), p1 = Vertex(b, f, 1), p2 = Vertex(b, f, 2);
    const Vector n = OpenGLModule::Crossproduct(Vector(p1.X() - p0.X(), p1.Y() - p0.Y(), p1.Z() - p0.Z()),
                                                Vector(p2.X() - p0.X(), p2.Y() - p0.Y(), p2.Z() - p0.Z()));
    EXPECT_EQ(n.Length(), 0.0) << f;
  }
}

// For ascending range pairs every face's normal points into the box, over
// random cells and ranges of both kinds of model.
TEST(DisplayBoxFaces, EveryFaceNormalPointsIntoTheBox) {
  // A fixed seed makes the random cells and ranges the same on every run.
  std::mt19937 random(20240611);
  std::uniform_real_distribution<float> length(0.5f, 30.0f), angle(50.0f, 130.0f), end(-3.0f, 3.0f),
      fraction(0.0f, 1.0f);
  int checked = 0;
  while (checked < 300) {
    const float al = angle(random), be = angle(random), ga = angle(random);
    const double ca = std::cos(al * M_PI / 180), cb = std::cos(be * M_PI / 180), cg = std::cos(ga * M_PI / 180);
    // The expression is the triclinic volume factor 1 - cos²α - cos²β - cos²γ + 2cosαcosβcosγ;
    // below 0.05 the angles make no cell or a nearly flat one, so the draw is skipped.
    if (1 - ca * ca - cb * cb - cg * cg + 2 * ca * cb * cg < 0.05) continue;  // no cell
    // checked grows only on accepted draws, so the accepted cases alternate between crystal and
    // non-crystal.
    const bool crystal = checked % 2 == 0;
    std::array<float, 6> range{};
    for (std::size_t k = 0; k < 6; k += 2) {
      float lo = crystal ? end(random) : fraction(random), hi = crystal ? end(random) : fraction(random);
      // Sorting each pair keeps every range ascending, which is the case whose inward normals are
      // tested.
      if (lo > hi) std::swap(lo, hi);
      range[k] = lo;
      range[k + 1] = hi;
    }
    // Very thin ranges are skipped so that no face normal is near zero length.
    if (range[1] - range[0] < 0.05f || range[3] - range[2] < 0.05f || range[5] - range[4] < 0.05f) continue;

    ModelOpenGL s;
    if (crystal) {
      SetCrystal(s, {length(random), length(random), length(random), al, be, ga}, range);
    } else {
      SetNonCrystal(s, Vector(end(random), end(random), end(random)),
                    Vector(length(random), length(random), length(random)));
      s.Range = range;
    }
    s.CreateGridPlaneCoord(crystal);
    const GridPlaneBlock& b = *s.GridPlane;
    // The centre of the box: the mean of the eight corners of faces 0 and 1.
    double centre[3] = {0, 0, 0};
    for (int f = 0; f < 2; ++f)
      for (int j = 0; j < 4; ++j)
        for (int k = 0; k < 3; ++k) centre[k] += b.faces[f][j][k] / 8.0;
    for (int f = 0; f < 6; ++f) {
      const Vec4Block& p0 = b.faces[f][0];
      const Vec4Block& p1 = b.faces[f][1];
      const Vec4Block& p2 = b.faces[f][2];
      const double u[3] = {double(p1.x) - p0.x, double(p1.y) - p0.y, double(p1.z) - p0.z};
      const double v[3] = {double(p2.x) - p0.x, double(p2.y) - p0.y, double(p2.z) - p0.z};
      // The normal is the cross product of the edges from vertex 0 to vertices 1 and 2, so it
      // depends on the order in which each face lists its vertices.
      const double n[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
      // A positive dot product with the vector from vertex 0 to the centre means the normal points
      // into the box.
      const double toCentre = n[0] * (centre[0] - p0.x) + n[1] * (centre[1] - p0.y) + n[2] * (centre[2] - p0.z);
      EXPECT_GT(toCentre, 0.0) << "face " << f << (crystal ? " crystal" : " non-crystal");
    }
    ++checked;
  }
}

// --- the non-crystal's visibility --------------------------------------------------

TEST(NonCrystalVisibility, FullRangeShowsEverySphere) {
  ModelOpenGL s;
  SetNonCrystal(s, Vector(-2, -3, -1), Vector(4, 6, 2),
                {Vector(-2, -3, -1), Vector(2, 3, 1), Vector(0, 0, 0), Vector(1.5, -2, 0.5)});
  // A sphere hidden beforehand must be shown again, so the pass sets each sphere's visibility
  // instead of only hiding some.
  s.HQAtoms->GetElem(2)->SetVisibility(0);
  s.SetAtomsVisibility4NonCrystal(false);
  for (std::int64_t i = 0; i < 4; ++i) EXPECT_EQ(s.HQAtoms->GetElem(i)->GetVisibility(), 1);
  EXPECT_EQ(s.HQAtoms->GetVisibleSize(), 4);
  EXPECT_FALSE(s.ManyAtoms);

  // Every pair runs past 0 or 1 and is clamped, so all four spheres, the box corners included,
  // stay visible.
  s.Range = {-5, 5, -1, 2, -0.5f, 1.5f};  // clamped to the full range
  s.SetAtomsVisibility4NonCrystal(false);
  EXPECT_EQ(s.HQAtoms->GetVisibleSize(), 4);
}

TEST(NonCrystalVisibility, RangeWidenedByATenthOfAPercentOfTheBox) {
  // Box length 10 along x from -5: a range of 0.2 to 0.4 passes x from
  // -3.01 to -0.99.
  ModelOpenGL s;
  // The last sphere has x inside the range but y 1.5 past the box's y top of 1, so it is hidden;
  // the others test x just inside and just outside -3.01 and -0.99.
  SetNonCrystal(s, Vector(-5, -1, -1), Vector(10, 2, 2),
                {Vector(-3.0099, 0, 0), Vector(-3.0101, 0, 0), Vector(-0.9901, 0, 0), Vector(-0.9899, 0, 0),
                 Vector(-2, 0, 0), Vector(-2, 1.5, 0)});
  s.Range = {0.2f, 0.4f, 0, 1, 0, 1};
  s.SetAtomsVisibility4NonCrystal(false);
  const std::vector<int> expected{1, 0, 1, 0, 1, 0};
  for (std::size_t i = 0; i < expected.size(); ++i)
    EXPECT_EQ(s.HQAtoms->GetElem(static_cast<std::int64_t>(i))->GetVisibility(), expected[i]) << i;
  EXPECT_EQ(s.HQAtoms->GetVisibleSize(), 3);
}

TEST(NonCrystalVisibility, BoundsAreInclusive) {
  ModelOpenGL s;
  SetNonCrystal(s, Vector(0, 0, 0), Vector(10, 10, 10));
  s.Range = {0.2f, 0.4f, 0.2f, 0.4f, 0.2f, 0.4f};
  // The corners as the visibility pass computes them.
  const float lo = static_cast<float>(s.trans->EnXYZ(Vector(0.2f - 0.001f, 0, 0)).X());
  const float hi = static_cast<float>(s.trans->EnXYZ(Vector(0.4f + 0.001f, 0, 0)).X());
  // Setting up the scene again replaces the box, the transform and the spheres but keeps Range.
  SetNonCrystal(s, Vector(0, 0, 0), Vector(10, 10, 10),
                {Vector(lo, 3, 3), Vector(hi, 3, 3), Vector(std::nextafter(lo, -1.0f), 3, 3),
                 Vector(std::nextafter(hi, 10.0f), 3, 3)});
  s.SetAtomsVisibility4NonCrystal(false);
  EXPECT_EQ(s.HQAtoms->GetElem(0)->GetVisibility(), 1);
  EXPECT_EQ(s.HQAtoms->GetElem(1)->GetVisibility(), 1);
  EXPECT_EQ(s.HQAtoms->GetElem(2)->GetVisibility(), 0);
  EXPECT_EQ(s.HQAtoms->GetElem(3)->GetVisibility(), 0);
}

TEST(NonCrystalVisibility, EmptyOrSwappedRangesHideEverything) {
  struct Case {
    std::array<float, 6> range;
    std::size_t spheres;
  };
  // The first range leaves the sphere at 0.5 outside x 0.9 to 1; the second y pair stays reversed
  // after widening (0.499 to 0.498); the third has no spheres.
  for (const Case& c : {Case{{0.9f, 1, 0, 1, 0, 1}, 3}, Case{{0, 1, 0.5f, 0.497f, 0, 1}, 3},
                        Case{{0, 1, 0, 1, 0, 1}, 0}}) {
    ModelOpenGL s;
    SetNonCrystal(s, Vector(0, 0, 0), Vector(1, 1, 1),
                  std::vector<Vector>(c.spheres, Vector(0.5, 0.5, 0.5)));
    // A stale visible count of 7 must come back as 0, so the pass sets the count rather than only
    // lowering it.
    s.HQAtoms->SetVisibleSize(7);
    s.Range = c.range;
    s.SetAtomsVisibility4NonCrystal(false);
    EXPECT_EQ(s.HQAtoms->GetVisibleSize(), 0);
    for (std::size_t i = 0; i < c.spheres; ++i)
      EXPECT_EQ(s.HQAtoms->GetElem(static_cast<std::int64_t>(i))->GetVisibility(), 0);
  }
}

}  // namespace
