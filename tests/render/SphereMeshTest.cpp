// The sphere-mesh template and the builder of the four draw blocks.
#include "render/SphereMesh.h"

#include "FakeClock.h"
#include "FakeMessages.h"
#include "RenderTestSupport.h"
#include "platform/ProgressWindow.h"
#include "platform/RuntimeException.h"
#include "platform/StepFailure.h"
#include "scene/RangeMemory.h"
#include "ThreadLimit.h"

#include <gtest/gtest.h>

#include <array>
#include <map>
#include <thread>
#include <utility>

namespace {

using namespace OpenGLModule;
using rendertest::FillRow;
using rendertest::FillSpheres;

// A builder over a list, with blocks sized for `meshes` meshes.
struct Build {
  GroupElem3D list;
  SphereMesh mesh;
  ::ProgressWindow::ProgressWindow sheet;
  PrepareDrawDataThread worker;

  void Prepare(MeshShape shape, std::int64_t meshes) {
    mesh.Allocate(meshes, shape);
    worker.atoms = &list;
    worker.nH = shape.nH;
    worker.nV = shape.nV;
    worker.SetBlocks(mesh);
    worker.ProgressWindow = &sheet;
  }
  std::array<float, 3> Vertex(std::int64_t k) const { return Triple(mesh.sVert.span(), k); }
  // The colour of vertex k, and its fourth byte (always 255).
  std::array<int, 4> Colour(std::int64_t k) const {
    auto s = mesh.sColor.span().subspan(static_cast<std::size_t>(4 * k), 4);
    return {s[0], s[1], s[2], s[3]};
  }
  // The normal of vertex k as GL's normalised shorts, and its padding.
  std::array<int, 4> Normal(std::int64_t k) const {
    auto s = mesh.sNormal.span().subspan(static_cast<std::size_t>(4 * k), 4);
    return {s[0], s[1], s[2], s[3]};
  }
  std::array<std::uint32_t, 3> Triangle(std::int64_t t) const {
    auto s = mesh.sIndex.span().subspan(static_cast<std::size_t>(3 * t), 3);
    return {s[0], s[1], s[2]};
  }
  static std::array<float, 3> Triple(std::span<const float> b, std::int64_t k) {
    auto s = b.subspan(static_cast<std::size_t>(3 * k), 3);
    return {s[0], s[1], s[2]};
  }
};

TEST(SphereTemplate, WorkedMeshOfFourByTwo) {
  const SphereTemplate t = BuildSphereTemplate({4, 2});
  const float expected[6][3] = {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}, {-1, 0, 0}, {0, -1, 0}, {0, 0, -1}};
  ASSERT_EQ(t.vertices.size(), 6u);
  for (std::size_t k = 0; k < 6; ++k)
    for (int a = 0; a < 3; ++a) EXPECT_NEAR(t.vertices[k][a], expected[k][a], 1e-6) << k << "," << a;
  // The pi constant exceeds pi: the equator sits slightly below z = 0.
  EXPECT_LT(t.vertices[1].z, 0.0f);
  EXPECT_GT(t.vertices[1].z, -1e-14f);
  EXPECT_EQ(t.indices, (std::vector<std::uint32_t>{0, 2, 1, 0, 3, 2, 0, 4, 3, 0, 1, 4,  //
                                                   1, 2, 5, 2, 3, 5, 3, 4, 5, 4, 1, 5}));
}

