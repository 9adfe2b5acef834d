// Loading a scene from a CIF file or a worksheet and rebuilding its render
// data: the progress sheets in order, the missing-file and cancel results,
// the nanometre rule of the transform, the non-crystal path, and what a
// cancelled rebuild leaves.
#include "LoadTestSupport.h"

#include "AddressLimit.h"
#include "ElementTableEnvironment.h"
#include "SceneTestSupport.h"
#include "ThreadLimit.h"

#include "FakeMessages.h"
#include "import/CIFImporterException.h"
#include "platform/Memory.h"
#include "platform/StepFailure.h"
#include "scene/ModelOpenGL.h"
#include "scene/RangeMemory.h"
#include "worksheet/WorkSheet1.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using V = std::vector<std::string>;
using wstest::Row;
using wstest::TempFolder;

std::filesystem::path Data(const std::string& name) { return std::filesystem::path(LUMIVANE_TEST_DATA) / name; }

// The titles after the import's sheet: the worksheet import reads no clock,
// so its sheet may close before it is shown.
V AfterImport(const V& titles, const std::string& import) {
  if (!titles.empty() && titles.front() == import) return V(titles.begin() + 1, titles.end());
  return titles;
}

// A worksheet and its atom database in a temporary folder.
struct Worksheet {
  TempFolder dir;
  std::filesystem::path file;

  Worksheet(const std::vector<Row>& rows, const std::function<void(WorkSheet1&)>& setup)
      : file(wstest::WriteWS(dir / "t.WS1", setup)) {
    wstest::WriteRDB(dir / "t.RDB", rows);
  }
};

Row AtomRow(std::int64_t index, const std::string& name, double x, double y, double z, std::int64_t type) {
  return Row{index, name, x, y, z, 1, 0, type};
}

// A crystal worksheet: Na at the origin of a cubic cell of edge `edge` in
// the length unit `unit`, with the identity and the body centring.
Worksheet CrystalWorksheet(double edge, std::int32_t unit) {
  return Worksheet({AtomRow(1, "Na1", 0, 0, 0, 11)}, [&](WorkSheet1& ws) {
    ws.Title = "Sodium";
    ws.Cell = {edge, edge, edge, 90, 90, 90};
    ws.SetLengthUnit(unit);
    ws.Symmetry = "x,y,z;x+1/2,y+1/2,z+1/2";
  });
}

// A non-crystal worksheet with three atoms in Cartesian Angstrom.
Worksheet NonCrystalWorksheet() {
  return Worksheet({AtomRow(1, "Au1", -1, 2, 0, 79), AtomRow(2, "Au2", 3, 6, 10, 79), AtomRow(3, "O1", 1, 3, 4, 8)},
                   [](WorkSheet1& ws) {
                     ws.Title = "Cluster";
                     ws.m_isCrystal = false;
                   });
}

TEST(SceneLoad, CrystalFromACifFileRunsItsSheetsInOrder) {
  scenetest::RecordingPresenter presenter;
  scenetest::ShownSheetClock clock(presenter);
  TempFolder dir;
  ModelOpenGL s;
  ASSERT_TRUE(s.InitializeWithCIF(nullptr, dir.WriteBytes("NaCl.cif", scenetest::RockSaltCif()), true));
  EXPECT_EQ(presenter.Titles(), (V{"CIF Importer", "Create Atoms From Symmetry", "Create Atoms In Range",
                                   "Set Element Size", "Set Atoms Positions"}));
  EXPECT_EQ(s.Myname, "NaCl");
  // The asymmetric unit is kept as imported; Atoms holds the whole cell.
  ASSERT_EQ(s.OriginalAtoms.size(), 2u);
  EXPECT_EQ(s.OriginalAtoms[1].Name, "Cl1");
  EXPECT_EQ(s.OriginalAtoms[1].X, 0.5);
  EXPECT_EQ(s.Atoms.size(), 8u);
  EXPECT_EQ(s.Elements.size(), 2u);
  EXPECT_EQ(s.HQAtoms->GetSize(), 27);
  EXPECT_EQ(s.RenderAtoms().size(), 27u);
  ASSERT_TRUE(s.Grid);
  EXPECT_EQ(s.Grid->GetSize(), 12);
  EXPECT_TRUE(s.GridPlane);
  EXPECT_TRUE(s.ConfigWindow);
  EXPECT_FALSE(s.m_clNonCrystalBox);  // a CIF model never gets a bounding box
  EXPECT_FLOAT_EQ(s.trans->Change[2][2], 5.6402f);
}

