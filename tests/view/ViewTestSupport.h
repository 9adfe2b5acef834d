#pragma once
// Support for the view tests: fakes of the renderer, the window and the
// keyboard, scenes built in memory, a fixture that shows a scene, and a
// fixture with real worksheets (and their atom databases) in a scratch
// folder.
#include "../import/WSTestSupport.h"
#include "../scene/SceneTestSupport.h"
#include "ElementTableEnvironment.h"
#include "FakeMessages.h"

#include "platform/Globals.h"
#include "scene/ModelOpenGL.h"
#include "view/ViewState.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <new>
#include <fstream>
#include <iterator>
#include <string>
#include <memory>
#include <vector>

namespace viewtest {

namespace fs = std::filesystem;

class FakeRenderer : public view::ViewRenderer {
public:
  void Clear() override {
    objects.Reset();
    grids.Reset();
  }
  void Append(const GroupElem3D& spheres) override { objects.Append(spheres); }
  void AppendGrid(const GroupGrid3D& grid) override { grids.Append(grid); }
  void SetGridPlane(const GridPlaneBlock& faces) override { gridPlane = faces; }
  const GridPlaneBlock& GridPlane() const override { return gridPlane; }
  const GroupElem3D& Objects() const override { return objects; }
  GroupGrid3D& Grids() override { return grids; }
  MatrixBlock& ModelViewMatrix() override { return matrix; }
  float Scale() const override { return scale; }
  void SetScale(float s) override { scale = s; }
  double SetPerspective(double size, double halfAngle, double, double) override {
    homeZ = size / std::tan(halfAngle * 3.1415926535898 / 180);
    fieldOfView = 2 * halfAngle;
    return homeZ;
  }
  bool PrepareDrawData(int h, int v, const GroupElem3D& spheres) override {
    nH = h;
    nV = v;
    preparedSpheres = spheres.GetSize();
    if (failDrawData) throw std::bad_alloc();
    return cancelDrawData;
  }

  GroupElem3D objects;
  GroupGrid3D grids;
  GridPlaneBlock gridPlane{};
  MatrixBlock matrix;
  float scale = 1.0f;
  double homeZ = 0.0;
  double fieldOfView = 0.0;
  int nH = 0;
  int nV = 0;
  std::int64_t preparedSpheres = -1;
  bool cancelDrawData = false;
  bool failDrawData = false;  // its memory runs out
};

class FakeWindow : public view::ViewWindow {
public:
  int SurfaceWidth() const override { return 624; }
  int SurfaceHeight() const override { return 353; }
  int WindowWidth() const override { return 624; }
  int WindowHeight() const override { return 403; }
  void Repaint() override { ++repaints; }
  void SetCursor(view::ViewCursor c) override { cursor = c; }
  void ShowSliderValue(int value) override { slider = value; }
  void ShowCrystalSetting(int setting) override { crystalSetting = setting; }

  int repaints = 0;
  view::ViewCursor cursor = view::ViewCursor::Standard;
  int slider = -1;
  int crystalSetting = -1;
};

class FakeKeys : public view::KeyboardModifiers {
public:
  bool ShiftKey() const override { return shift; }
  bool ControlKey() const override { return control; }
  bool shift = false;
  bool control = false;
};

inline std::string Bytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

using scenetest::At;

// A scene built from atoms (fractional for a crystal, Angstrom otherwise).
inline std::shared_ptr<ModelOpenGL> Scene(bool crystal, const std::array<double, 6>& cell,
                                          const std::vector<Atom>& atoms) {
  auto s = std::make_shared<ModelOpenGL>();
  s->WorkSheet1->m_isCrystal = crystal;
  s->WorkSheet1->Cell = cell;
  s->Atoms = atoms;
  s->InitElementList();
  if (!crystal) s->m_clNonCrystalBox.emplace();
  EXPECT_FALSE(s->CreateRendersData(nullptr, crystal, false));
  return s;
}

// A cubic crystal of edge a with an atom at the origin and one at the centre.
inline std::shared_ptr<ModelOpenGL> Cubic(double a) {
  return Scene(true, {a, a, a, 90, 90, 90}, {At("Na1", 11, 0, 0, 0), At("Cl1", 17, 0.5, 0.5, 0.5)});
}

// A scene with n spheres (the first `hidden` hidden), the edges and faces of
// a cubic cell of edge a, and no atoms.
inline std::shared_ptr<ModelOpenGL> Bare(std::int64_t n, float a = 4.0f, std::int64_t hidden = 0) {
  auto s = std::make_shared<ModelOpenGL>();
  s->trans.emplace();
  s->trans->Init(a, a, a, 90, 90, 90, 2);
  s->HQAtoms = std::make_shared<GroupElem3D>();
  s->HQAtoms->SetElemSize(n - 1);
  for (std::int64_t i = 0; i < hidden; ++i) s->HQAtoms->GetElem(i)->SetVisibility(0);
  s->Grid = s->CreateGridCoord(true);
  s->CreateGridPlaneCoord(true);
  return s;
}

// The 3x3 rows of a matrix.
inline std::array<std::array<float, 3>, 3> Rows(const MatrixBlock& m) {
  std::array<std::array<float, 3>, 3> r{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) r[i][j] = m(i, j);
  return r;
}

// The turn that takes the 3x3 part of `before` to that of `after`
// (after = R x before): its angle in degrees (0 to 180) and unit axis.
struct Turn {
  double degrees;
  std::array<double, 3> axis;
};
inline Turn TurnBetween(const MatrixBlock& before, const MatrixBlock& after) {
  double r[3][3];
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      r[i][j] = 0;
      for (int k = 0; k < 3; ++k) r[i][j] += static_cast<double>(after(i, k)) * before(j, k);
    }
  std::array<double, 3> axis{r[2][1] - r[1][2], r[0][2] - r[2][0], r[1][0] - r[0][1]};
  const double n = std::sqrt(axis[0] * axis[0] + axis[1] * axis[1] + axis[2] * axis[2]);
  if (n > 0)
    for (double& v : axis) v /= n;
  const double angle = std::atan2(n / 2, (r[0][0] + r[1][1] + r[2][2] - 1) / 2);
  return {angle * 180 / 3.14159265358979323846, axis};
}