TEST(SphereTemplate, EveryResolutionIsClosedAndClockwiseFromOutside) {
  const std::array<std::array<int, 4>, 5> table{{{20, 10, 182, 360}, {12, 6, 62, 120}, {8, 4, 26, 48},
                                                 {6, 3, 14, 24}, {4, 2, 6, 8}}};
  for (const auto& [nH, nV, V, F] : table) {
    SCOPED_TRACE(std::to_string(nH) + " by " + std::to_string(nV));
    const MeshShape shape{nH, nV};
    EXPECT_EQ(shape.VertexCount(), V);
    EXPECT_EQ(shape.TriangleCount(), F);
    const SphereTemplate t = BuildSphereTemplate(shape);
    ASSERT_EQ(std::ssize(t.vertices), V);
    ASSERT_EQ(std::ssize(t.indices), 3 * F);
    for (const CoordBlock& v : t.vertices) EXPECT_NEAR(double(v.x) * v.x + double(v.y) * v.y + double(v.z) * v.z, 1.0, 1e-6);

    // Closed and consistently wound: every directed edge once, and its
    // reverse once in another triangle.
    std::map<std::pair<std::uint32_t, std::uint32_t>, int> edges;
    for (int tri = 0; tri < F; ++tri) {
      const std::uint32_t* c = &t.indices[static_cast<std::size_t>(3 * tri)];
      for (int k = 0; k < 3; ++k) ++edges[{c[k], c[(k + 1) % 3]}];
      // Clockwise seen from outside: the right-hand normal points inwards.
      const CoordBlock &A = t.vertices[c[0]], &B = t.vertices[c[1]], &C = t.vertices[c[2]];
      const double u[3] = {double(B.x) - A.x, double(B.y) - A.y, double(B.z) - A.z};
      const double w[3] = {double(C.x) - A.x, double(C.y) - A.y, double(C.z) - A.z};
      const double n[3] = {u[1] * w[2] - u[2] * w[1], u[2] * w[0] - u[0] * w[2], u[0] * w[1] - u[1] * w[0]};
      const double out = n[0] * (A.x + B.x + C.x) + n[1] * (A.y + B.y + C.y) + n[2] * (A.z + B.z + C.z);
      EXPECT_LT(out, 0.0) << "triangle " << tri;
    }
    for (const auto& [edge, uses] : edges) {
      EXPECT_EQ(uses, 1) << edge.first << "-" << edge.second;
      EXPECT_EQ(edges.count({edge.second, edge.first}), 1u) << edge.first << "-" << edge.second << " is open";
    }
  }
}

TEST(SphereTemplate, RefusesDegenerateResolutions) {
  for (MeshShape bad : {MeshShape{4, 1}, MeshShape{2, 4}, MeshShape{0, 0}})
    EXPECT_THROW(BuildSphereTemplate(bad), InvalidArgumentException) << bad.nH << " by " << bad.nV;
}

TEST(SphereMeshBuilder, WorkedSecondSphereAndPackedHiddenSpheres) {
  Build b;
  // Hidden spheres (visibility 0 and 2) take no mesh: the worked sphere is
  // the second visible one.
  FillSpheres(b.list, {{9, 9, 9, 1, 0x00FF00, 0},
                       {0, 0, 0, 1, 0x0000FF},
                       {7, 7, 7, 1, 0x00FF00, 2},
                       {1, 2, 3, 0.25, 0xF00000}});
  b.Prepare({4, 2}, 2);
  b.worker.Event_Run();
  ASSERT_TRUE(b.worker.Finished);
  EXPECT_TRUE(b.sheet.IsFinished());

  EXPECT_EQ(b.Vertex(6), (std::array<float, 3>{1, 2, 3.25f}));
  EXPECT_NEAR(b.Vertex(7)[0], 1.25, 1e-6);
  EXPECT_NEAR(b.Vertex(7)[1], 2.0, 1e-6);
  EXPECT_NEAR(b.Vertex(7)[2], 3.0, 1e-6);
  for (int k = 6; k < 12; ++k) EXPECT_EQ(b.Colour(k), (std::array<int, 4>{0xF0, 0, 0, 255}));
  for (int k = 0; k < 6; ++k) EXPECT_EQ(b.Colour(k), (std::array<int, 4>{0, 0, 0xFF, 255}));
  EXPECT_EQ(b.Triangle(8), (std::array<std::uint32_t, 3>{6, 8, 7}));
  EXPECT_EQ(b.Triangle(15), (std::array<std::uint32_t, 3>{10, 7, 11}));
  // Normals are the template's, whatever the radius and position.
  EXPECT_EQ(b.Normal(6), (std::array<int, 4>{0, 0, 32767, 0}));
  EXPECT_EQ(b.Normal(7), (std::array<int, 4>{32767, 0, 0, 0}));
  EXPECT_EQ(b.Normal(9), (std::array<int, 4>{-32767, 0, 0, 0}));
  EXPECT_EQ(b.Normal(11), (std::array<int, 4>{0, 0, -32767, 0}));
}