TEST(SceneLoad, WorksheetsRunTheirSheetsInOrder) {
  FakeMessages messages;
  {
    scenetest::RecordingPresenter presenter;
    scenetest::ShownSheetClock clock(presenter);
    Worksheet ws = CrystalWorksheet(4, 0);
    ModelOpenGL s;
    ASSERT_TRUE(s.InitializeWithWS(nullptr, ws.file, false));
    EXPECT_EQ(AfterImport(presenter.Titles(), "WS importer"),
              (V{"Create Atoms From Symmetry", "Create Atoms In Range", "Set Element Size", "Set Atoms Positions"}));
    EXPECT_EQ(s.Myname, "Sodium");
    EXPECT_EQ(s.HQAtoms->GetSize(), 9);  // eight corners and the body centre
    ASSERT_TRUE(s.m_clNonCrystalBox);    // made for a worksheet, never grown for a crystal
    EXPECT_FALSE(s.m_clNonCrystalBox->m_hasReadOneValue);
  }
  {
    scenetest::RecordingPresenter presenter;
    scenetest::ShownSheetClock clock(presenter);
    Worksheet ws = NonCrystalWorksheet();
    ModelOpenGL s;
    ASSERT_TRUE(s.InitializeWithWS(nullptr, ws.file, false));
    EXPECT_EQ(AfterImport(presenter.Titles(), "WS importer"), (V{"Set Element Size", "Set Atoms Positions"}));
  }
  EXPECT_TRUE(messages.shown.empty());
}

TEST(SceneLoad, MissingFilesFailBeforeAnySheet) {
  FakeMessages messages;
  scenetest::RecordingPresenter presenter;
  TempFolder dir;
  ModelOpenGL cif;
  EXPECT_FALSE(cif.InitializeWithCIF(nullptr, dir / "none.cif", true));
  EXPECT_TRUE(messages.shown.empty());
  ModelOpenGL ws;
  EXPECT_FALSE(ws.InitializeWithWS(nullptr, dir / "none.WS1", false));
  EXPECT_EQ(messages.shown, (V{"Error processing the opened file"}));
  EXPECT_TRUE(presenter.Titles().empty());
  EXPECT_FALSE(ws.ConfigWindow);
}

TEST(SceneLoad, ANanometreCellIsScaledForTheTransformInSuiteModeOnly) {
  FakeMessages messages;
  struct Case {
    std::int32_t unit;
    bool standAlone;
    float edge;
  };
  for (const Case& c : {Case{1, false, 5.0f}, Case{1, true, 0.5f}, Case{0, false, 0.5f}}) {
    Worksheet ws = CrystalWorksheet(0.5, c.unit);
    ModelOpenGL s;
    ASSERT_TRUE(s.InitializeWithWS(nullptr, ws.file, c.standAlone));
    for (int k = 0; k < 3; ++k) EXPECT_FLOAT_EQ(s.trans->Change[k][k], c.edge) << c.unit << c.standAlone;
    EXPECT_EQ(s.WorkSheet1->Cell[0], 0.5);  // the worksheet keeps its own values
    EXPECT_EQ(s.WorkSheet1->Cell[3], 90.0);
  }
}

