// The renderer on real frames (Mesa under Xvfb): line widths, translucent
// faces, lit spheres, the caches' promise and the refusal of bad blocks.
#include "render/OpenGLRender.h"

#include "RenderSurface.h"
#include "RenderTestSupport.h"
#include "platform/RuntimeException.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace {

using namespace OpenGLModule;
using rendertest::FillSpheres;
using rendertest::RenderSurface;

constexpr int kSize = 240;  // the surface is kSize x kSize pixels

class RenderFrames : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    surface = new RenderSurface;
    surface->resize(kSize, kSize);
    surface->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(surface));
  }
  static void TearDownTestSuite() {
    delete surface;
    surface = nullptr;
  }
  void SetUp() override {
    ASSERT_NE(surface, nullptr);
    ASSERT_TRUE(surface->isValid());
    ASSERT_EQ(surface->devicePixelRatioF(), 1.0);
  }
  void TearDown() override {
    surface->makeCurrent();  // the renderer frees its buffers in its context
    renderer.reset();
    surface->doneCurrent();
  }

  // A frame of the renderer's scene: grid lines and spheres, then the faces
  // when `faces` is set.
  QImage Draw(bool sphValid, bool gridValid, bool faces = false, bool facesValid = false) {
    return surface->Frame([&] {
      renderer->DrawAllObjects(mesh.View(), meshes, shape.TriangleCount(), sphValid, gridValid);
      if (faces) renderer->DrawGridPlane(facesValid);
    });
  }

  // Builds the meshes of `spheres` into `mesh`.
  void Mesh(GroupElem3D& spheres, MeshShape s = {20, 10}) {
    shape = s;
    ASSERT_FALSE(PrepareDrawDataByThread(nullptr, s.nH, s.nV, spheres, mesh));
    meshes = spheres.GetVisibleSize();
  }

  static RenderSurface* surface;
  std::unique_ptr<OpenGLRender> renderer = std::make_unique<OpenGLRender>();
  SphereMesh mesh;
  MeshShape shape{20, 10};
  std::int64_t meshes = 0;
};

RenderSurface* RenderFrames::surface = nullptr;

// The pixel at scene point (x, y): one unit per pixel, origin in the middle,
// y upwards.
QRgb At(const QImage& image, double x, double y) {
  return image.pixel(int(std::floor(kSize / 2 + x)), int(std::floor(kSize / 2 - y)));
}

// How much of one channel a horizontal line removes from white in the
// column at x, summed over the rows around y: about the line's width.
double Coverage(const QImage& image, double x, double y, int (*channel)(QRgb)) {
  double sum = 0;
  for (double dy = -6; dy <= 6; ++dy) sum += (255 - channel(At(image, x, y + dy))) / 255.0;
  return sum;
}

void AddSegment(GroupGrid3D& grid, Vector a, Vector b, Vector colour, std::int32_t visibility = 1) {
  Grid3D s;
  s.SetOrigin(a);
  s.SetEnd(b);
  s.m_color = colour;
  s.SetVisibility(visibility);
  grid.Append(s);
}

void ExpectColour(QRgb c, int r, int g, int b, int tolerance, const char* where) {
  EXPECT_NEAR(qRed(c), r, tolerance) << where;
  EXPECT_NEAR(qGreen(c), g, tolerance) << where;
  EXPECT_NEAR(qBlue(c), b, tolerance) << where;
}

TEST_F(RenderFrames, BlackEdgesAreOnePixelWideAndColouredOnesTwo) {
  GroupGrid3D grid;
  AddSegment(grid, Vector(-80, 40.3, 0), Vector(80, 40.3, 0), Vector(0, 0, 0));
  AddSegment(grid, Vector(-80, -40.3, 0), Vector(80, -40.3, 0), Vector(0, 0, 0.0001));  // not black
  AddSegment(grid, Vector(-80, 0.3, 0), Vector(80, 0.3, 0), Vector(0, 0, 1), 0);         // hidden
  AddSegment(grid, Vector(-80, -80.3, 0), Vector(80, -80.3, 0), Vector(0, 0, 1), 2);     // not drawn either
  renderer->AppendGrid(grid);
  const QImage image = Draw(false, false);
  ASSERT_FALSE(image.isNull());

  EXPECT_NEAR(Coverage(image, 10, 40.3, qRed), 1.0, 0.35);
  EXPECT_NEAR(Coverage(image, 10, -40.3, qRed), 2.0, 0.5);
  EXPECT_NEAR(Coverage(image, -30, -40.3, qBlue), 2.0, 0.5);
  EXPECT_EQ(Coverage(image, 10, 0.3, qRed), 0.0);
  EXPECT_EQ(Coverage(image, 10, -80.3, qRed), 0.0);
}

