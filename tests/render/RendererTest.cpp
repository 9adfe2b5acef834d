// The renderer's holdings and computations that need no GL context: the
// camera values, the lists and face block it keeps, and the rotation of the
// sphere positions for the orientation write-back.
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

MatrixBlock Diagonal(float s) {
  MatrixBlock m;
  m(0, 0) = m(1, 1) = m(2, 2) = s;
  m(3, 3) = 1;
  return m;
}

TEST(RendererRotation, PositionsTurnAndScaleButIgnoreTheTranslation) {
  OpenGLRender r;
  GroupElem3D spheres;
  FillSpheres(spheres, {{1, 2, 3, 1, 0}, {-0.1, 0.7, 1e-3, 1, 0, 0}, {4, 5, 6, 1, 0}});
  spheres.GetElem(2)->Type(Elem3DType::Untranslated);
  r.Append(spheres);

  MatrixBlock translated = Diagonal(1);
  translated(0, 3) = 5;
  MatrixBlock quarterTurn;  // 90 degrees about z: (x, y, z) -> (-y, x, z)
  quarterTurn(0, 1) = -1;
  quarterTurn(1, 0) = 1;
  quarterTurn(2, 2) = 1;
  struct Case {
    const char* name;
    MatrixBlock m;
    float x0, y0, z0;
  };
  for (const Case& c : {Case{"identity", Diagonal(1), 1, 2, 3}, Case{"translation", translated, 1, 2, 3},
                        Case{"scale 2", Diagonal(2), 2, 4, 6}, Case{"quarter turn", quarterTurn, -2, 1, 3}}) {
    SCOPED_TRACE(c.name);
    const auto rotated = r.RotatedAtoms(c.m);
    ASSERT_EQ(rotated->GetSize(), 3);
    const Vector& p = rotated->GetElem(0)->Position();
    EXPECT_EQ(p.X(), c.x0);
    EXPECT_EQ(p.Y(), c.y0);
    EXPECT_EQ(p.Z(), c.z0);
    // Hidden spheres count too; a kind-3 element stays at the origin.
    EXPECT_NE(rotated->GetElem(1)->Position().Y(), 0.0);
    EXPECT_TRUE(rotated->GetElem(2)->Position().Compare(Vector(0, 0, 0)));
    // Only positions: the elements carry a new element's values.
    EXPECT_EQ(rotated->GetElem(0)->Size(), 1.0);
    EXPECT_EQ(rotated->GetElem(0)->Type(), Elem3DType::Disc);
  }
  // The running sum is rounded to float after every term: 1 + 2^-24 + 2^-24
  // stays 1, where a double sum would give 1 + 2^-23.
  OpenGLRender tiny;
  GroupElem3D one;
  FillSpheres(one, {{1, std::ldexp(1.0, -24), std::ldexp(1.0, -24), 1, 0}});
  tiny.Append(one);
  MatrixBlock rowOfOnes = Diagonal(1);
  rowOfOnes(0, 1) = rowOfOnes(0, 2) = 1;
  EXPECT_EQ(tiny.RotatedAtoms(rowOfOnes)->GetElem(0)->Position().X(), 1.0);
  EXPECT_EQ(spheres.GetElem(0)->Position().X(), 1.0);  // the source is not changed

  OpenGLRender empty;
  EXPECT_EQ(empty.RotatedAtoms(Diagonal(1))->GetSize(), 0);
}

}  // namespace