TEST(SceneLoad, NonCrystalDrawsItsOwnAtomsCentredOnTheirBox) {
  FakeMessages messages;
  Worksheet ws = NonCrystalWorksheet();
  ModelOpenGL s;
  ASSERT_TRUE(s.InitializeWithWS(nullptr, ws.file, false));
  EXPECT_EQ(&s.RenderAtoms(), &s.Atoms);
  EXPECT_TRUE(s.DisplaceModel);
  // The box (-1, 2, 0) to (3, 6, 10) is centred: the atoms moved by (-1, -4, -5).
  EXPECT_EQ(s.Atoms[0].X, -2.0);
  EXPECT_EQ(s.Atoms[2].Z, -1.0);
  EXPECT_EQ(s.OriginalAtoms[0].X, -1.0);
  // The transform comes from the box lengths and three right angles.
  EXPECT_FLOAT_EQ(s.trans->Change[0][0], 4.0f);
  EXPECT_FLOAT_EQ(s.trans->Change[1][1], 4.0f);
  EXPECT_FLOAT_EQ(s.trans->Change[2][2], 10.0f);
  EXPECT_EQ(s.HQAtoms->GetVisibleSize(), 3);
  EXPECT_FLOAT_EQ(static_cast<float>(s.Grid->GetGrid(0)->GetOrigin().X()), -2.0f);
  EXPECT_FLOAT_EQ(static_cast<float>(s.Grid->GetGrid(0)->GetEnd().Z()), 5.0f);

  // A rebuild with a smaller range moves nothing and hides what lies outside.
  s.Range = {0, 0.5f, 0, 1, 0, 1};
  EXPECT_FALSE(s.CreateRendersData(nullptr, false, false));
  EXPECT_EQ(s.Atoms[0].X, -2.0);
  EXPECT_EQ(s.HQAtoms->GetVisibleSize(), 2);
  EXPECT_EQ(s.HQAtoms->GetElem(1)->GetVisibility(), 0);

  // A rebuild cancelled in the placement leaves the new transform
  // uninitialised (every point maps to the origin) and the grid as it was.
  scenetest::RecordingPresenter presenter;
  scenetest::ShownSheetClock clock(presenter);
  presenter.cancelTitle = "Set Atoms Positions";
  const auto grid = s.Grid;
  EXPECT_TRUE(s.CreateRendersData(nullptr, false, false));
  EXPECT_TRUE(s.trans->EnXYZ(Vector(1, 1, 1)).Compare(Vector(0, 0, 0)));
  EXPECT_EQ(s.Grid, grid);
  EXPECT_EQ(s.Atoms[0].X, -2.0);
}

TEST(SceneLoad, AFileWithoutAtomsFailsWithAMessage) {
  ModelOpenGL s;
  EXPECT_THROW(s.InitializeWithCIF(nullptr, Data("PDB_4INS_head.cif"), true), CIFImporterException);
  EXPECT_TRUE(s.Atoms.empty());
  EXPECT_FALSE(s.HQAtoms);
  EXPECT_FALSE(s.ConfigWindow);
}

TEST(SceneLoad, ReaderExceptionsPassToTheCaller) {
  ModelOpenGL s;
  EXPECT_THROW(s.InitializeWithCIF(nullptr, Data("INTENTIONALLY_BAD_CIF.cif"), true), CIFImporterException);
  EXPECT_FALSE(s.ConfigWindow);
}

TEST(SceneLoad, ACancelledStepFailsTheLoadWithoutASettingsWindow) {
  TempFolder dir;
  const auto file = dir.WriteBytes("NaCl.cif", scenetest::RockSaltCif());
  for (const char* sheet : {"CIF Importer", "Create Atoms From Symmetry", "Create Atoms In Range", "Set Element Size",
                            "Set Atoms Positions"}) {
    scenetest::RecordingPresenter presenter;
    scenetest::ShownSheetClock clock(presenter);
    presenter.cancelTitle = sheet;
    ModelOpenGL s;
    EXPECT_FALSE(s.InitializeWithCIF(nullptr, file, true)) << sheet;
    EXPECT_EQ(presenter.Titles().back(), sheet);
    EXPECT_FALSE(s.ConfigWindow) << sheet;
    EXPECT_FALSE(s.Grid) << sheet;
  }
}

