// The renderer's holdings and computations that need no GL context: the
// camera values, and the lists and face block it keeps.
#include "render/OpenGLRender.h"

#include "RenderTestSupport.h"
#include "platform/RuntimeException.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using namespace OpenGLModule;
using rendertest::FillSpheres;

TEST(RendererCamera, SetPerspectiveWorkedValues) {
  struct Case {
    double size, halfAngle, homeZ, fieldOfView;
  };
  for (const Case& c : {Case{10, 25, 21.445069205095532, 50}, Case{1, 45, 0.9999999999999964, 90},
                        Case{1, 0.005, 1.0 / std::tan(0.005 * 3.1415926535898 / 180.0), 0.01}}) {
    OpenGLRender r;
    EXPECT_EQ(r.SetPerspective(c.size, c.halfAngle, 640, 480), c.homeZ) << c.halfAngle;
    EXPECT_EQ(r.HomeZ, c.homeZ);
    EXPECT_EQ(r.GetZHome(), c.homeZ);
    EXPECT_EQ(r.GetFieldOfView(), c.fieldOfView);
  }
}

TEST(RendererHoldings, ResetEmptiesOnlyTheListsAndAppendSharesTheElements) {
  OpenGLRender r;
  GroupElem3D old;
  FillSpheres(old, {{0, 0, 0, 1, 0}, {1, 0, 0, 1, 0}});
  r.Append(old);
  GroupGrid3D edges;
  edges.SetGridSize(11);
  r.AppendGrid(edges);
  r.SetPerspective(10, 25, 1, 1);
  r.Scale = 1.5f;
  GridPlaneBlock faces;
  faces.faces[3][2].y = 4.0f;
  r.Append(faces);

  r.Reset();
  EXPECT_EQ(r.mObjects.GetSize(), 0);
  EXPECT_EQ(r.mGrids.GetSize(), 0);
  GroupElem3D three;
  FillSpheres(three, {{1, 0, 0, 1, 0}, {2, 0, 0, 1, 0}, {3, 0, 0, 1, 0}});
  r.Append(three);
  r.AppendGrid(edges);
  ASSERT_EQ(r.mObjects.GetSize(), 3);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(r.GetGroup().GetElem(i), three.GetElem(i));
  EXPECT_EQ(r.Scale, 1.5f);
  EXPECT_EQ(r.FieldOfView, 50);
  EXPECT_EQ(r.GridPlane.faces[3][2].y, 4.0f);

  // Recolouring a segment through the renderer changes the window's list.
  r.mGrids.GetGrid(4)->m_color = Vector(0, 1, 0);
  EXPECT_EQ(edges.GetGrid(4)->m_color.Y(), 1.0);
}

TEST(RendererHoldings, AppendOfAFaceBlockCopiesExactlyNinetySixValues) {
  OpenGLRender r;
  std::vector<float> longer(100);
  for (std::size_t k = 0; k < longer.size(); ++k) longer[k] = float(k);
  r.Append(longer);
  EXPECT_EQ(r.GridPlane.faces[0][0].x, 0.0f);
  EXPECT_EQ(r.GridPlane.faces[2][1].w, 39.0f);  // byte 156
  EXPECT_EQ(r.GridPlane.faces[5][3].w, 95.0f);

  // A second block replaces all of it; the scene's block stays its own.
  GridPlaneBlock scene;
  r.Append(scene);
  EXPECT_EQ(r.GridPlane.faces[5][3].w, 0.0f);
  scene.faces[0][0].x = 9.0f;
  EXPECT_EQ(r.GridPlane.faces[0][0].x, 0.0f);

  // A short block is refused and changes nothing.
  r.Append(longer);
  EXPECT_THROW(r.Append(std::span<const float>(longer).first(95)), OutOfBoundsException);
  EXPECT_EQ(r.GridPlane.faces[5][3].w, 95.0f);
}

}  // namespace
