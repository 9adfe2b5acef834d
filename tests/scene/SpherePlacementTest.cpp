// The sphere placement: one sphere per render atom with its element's
// colour and half size, the reuse of the spheres from build to build, the
// centring of a non-crystal on its bounding box (once, and never after a
// placement stopped part way), and the two progress sheets.
#include "WorkerRuns.h"

#include "FakeClock.h"
#include "platform/RuntimeException.h"
#include "scene/ModelOpenGL.h"

#include <gtest/gtest.h>

namespace {

using scenetest::At;

const Color kRed = Color::FromRGB(0xFF0000);
const Color kBlue = Color::FromRGB(0x0000FF);

// A scene with two elements (O red 0.5, Si blue 1.2) and the given atoms.
void WithElements(ModelOpenGL& s, std::vector<Atom> atoms) {
  s.Elements = {Element{8, kRed, 0.5f}, Element{14, kBlue, 1.2f}};
  s.Atoms = std::move(atoms);
}

// A non-crystal scene whose render atoms are its atoms, with a new box.
void SetUpNonCrystal(ModelOpenGL& s, std::vector<Atom> atoms) {
  WithElements(s, std::move(atoms));
  s.m_clNonCrystalBox.emplace();
  s.ShareAtomsAsRenderAtoms();
}

void ExpectBox(const Exporter& box, const Vector& low, const Vector& high) {
  EXPECT_EQ(box.m_dXmin, low.X());
  EXPECT_EQ(box.m_dYmin, low.Y());
  EXPECT_EQ(box.m_dZmin, low.Z());
  EXPECT_EQ(box.m_dXmax, high.X());
  EXPECT_EQ(box.m_dYmax, high.Y());
  EXPECT_EQ(box.m_dZmax, high.Z());
}

TEST(SpherePlacement, EverySphereTakesItsAtomsPositionAndItsElementsColourAndHalfSize) {
  ModelOpenGL s;
  WithElements(s, {});
  s.RenderAtoms() = {At("O1", 8, 1, 2, 3), At("Si1", 14, -1.5, 0.25, 7), At("U1", 92, 0, 0, 0)};
  s.SetAtomPositions(true);
  ASSERT_TRUE(s.HQAtoms);
  EXPECT_EQ(s.HQAtoms->Type(), Elem3DType::Sphere);
  EXPECT_EQ(s.HQAtoms->GetSize(), 3);
  EXPECT_EQ(s.HQAtoms->GetVisibleSize(), 3);

  struct Expected {
    Vector position;
    Color colour;
    double radius;
  };
  // An atomic number missing from the element list takes element 0.
  const Expected expected[] = {{Vector(1, 2, 3), kRed, 0.25},
                               {Vector(-1.5, 0.25, 7), kBlue, static_cast<double>(1.2f) / 2.0},
                               {Vector(0, 0, 0), kRed, 0.25}};
  for (std::int64_t i = 0; i < 3; ++i) {
    const Elem3D& e = *s.HQAtoms->GetElem(i);
    const Expected& x = expected[i];
    EXPECT_TRUE(e.Position().Compare(x.position)) << i;
    EXPECT_EQ(e.Setup().myColor, x.colour) << i;
    EXPECT_EQ(e.Size(), x.radius) << i;
    EXPECT_EQ(e.Setup().Element, 0);
    EXPECT_EQ(e.Setup().Size, 0.0f);
    EXPECT_EQ(e.Type(), Elem3DType::Sphere);
    EXPECT_EQ(e.GetVisibility(), 1);
    EXPECT_EQ(e.Scale(), 1.0);
  }
  // A crystal build never touches a box or moves atoms.
  EXPECT_FALSE(s.m_clNonCrystalBox);
  EXPECT_FALSE(s.DisplaceModel);
  EXPECT_EQ(s.RenderAtoms()[1].X, -1.5);
}

TEST(SpherePlacement, ARebuildReusesTheSpheresAndKeepsTheCapacity) {
  ModelOpenGL s;
  WithElements(s, {});
  s.RenderAtoms().assign(5, At("O", 8, 1, 1, 1));
  s.SetAtomPositions(true);
  std::vector<Elem3D*> spheres;
  for (std::int64_t i = 0; i < 5; ++i) spheres.push_back(s.HQAtoms->GetElem(i));
  s.HQAtoms->GetElem(1)->SetVisibility(0);

  s.RenderAtoms().assign(3, At("Si", 14, 2, 2, 2));
  s.SetAtomPositions(true);
  EXPECT_EQ(s.HQAtoms->GetSize(), 3);
  EXPECT_EQ(s.HQAtoms->GetCapacity(), 5);
  for (std::int64_t i = 0; i < 3; ++i) {
    EXPECT_EQ(s.HQAtoms->GetElem(i), spheres[static_cast<std::size_t>(i)]);
    EXPECT_EQ(s.HQAtoms->GetElem(i)->Setup().myColor, kBlue);
    EXPECT_EQ(s.HQAtoms->GetElem(i)->GetVisibility(), 1);
  }
}

TEST(SpherePlacement, NonCrystalIsCentredOnItsBoxOnce) {
  ModelOpenGL s;
  SetUpNonCrystal(s, {At("O", 8, -1, 2, 0), At("O", 8, 3, 6, 10), At("Si", 14, 1, 3, 4)});
  s.SetAtomPositions(false);
  // The box (-1, 2, 0) to (3, 6, 10) moves by (-1, -4, -5).
  EXPECT_TRUE(s.DisplaceModel);
  ExpectBox(*s.m_clNonCrystalBox, Vector(-2, -2, -5), Vector(2, 2, 5));
  EXPECT_TRUE(s.HQAtoms->GetElem(2)->Position().Compare(Vector(0, -1, -1)));
  EXPECT_EQ(s.Atoms[2].X, 0.0);  // the model's own atoms move
  EXPECT_EQ(s.Atoms[2].Y, -1.0);
  EXPECT_EQ(s.Atoms[0].Z, -5.0);

  // A second build grows the box by the centred positions but moves nothing.
  s.SetAtomPositions(false);
  ExpectBox(*s.m_clNonCrystalBox, Vector(-2, -2, -5), Vector(2, 2, 5));
  EXPECT_EQ(s.Atoms[2].Y, -1.0);
  EXPECT_TRUE(s.HQAtoms->GetElem(0)->Position().Compare(Vector(-2, -2, -5)));
}

TEST(SpherePlacement, NoRenderAtomsGivesAnEmptyListAndAnUnmovedModel) {
  ModelOpenGL s;
  SetUpNonCrystal(s, {});
  EXPECT_FALSE(s.SetAtomPositionsByThread(nullptr, false));
  EXPECT_EQ(s.HQAtoms->GetSize(), 0);
  EXPECT_EQ(s.HQAtoms->GetVisibleSize(), 0);
  EXPECT_TRUE(s.DisplaceModel);
  ExpectBox(*s.m_clNonCrystalBox, Vector(0, 0, 0), Vector(0, 0, 0));
}

TEST(SpherePlacement, NonCrystalWithoutABoxOrAtomsWithoutElementsFail) {
  ModelOpenGL s;
  WithElements(s, {At("O", 8, 0, 0, 0)});
  s.ShareAtomsAsRenderAtoms();
  EXPECT_THROW(s.SetAtomPositionsByThread(nullptr, false), NilObjectException);

  ModelOpenGL bare;
  bare.RenderAtoms() = {At("O", 8, 0, 0, 0)};
  EXPECT_THROW(bare.SetAtomPositionsByThread(nullptr, true), OutOfBoundsException);
}

// --- the worker and the two sheets ------------------------------------------------

TEST(SpherePlacementWorker, CancelLeavesTheLaterSpheresAndTheBoxAsTheyWere) {
  FakeClock clock;
  scenetest::PlacementRun cancelled(3, false);
  cancelled.sheet.Cancel();
  cancelled.worker.Event_Run();
  EXPECT_EQ(cancelled.list.GetElem(0)->Position().X(), 0.0);
  EXPECT_EQ(cancelled.list.GetElem(0)->Type(), Elem3DType::Sphere);
  EXPECT_EQ(cancelled.list.GetElem(1)->Type(), Elem3DType::Disc);  // not reached
  EXPECT_FALSE(cancelled.box.m_hasReadOneValue);  // the box is grown only by a complete placement
}

TEST(SpherePlacementByThread, RunsBehindTheSizingAndThePlacementSheets) {
  scenetest::RecordingPresenter presenter;
  scenetest::ShownSheetClock clock(presenter);
  ModelOpenGL s;
  WithElements(s, {});
  s.RenderAtoms() = {At("O", 8, 1, 2, 3), At("O", 8, 4, 5, 6)};
  EXPECT_FALSE(s.SetAtomPositionsByThread(nullptr, true));
  EXPECT_EQ(presenter.Titles(), (std::vector<std::string>{"Set Element Size", "Set Atoms Positions"}));
  EXPECT_TRUE(s.HQAtoms->GetElem(1)->Position().Compare(Vector(4, 5, 6)));
}

// A cancel in either sheet is a cancelled placement; one that stopped part
// way leaves the model's atoms, its box and DisplaceModel as they were.
TEST(SpherePlacementByThread, CancelLeavesANonCrystalUnmovedUnlessEverySphereWasPlaced) {
  struct Case {
    const char* sheet;
    bool late;
    bool centred;
  };
  for (const Case& c : {Case{"Set Element Size", false, false}, Case{"Set Atoms Positions", false, false},
                        Case{"Set Atoms Positions", true, true}}) {
    scenetest::RecordingPresenter presenter;
    scenetest::ShownSheetClock clock(presenter);
    presenter.cancelTitle = c.sheet;
    presenter.cancelLate = c.late;
    ModelOpenGL s;
    SetUpNonCrystal(s, {At("O", 8, 2, 2, 2), At("O", 8, 4, 4, 4)});
    EXPECT_TRUE(s.SetAtomPositionsByThread(nullptr, false)) << c.sheet;
    EXPECT_EQ(s.DisplaceModel, c.centred) << c.sheet;
    EXPECT_EQ(s.Atoms[0].X, c.centred ? -1.0 : 2.0) << c.sheet;
    EXPECT_EQ(s.m_clNonCrystalBox->m_hasReadOneValue, c.late) << c.sheet;
    if (c.centred) ExpectBox(*s.m_clNonCrystalBox, Vector(-1, -1, -1), Vector(1, 1, 1));
  }
}

}  // namespace