TEST_F(RenderFrames, TranslucentLowFacesOverWhite) {
  // Faces 0, 2, 4 (drawn) and 1, 3, 5 (never drawn) side by side.
  GridPlaneBlock block;
  for (int f = 0; f < 6; ++f) {
    const float x0 = -110 + 36 * f, y0 = 10;
    const float corners[4][2] = {{x0, y0}, {x0, y0 + 30}, {x0 + 30, y0 + 30}, {x0 + 30, y0}};
    for (int j = 0; j < 4; ++j) block.faces[f][j] = {corners[j][0], corners[j][1], 0, 1};
  }
  renderer->Append(block);
  const QImage image = Draw(false, false, true, false);
  ASSERT_FALSE(image.isNull());
  auto face = [&](int f) { return At(image, -110 + 36 * f + 15, 25); };
  ExpectColour(face(0), 255, 230, 230, 2, "c-low red");
  ExpectColour(face(2), 230, 255, 230, 2, "a-low green");
  ExpectColour(face(4), 230, 230, 255, 2, "b-low blue");
  for (int f : {1, 3, 5}) ExpectColour(face(f), 255, 255, 255, 0, "high face");

  // The quads leave lighting and culling on and blending off: a sphere
  // drawn afterwards is lit and opaque.
  GroupElem3D spheres;
  FillSpheres(spheres, {{0, -60, 0, 40, 0xC86432}});
  Mesh(spheres);
  const QImage after = surface->Frame([&] {
    renderer->DrawGridPlane(true);
    renderer->DrawAllObjects(mesh.View(), meshes, shape.TriangleCount(), false, false);
  });
  ExpectColour(At(after, 0, -60), 195, 98, 49, 3, "sphere after the faces");
}

TEST_F(RenderFrames, LitSphereFollowsTheLightingFormula) {
  GroupElem3D spheres;
  FillSpheres(spheres, {{0, 0, 0, 90, 0xC86432}});  // (200, 100, 50)
  Mesh(spheres);
  const QImage image = Draw(false, false);
  ASSERT_FALSE(image.isNull());
  // At the pole facing the eye: colour * (global ambient 0.2 + light ambient
  // 0.2 + n . L) with L = (-1, 1, 1) / sqrt(3), n = (0, 0, 1).
  const double lit = 0.4 + 1 / std::sqrt(3.0);
  ExpectColour(At(image, 0.5, 0.5), int(std::lround(200 * lit)), int(std::lround(100 * lit)),
               int(std::lround(50 * lit)), 3, "centre");
  // Brighter toward the light (upper left), darker away from it.
  double previous = 1e9;
  for (double k : {-0.6, -0.3, 0.0, 0.3, 0.6}) {
    const QRgb c = At(image, 90 * k / std::sqrt(2.0), -90 * k / std::sqrt(2.0));
    EXPECT_LT(qRed(c), previous) << "at " << k;
    previous = qRed(c);
  }
  EXPECT_EQ(At(image, 100, 100), qRgb(255, 255, 255));
}

TEST_F(RenderFrames, CachedSpheresShowWhatWasCompiledUntilInvalidated) {
  GroupElem3D spheres;
  FillSpheres(spheres, {{-50, 0, 0, 40, 0xFF0000}});
  Mesh(spheres);
  ASSERT_GT(qRed(At(Draw(false, false), -50, 0)), 200);

  // New arrays: a green sphere elsewhere.  While valid, the old picture.
  FillSpheres(spheres, {{50, 0, 0, 40, 0x00FF00}});
  Mesh(spheres);
  QImage image = Draw(true, false);
  EXPECT_GT(qRed(At(image, -50, 0)), 200);
  EXPECT_EQ(At(image, 50, 0), qRgb(255, 255, 255));
  // The snapshot needs no arrays at all.
  const SphereMesh kept = std::move(mesh);
  image = Draw(true, false);
  EXPECT_GT(qRed(At(image, -50, 0)), 200);
  mesh = std::move(const_cast<SphereMesh&>(kept));

  // Invalidated: the new data.
  image = Draw(false, false);
  EXPECT_EQ(At(image, -50, 0), qRgb(255, 255, 255));
  EXPECT_GT(qGreen(At(image, 50, 0)), 200);
  EXPECT_LT(qRed(At(image, 50, 0)), 30);
}