TEST(SceneLoad, MemoryThatRunsOutInARebuildEndsItAsCancelWithAMessage) {
  TempFolder dir;
  const auto file = dir.WriteBytes("NaCl.cif", scenetest::RockSaltCif());
  // Under a real address-space limit, with a memory check that misjudges
  // what the rebuild needs: rock salt over 100 x 100 x 100 cells.
  const std::string report = addresslimit::InChild(std::uint64_t{256} << 20, [&] {
    FakeMessages messages;
    ModelOpenGL s;
    if (!s.InitializeWithCIF(nullptr, file, true)) return std::string("the unit cell did not load");
    scene::SetAvailableMemorySource([] { return std::uint64_t{1} << 50; });
    s.Range = {0, 100, 0, 100, 0, 100};
    std::string failed;
    try {
      if (!s.CreateRendersData(nullptr, true, false)) failed += "the rebuild was not ended; ";
    } catch (...) {
      failed += "an exception left the rebuild; ";
    }
    if (messages.shown != std::vector<std::string>{platform::kOutOfMemoryMessage}) failed += "no message; ";
    return failed;
  });
  EXPECT_EQ(report, "");
}

TEST(SceneLoad, AThreadLimitEndsTheLoadAsCancelWithTheThreadMessage) {
  TempFolder dir;
  const auto file = dir.WriteBytes("NaCl.cif", scenetest::RockSaltCif());
  // No thread beyond the child's own: the load's first step cannot start.
  const std::string report = threadlimit::InChild(1, [&] {
    FakeMessages messages;
    ModelOpenGL s;
    std::string failed;
    try {
      if (s.InitializeWithCIF(nullptr, file, true)) failed += "the load was not ended; ";
    } catch (...) {
      failed += "an exception left the load; ";
    }
    if (messages.shown != std::vector<std::string>{platform::kThreadStartMessage}) failed += "no thread message; ";
    if (s.ConfigWindow) failed += "a settings window was made; ";
    return failed;
  });
  if (report == threadlimit::kNoLimit) GTEST_SKIP() << report;
  EXPECT_EQ(report, "");
}

TEST(SceneLoad, ACancelledRebuildKeepsThePreviousBuildsLaterData) {
  TempFolder dir;
  const auto file = dir.WriteBytes("NaCl.cif", scenetest::RockSaltCif());
  scenetest::RecordingPresenter presenter;
  scenetest::ShownSheetClock clock(presenter);
  ModelOpenGL s;
  ASSERT_TRUE(s.InitializeWithCIF(nullptr, file, true));
  const auto grid = s.Grid;
  const Elem3D* firstSphere = s.HQAtoms->GetElem(0);

  // The range filling cancelled after its first source atom.
  s.Range = {0, 2, 0, 2, 0, 2};
  presenter.cancelTitle = "Create Atoms In Range";
  EXPECT_TRUE(s.CreateRendersData(nullptr, true, false));
  EXPECT_EQ(s.RenderAtoms().size(), 27u);  // the copies of the first Na: 3 x 3 x 3
  EXPECT_EQ(s.HQAtoms->GetSize(), 27);
  EXPECT_EQ(s.Grid, grid);
  EXPECT_EQ(s.RenderAtoms()[0].X, -1.0);  // not yet Cartesian

  // The placement cancelled: a new transform, the render atoms Cartesian,
  // grid and faces of the previous build.
  presenter.cancelTitle = "Set Atoms Positions";
  EXPECT_TRUE(s.CreateRendersData(nullptr, true, false));
  EXPECT_EQ(s.RenderAtoms().size(), 125u);
  EXPECT_FLOAT_EQ(static_cast<float>(s.RenderAtoms()[0].X), -5.6402f);
  EXPECT_EQ(s.Grid, grid);
  EXPECT_EQ(s.HQAtoms->GetElem(0), firstSphere);

  // A swapped pair is not sorted: nothing to draw, but a complete build.
  presenter.cancelTitle.clear();
  s.Range = {1, 0, 0, 1, 0, 1};
  EXPECT_FALSE(s.CreateRendersData(nullptr, true, false));
  EXPECT_TRUE(s.RenderAtoms().empty());
  EXPECT_EQ(s.HQAtoms->GetSize(), 0);
  EXPECT_EQ(s.HQAtoms->GetCapacity(), 125);
  EXPECT_NE(s.Grid, grid);
  EXPECT_EQ(s.Range, (std::array<float, 6>{1, 0, 0, 1, 0, 1}));
}

}  // namespace