TEST(SphereMeshBuilder, IndicesOfMeshMAreOffsetByMTimesVAndPass65535) {
  Build b;
  FillRow(b.list, 362);
  b.Prepare({20, 10}, 362);
  b.worker.MaxThreads = 4;
  b.worker.Event_Run();
  ASSERT_TRUE(b.worker.Finished);
  const SphereTemplate t = BuildSphereTemplate({20, 10});
  for (std::int64_t m : {0, 1, 359, 360, 361}) {
    for (std::int64_t k = 0; k < 360 * 3; ++k)
      ASSERT_EQ(b.mesh.sIndex.span()[static_cast<std::size_t>(m * 1080 + k)], t.indices[k] + m * 182) << m;
    EXPECT_FLOAT_EQ(b.Vertex(m * 182)[0], float(m));  // each mesh at its own sphere
  }
  EXPECT_EQ(b.mesh.sIndex.span()[360 * 1080], 360u * 182u);
  EXPECT_GT(b.mesh.sIndex.span().back(), 65535u);
}

TEST(SphereMeshBuilder, RefusesBlocksTooSmallBeforeWritingAnything) {
  struct Case {
    const char* name;
    std::int64_t meshes;      // blocks sized for this many meshes
    std::size_t indexShort;   // index values cut from the index block
  };
  for (const Case& c : {Case{"two visible spheres in blocks for one", 1, 0},
                        Case{"index block one value short", 2, 1}}) {
    SCOPED_TRACE(c.name);
    Build b;
    FillSpheres(b.list, {{0, 0, 0, 1, 0xFF0000}, {1, 0, 0, 1, 0xFF0000}});
    b.Prepare({4, 2}, c.meshes);
    for (float& v : b.mesh.sVert.span()) v = -7.0f;
    b.worker.sIndex = b.worker.sIndex.first(b.worker.sIndex.size() - c.indexShort);
    EXPECT_THROW(b.worker.Event_Run(), OutOfBoundsException);
    EXPECT_FALSE(b.worker.Finished);
    for (float v : b.mesh.sVert.span()) ASSERT_EQ(v, -7.0f);
  }
}

TEST(SphereMeshBuilder, ReportsInRunOrderAtMostEveryThousandthSphere) {
  Build b;
  FillRow(b.list, 2500);
  b.Prepare({4, 2}, 2500);
  b.worker.MaxThreads = 3;
  std::vector<int> shown{-1};
  double now = 1.0e9;
  platform::SetClockSource([&] {
    if (shown.back() != b.sheet.Progress()) shown.push_back(b.sheet.Progress());
    return now += 1.0e6;
  });
  b.worker.Event_Run();
  platform::SetClockSource({});
  if (shown.back() != b.sheet.Progress()) shown.push_back(b.sheet.Progress());
  // i / count at spheres 0, 1000 and 2000.
  EXPECT_EQ(std::vector<int>(shown.begin() + 1, shown.end()), (std::vector<int>{0, 40, 80}));
  EXPECT_EQ(b.sheet.Text().rfind("Remaining time : ", 0), 0u);
  EXPECT_TRUE(b.worker.Finished);
}

TEST(SphereMeshBuilder, EmptyListFinishesWithoutReport) {
  FakeClock clock;
  Build b;
  b.Prepare({20, 10}, 0);
  b.worker.Event_Run();
  EXPECT_TRUE(b.worker.Finished);
  EXPECT_TRUE(b.sheet.IsFinished());
  EXPECT_EQ(b.sheet.Text(), "");
  EXPECT_EQ(b.worker.pStartTicks, clock.Now());
}

TEST(SphereMeshBuilder, CancelStopsAfterTheSphereBeingWritten) {
  FakeClock clock;
  Build b;
  FillRow(b.list, 3);
  b.Prepare({4, 2}, 3);
  for (float& v : b.mesh.sVert.span()) v = -7.0f;
  b.sheet.Cancel();
  b.worker.Event_Run();
  EXPECT_FALSE(b.worker.Finished);
  EXPECT_TRUE(b.sheet.IsFinished());
  EXPECT_TRUE(b.worker.IsCanceled());
  EXPECT_EQ(b.Vertex(0), (std::array<float, 3>{0, 0, 0.5f}));  // sphere 0 written
  EXPECT_EQ(b.Vertex(6)[0], -7.0f);                             // sphere 1 not
}