// The eye-space image of model point p under m.
inline std::array<double, 3> Eye(const MatrixBlock& m, const std::array<double, 3>& p) {
  std::array<double, 3> e{};
  for (int i = 0; i < 3; ++i) e[i] = m(i, 0) * p[0] + m(i, 1) * p[1] + m(i, 2) * p[2] + m(i, 3);
  return e;
}

// The model point that m maps to eye point e (m a rotation and translation).
inline std::array<double, 3> ModelPoint(const MatrixBlock& m, const std::array<double, 3>& e) {
  std::array<double, 3> p{};
  for (int j = 0; j < 3; ++j)
    for (int i = 0; i < 3; ++i) p[j] += m(i, j) * (e[i] - m(i, 3));
  return p;
}

// A view state over the fakes.
class ViewTest : public ::testing::Test {
protected:
  // Shows the scene as a load would (stand-alone unless told otherwise).
  void Show(const std::shared_ptr<ModelOpenGL>& scene, bool standAlone = true) {
    state.Models = {scene};
    state.m_isStandAlone = standAlone;
    state.Scale = scene->Scale;
    ASSERT_TRUE(state.Init());
  }

  // A drag with Shift held in zoom mode (1) or move mode (2) by dx, dy
  // pixels, as the user makes it: the view moves by 5 window units per
  // surface height (zoom) or 50 x Scale per surface width or height (move).
  // The mode is restored after.
  void ShiftDrag(int mode, int dx, int dy) {
    const int savedMode = state.pViewMode;
    keys.shift = true;
    state.pViewMode = mode;
    state.MouseMove(300, 170);
    ASSERT_TRUE(state.MouseDown(300, 170));
    state.MouseDrag(300 + dx, 170 + dy);
    state.MouseUp();
    keys.shift = false;
    state.pViewMode = savedMode;
  }

  FakeMessages messages;
  FakeWindow window;
  FakeRenderer renderer;
  FakeKeys keys;
  view::ViewState state{window, renderer, keys};
};

// Real worksheets in a scratch folder, with the suite's Symmetry file.
class WorksheetViewTest : public ViewTest {
protected:
  void SetUp() override {
    savedSymmetryFile_ = mGlobals::gSymmetryFile;
    mGlobals::gSymmetryFile = folder.Path() / "Symmetry";
    folder.WriteBytes("Symmetry", "  14         P2_1/c\n 227         Fd-3m\n");
  }
  void TearDown() override { mGlobals::gSymmetryFile = savedSymmetryFile_; }

  // A copy of a test worksheet with an atom database beside it.  The
  // non-crystal's stored projection becomes the whole number 12, which the
  // slider can show (0.5 never matches the slider's text).
  fs::path Worksheet(const std::string& name) {
    const fs::path p = folder / name;
    const bool crystal = name == "crystal.WS1";
    std::string text = Bytes(fs::path(LUMIVANE_TEST_DATA) / "worksheet" / name);
    if (!crystal) {
      const std::string from = "Projection Control\n0.5\n";
      text.replace(text.find(from), from.size(), "Projection Control\n12\n");
    }
    folder.WriteBytes(name, text);
    const fs::path rdb = p.parent_path() / (p.stem().string() + ".RDB");
    fs::remove(rdb);
    wstest::WriteRDB(rdb, wstest::FixtureRows(crystal));
    return p;
  }

  // The suite hands over the worksheet: read, loaded and shown.
  void ShowFromSuite(const fs::path& ws) {
    state.m_isStandAlone = false;
    state.SetWSfile(ws);
    ASSERT_FALSE(state.m_isStandAlone);
    auto scene = std::make_shared<ModelOpenGL>();
    ASSERT_TRUE(scene->InitializeWithWS(nullptr, ws, false));
    Show(scene, false);
    state.m_isLoaded = true;
  }

  static std::shared_ptr<WorkSheet1> Read(const fs::path& ws) {
    auto doc = std::make_shared<WorkSheet1>();
    doc->LoadFromFile(ws);
    return doc;
  }

  wstest::TempFolder folder;

private:
  fs::path savedSymmetryFile_;
};

}  // namespace viewtest