TEST_F(RenderFrames, CachedLinesAndFacesShowWhatWasCompiledUntilInvalidated) {
  GroupGrid3D grid;
  AddSegment(grid, Vector(-80, 60.3, 0), Vector(80, 60.3, 0), Vector(0, 0, 0));
  AddSegment(grid, Vector(-80, -60.3, 0), Vector(80, -60.3, 0), Vector(0, 0, 0));
  renderer->AppendGrid(grid);
  GridPlaneBlock block;
  block.faces[0] = {{{-20, -20, 0, 1}, {-20, 20, 0, 1}, {20, 20, 0, 1}, {20, -20, 0, 1}}};
  renderer->Append(block);
  Draw(false, false, true, false);

  // Recolour one edge, hide the other, move the face.
  renderer->mGrids.GetGrid(0)->m_color = Vector(1, 0, 0);
  renderer->mGrids.GetGrid(1)->SetVisibility(0);
  GridPlaneBlock moved;
  moved.faces[0] = {{{40, -20, 0, 1}, {40, 20, 0, 1}, {80, 20, 0, 1}, {80, -20, 0, 1}}};
  renderer->Append(moved);

  QImage image = Draw(false, true, true, true);
  EXPECT_NEAR(Coverage(image, 0, 60.3, qGreen), 1.0, 0.35);  // still black and 1 px
  EXPECT_NEAR(Coverage(image, 0, -60.3, qRed), 1.0, 0.35);   // still shown
  ExpectColour(At(image, 0, 0), 255, 230, 230, 2, "face where it was");
  ExpectColour(At(image, 60, 0), 255, 255, 255, 0, "face not yet moved");

  image = Draw(false, false, true, false);
  EXPECT_NEAR(Coverage(image, 0, 60.3, qGreen), 2.0, 0.5);
  EXPECT_LT(Coverage(image, 0, 60.3, qRed), 0.1);
  EXPECT_EQ(Coverage(image, 0, -60.3, qRed), 0.0);
  ExpectColour(At(image, 0, 0), 255, 255, 255, 0, "face gone from its old place");
  ExpectColour(At(image, 60, 0), 255, 230, 230, 2, "face moved");
}

TEST_F(RenderFrames, BadSphereBlocksAreRefusedBeforeAnyDrawing) {
  GroupElem3D spheres;
  FillSpheres(spheres, {{0, 0, 0, 40, 0xFF0000}, {60, 0, 0, 20, 0xFF0000}});
  Mesh(spheres, {12, 6});
  const SphereMeshView full = mesh.View();
  struct Case {
    const char* name;
    SphereMeshView view;
  };
  SphereMeshView shortIndex = full, shortColours = full;
  shortIndex.indices = full.indices.first(full.indices.size() - 1);
  shortColours.colours = full.colours.first(full.colours.size() - 3);
  for (const Case& c : {Case{"index block shorter than count1 x count2 x 3", shortIndex},
                        Case{"an index past the colour block", shortColours}}) {
    SCOPED_TRACE(c.name);
    bool refused = false;
    const QImage image = surface->Frame([&] {
      try {
        renderer->m_clDrawer.DrawAllSpheresIndex(c.view, 2, shape.TriangleCount(), false);
      } catch (const OutOfBoundsException&) {
        refused = true;
      }
    });
    EXPECT_TRUE(refused);
    EXPECT_EQ(At(image, 0, 0), qRgb(255, 255, 255));
  }
  // Nothing was left half-done: the next frame draws normally.
  EXPECT_GT(qRed(At(Draw(false, false), 0, 0)), 200);
}

// More spheres than one batch of 16-bit indices holds (360 meshes of 182
// vertices): every sphere is drawn where it is, in its colour, and the
// picture is the one drawn from the whole 32-bit index block (given here as
// a block whose last mesh lists its first two triangles the other way round,
// which cannot be drawn in batches).
TEST_F(RenderFrames, MeshesDrawnInBatchesMatchTheWholeIndexBlock) {
  constexpr int kSide = 24;  // 576 spheres
  constexpr double kStep = 9.5;
  GroupElem3D spheres;
  spheres.SetElemSize(kSide * kSide - 1);
  for (int i = 0; i < kSide * kSide; ++i) {
    Elem3D& e = *spheres.GetElem(i);
    e.Position(Vector((i % kSide - 11.5) * kStep, (i / kSide - 11.5) * kStep, 0));
    e.Size(4);
    e.Setup().myColor = Color::FromRGB(i % 3 == 0 ? 0xFF0000 : 0x0000FF);
    e.Type(Elem3DType::Sphere);
  }
  spheres.SetVisibleSize(kSide * kSide - 1);
  Mesh(spheres, {20, 10});
  ASSERT_EQ(meshes, kSide * kSide);

  const QImage batched = Draw(false, false);
  for (int i = 0; i < kSide * kSide; ++i) {
    const QRgb c = At(batched, (i % kSide - 11.5) * kStep, (i / kSide - 11.5) * kStep);
    if (i % 3 == 0) EXPECT_TRUE(qRed(c) > 150 && qBlue(c) < 60) << "sphere " << i;
    else EXPECT_TRUE(qBlue(c) > 150 && qRed(c) < 60) << "sphere " << i;
  }

  std::vector<std::uint32_t> whole(mesh.sIndex.span().begin(), mesh.sIndex.span().end());
  const std::size_t last = whole.size() - static_cast<std::size_t>(3 * shape.TriangleCount());
  std::swap_ranges(whole.begin() + static_cast<std::ptrdiff_t>(last), whole.begin() + static_cast<std::ptrdiff_t>(last + 3),
                   whole.begin() + static_cast<std::ptrdiff_t>(last + 3));
  SphereMeshView view = mesh.View();
  view.indices = whole;
  const QImage unbatched = surface->Frame(
      [&] { renderer->DrawAllObjects(view, meshes, shape.TriangleCount(), false, false); });
  EXPECT_EQ(unbatched, batched);
  EXPECT_EQ(Draw(true, true), batched);  // the snapshot replayed
}

}  // namespace