TEST(SphereMeshBuilder, ByThreadSizesTheBlocksByTheVisibleCount) {
  GroupElem3D list;
  FillSpheres(list, {{0, 0, 0, 1, 0xFF0000}, {0, 0, 0, 1, 0xFF0000, 0}, {5, 0, 0, 2, 0x00FF00}});
  SphereMesh mesh;
  EXPECT_FALSE(PrepareDrawDataByThread(nullptr, 12, 6, list, mesh));
  EXPECT_EQ(mesh.sVert.size(), 2u * 62 * 3);
  EXPECT_EQ(mesh.sNormal.size(), 2u * 62 * 4);
  EXPECT_EQ(mesh.sColor.size(), 2u * 62 * 4);
  EXPECT_EQ(mesh.sIndex.size(), 2u * 120 * 3);
  EXPECT_FLOAT_EQ(mesh.sVert.span()[62 * 3 + 2], 2.0f);  // north pole of the second visible sphere
}

// The builder's helper threads under a real limit on threads, in a fresh
// child process (this program run again for this test: it runs Qt's
// threads, so it is never forked): behind the sheet, a helper that cannot
// start ends the build as Cancel does, with the thread message; without a
// sheet (a new GL context's build) the threads that started do all the work.
TEST(SphereMeshBuilder, AHelperThatCannotStartEndsTheBuildAsCancel) {
  if (std::thread::hardware_concurrency() < 2) GTEST_SKIP() << "one core: the builder starts no helper";
  GroupElem3D list;
  FillRow(list, 3000);  // three runs of 1000 spheres, the last at x = 2999
  const bool limited = threadlimit::InFreshChild(2, [&] {
    // The child shows nothing: the sheet is waited for, the message recorded.
    platform::WaitingProgressPresenter waiting;
    platform::SetProgressPresenter(&waiting);
    FakeMessages messages;
    SphereMesh mesh;
    bool canceled = false;
    EXPECT_NO_THROW(canceled = PrepareDrawDataByThread(nullptr, 4, 2, list, mesh)) << "the build behind a sheet";
    EXPECT_TRUE(canceled) << "the build was not ended as Cancel";
    EXPECT_EQ(messages.shown, std::vector<std::string>{platform::kThreadStartMessage});
    messages.shown.clear();
    EXPECT_NO_THROW(BuildSphereMesh(4, 2, list, mesh)) << "the build without a sheet";
    EXPECT_EQ(Build::Triple(mesh.sVert.span(), 6 * 2999)[0], 2999.0f) << "the last sphere, built without a sheet";
    EXPECT_EQ(messages.shown, std::vector<std::string>{}) << "a message without a sheet";
  });
  if (!limited) GTEST_SKIP() << threadlimit::kNoLimit;
}

}  // namespace

// The memory check of the display range charges each sphere's mesh with the
// scene's sizes: they must cover what the blocks really take, at every
// resolution the view picks.

namespace {

TEST(SphereMesh, TheRangeCheckChargesNoLessThanTheBlocksTake) {
  for (const auto* table : {std::begin(scene::kMeshDetails), std::begin(scene::kRebuildMeshDetails)}) {
    for (int i = 0; i < 5; ++i) {
      const MeshShape shape{table[i].nH, table[i].nV};
      SCOPED_TRACE(std::to_string(shape.nH) + " x " + std::to_string(shape.nV));
      constexpr std::int64_t kMeshes = 3;
      SphereMesh mesh;
      mesh.Allocate(kMeshes, shape);
      const double vertexBytes =
          static_cast<double>(mesh.sVert.size() * sizeof(float) + mesh.sNormal.size() * sizeof(std::int16_t) +
                              mesh.sColor.size() * sizeof(std::uint8_t)) /
          static_cast<double>(kMeshes * shape.VertexCount());
      const double triangleBytes = static_cast<double>(mesh.sIndex.size() * sizeof(std::uint32_t)) /
                                   static_cast<double>(kMeshes * shape.TriangleCount());
      EXPECT_LE(vertexBytes, static_cast<double>(scene::kMeshBytesPerVertex));
      EXPECT_LE(triangleBytes, static_cast<double>(scene::kMeshBytesPerTriangle));
      const double blocks = vertexBytes * static_cast<double>(shape.VertexCount()) +
                            triangleBytes * static_cast<double>(shape.TriangleCount());
      EXPECT_LE(blocks, scene::MeshBytes(shape.nH, shape.nV));
      // The blocks, for as many spheres as choose this resolution (they are
      // handed to GL and freed at the first frame: one copy at a time).
      EXPECT_GE(scene::BytesPerRenderAtom(i == 0 ? 1 : table[i - 1].below), blocks);
    }
  }
}

}  // namespace
