// The display-range filling of a crystal: the worked table of copies, the
// order of the render atoms, the reports and cancel of its worker, the
// display-range offer for very large models, and the refusal of a range
// whose copies would not fit in memory.
#include "WorkerRuns.h"

#include "AddressLimit.h"
#include "FakeClock.h"
#include "FakeMessages.h"
#include "scene/ModelOpenGL.h"
#include "scene/RangeCount.h"
#include "scene/RangeMemory.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

using scenetest::At;
using Point = std::array<float, 3>;

std::vector<Point> Points(const std::vector<Atom>& atoms) {
  std::vector<Point> out;
  for (const Atom& a : atoms) {
    // Every coordinate is a float difference stored as a double.
    EXPECT_EQ(a.X, static_cast<float>(a.X));
    out.push_back({static_cast<float>(a.X), static_cast<float>(a.Y), static_cast<float>(a.Z)});
  }
  return out;
}

// The render atoms of one source atom at (x, y, z) over the range.
std::vector<Point> Copies(double x, double y, double z, const std::array<float, 6>& range) {
  ModelOpenGL s;
  s.Atoms = {At("Na1", 11, x, y, z)};
  s.Range = range;
  EXPECT_FALSE(s.CreateAtomsInRange4Crystal(false));
  return Points(s.RenderAtoms());
}

constexpr std::array<float, 6> kUnit{0, 1, 0, 1, 0, 1};

TEST(RangeFilling, WorkedTableOfCopies) {
  struct Case {
    const char* what;
    Point source;
    std::array<float, 6> range;
    std::vector<Point> expected;
  };
  const float h = 0.5f;
  const std::vector<Case> cases{
      {"face atom", {0, 0.5f, 0.5f}, kUnit, {{-h, 0, 0}, {h, 0, 0}}},
      {"corner atom",
       {0, 0, 0},
       kUnit,
       {{-h, -h, -h}, {-h, -h, h}, {-h, h, -h}, {-h, h, h}, {h, -h, -h}, {h, -h, h}, {h, h, -h}, {h, h, h}}},
      {"inner atom", {0.3f, 0.4f, 0.6f}, kUnit, {{0.3f - h, 0.4f - h, 0.6f - h}}},
      {"range 0..2 along a", {0, 0.5f, 0.5f}, {0, 2, 0, 1, 0, 1}, {{-1, 0, 0}, {0, 0, 0}, {1, 0, 0}}},
      {"range 0..2, inner", {0.3f, 0.5f, 0.5f}, {0, 2, 0, 1, 0, 1}, {{0.3f - 1, 0, 0}, {1.3f - 1, 0, 0}}},
      {"negative range", {0.7f, 0.5f, 0.5f}, {-0.5f, 0.5f, 0, 1, 0, 1}, {{0.7f - 1, 0, 0}}},
      {"negative range, unshifted", {0.2f, 0.5f, 0.5f}, {-0.5f, 0.5f, 0, 1, 0, 1}, {{0.2f, 0, 0}}},
      {"swapped pair", {0.5f, 0.5f, 0.5f}, {1, 0, 0, 1, 0, 1}, {}},
      {"swapped pair along c", {0.5f, 0.5f, 0.5f}, {0, 1, 0, 1, 1, 0}, {}},
      {"outside the cell", {1.5f, 0.5f, 0.5f}, kUnit, {}},
      {"flat range", {0.25f, 0.5f, 0.5f}, {0.25f, 0.25f, 0, 1, 0, 1}, {{0, 0, 0}}},
  };
  for (const Case& c : cases) {
    const std::vector<Point> got = Copies(static_cast<float>(c.source[0]), c.source[1], c.source[2], c.range);
    ASSERT_EQ(got.size(), c.expected.size()) << c.what;
    for (std::size_t k = 0; k < got.size(); ++k)
      for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(got[k][i], c.expected[k][i]) << c.what << " copy " << k;
  }
}

TEST(RangeFilling, RenderAtomsAreNewAtomsInSourceThenTranslationOrder) {
  ModelOpenGL s;
  Atom first = At("O1", 8, 0, 0.5, 0.5);
  first.Occupancy = 0.5;
  first.Thermal = 1.2;
  s.Atoms = {first, At("X", -1, 0.5, 0.5, 0)};
  s.Range = kUnit;
  s.RenderAtoms().push_back(At("old", 1, 9, 9, 9));
  EXPECT_FALSE(s.CreateAtomsInRange4Crystal(false));
  const std::vector<Atom>& r = s.RenderAtoms();
  ASSERT_EQ(r.size(), 4u);
  EXPECT_EQ(r[0].Name, "O1");
  EXPECT_EQ(r[0].Type, 8);
  EXPECT_EQ(r[0].Occupancy, 0.0);
  EXPECT_EQ(r[0].Thermal, 0.0);
  EXPECT_EQ(r[0].X, -0.5);
  EXPECT_EQ(r[1].X, 0.5);
  EXPECT_EQ(r[2].Name, "X");
  EXPECT_EQ(r[2].Type, -1);
  EXPECT_EQ(r[2].Z, -0.5);
  EXPECT_EQ(r[3].Z, 0.5);
  EXPECT_EQ(s.Atoms[0].X, 0.0);  // the source is only read
}

// --- the worker -------------------------------------------------------------------

TEST(RangeFillingWorker, CancelStopsAfterTheSourceAtomItIsOn) {
  FakeClock clock;
  scenetest::FillRun run(3);
  run.atoms[0] = At("C", 6, 0, 0, 0);  // eight copies, all made before the stop
  run.sheet.Cancel();
  run.worker.Event_Run();
  EXPECT_EQ(run.render.size(), 8u);
}

TEST(RangeFillingWorker, CancelIsAnsweredWithinTheCopiesOfOneSourceAtom) {
  // One atom with a million copies: a cancel stops it part way, the sheet
  // finished and the worker not.
  FakeClock clock;
  scenetest::FillRun run(1);
  run.atoms[0] = At("C", 6, 0, 0, 0);
  run.range = {0, 1000, 0, 1000, 0, 0};
  run.sheet.Cancel();
  run.worker.Event_Run();
  EXPECT_LT(run.render.size(), 70000u);
  EXPECT_FALSE(run.worker.Finished);
  EXPECT_TRUE(run.sheet.IsFinished());

  scenetest::FillRun whole(1);
  whole.atoms[0] = At("C", 6, 0, 0, 0);
  whole.range = run.range;
  whole.worker.Event_Run();
  EXPECT_EQ(whole.render.size(), 1001u * 1001u);
  EXPECT_TRUE(whole.worker.Finished);
}

TEST(RangeFillingByThread, RunsBehindItsSheetAndReturnsTheSheetsCancel) {
  scenetest::RecordingPresenter presenter;
  scenetest::ShownSheetClock clock(presenter);
  ModelOpenGL s;
  s.Atoms = {At("C", 6, 0, 0, 0), At("C", 6, 0.5, 0.5, 0.5)};
  EXPECT_FALSE(s.CreateAtomsInRange4CrystalByThread(nullptr, false));
  EXPECT_EQ(s.RenderAtoms().size(), 9u);

  presenter.cancelTitle = "Create Atoms In Range";
  EXPECT_TRUE(s.CreateAtomsInRange4CrystalByThread(nullptr, false));
  EXPECT_EQ(s.RenderAtoms().size(), 8u);  // the first source atom only
  EXPECT_EQ(presenter.Titles(), (std::vector<std::string>{"Create Atoms In Range", "Create Atoms In Range"}));
}

// --- the display-range offer --------------------------------------------------------

// A dialog that records that it was shown and leaves the range it is told.
struct RangeDialogLog {
  int shown = 0;
  bool isCrystal = true;
  std::array<float, 6> given{};
  std::array<float, 6> answer{};
};

class AnsweringDialog : public DispRangeDialogLink {
public:
  explicit AnsweringDialog(RangeDialogLog& log) : log_(log) {}
  void ShowModal() override {
    ++log_.shown;
    log_.isCrystal = isCrystal;
    log_.given = Range;
    Range = log_.answer;
  }

private:
  RangeDialogLog& log_;
};

struct DialogScope {
  explicit DialogScope(RangeDialogLog& log) {
    previous = scene::SetDispRangeDialogFactory([&log] { return std::make_unique<AnsweringDialog>(log); });
  }
  ~DialogScope() { scene::SetDispRangeDialogFactory(previous); }
  scene::DispRangeDialogFactory previous;
};

TEST(RangeFilling, VeryLargeModelsAreOfferedTheDisplayRangeDialogWhenAsked) {
  RangeDialogLog log;
  log.answer = {1, 0, 0, 1, 0, 1};  // the user's range: swapped, so nothing to fill
  DialogScope scope(log);
  ModelOpenGL s;
  s.Atoms.assign(2000001, At("C", 6, 0.5, 0.5, 0.5));
  s.Range = {0, 1, 0, 1, 0, 1};

  EXPECT_FALSE(s.CreateAtomsInRange4Crystal(true));  // last index 2,000,000: no dialog
  EXPECT_EQ(log.shown, 0);
  EXPECT_FALSE(s.ManyAtoms);
  EXPECT_EQ(s.RenderAtoms().size(), 2000001u);

  s.Atoms.push_back(At("C", 6, 0.5, 0.5, 0.5));
  s.Range = {0, 2, 0, 1, 0, 1};
  EXPECT_FALSE(s.CreateAtomsInRange4Crystal(false));  // not asked: no dialog
  EXPECT_EQ(log.shown, 0);

  EXPECT_FALSE(s.CreateAtomsInRange4Crystal(true));
  EXPECT_EQ(log.shown, 1);
  EXPECT_TRUE(log.isCrystal);
  EXPECT_EQ(log.given, (std::array<float, 6>{0, 2, 0, 1, 0, 1}));
  EXPECT_TRUE(s.ManyAtoms);
  EXPECT_EQ(s.Range, log.answer);
  EXPECT_TRUE(s.RenderAtoms().empty());
  ASSERT_TRUE(s.DispRangeWindow);
  EXPECT_EQ(s.DispRangeWindow->Atoms, &s.Atoms);
}

// --- the memory check ------------------------------------------------------------------

struct MemoryScope {
  explicit MemoryScope(std::uint64_t bytes) {
    scene::SetAvailableMemorySource([bytes] { return bytes; });
  }
  ~MemoryScope() { scene::SetAvailableMemorySource({}); }
};

TEST(RangeFilling, ARangeTooLargeForTheMemoryIsRefusedBeforeAnythingIsAllocated) {
  FakeMessages messages;
  scenetest::RecordingPresenter presenter;
  ModelOpenGL s;
  for (int k = 0; k < 1000; ++k) s.Atoms.push_back(At("C", 6, 0.001 * k, 0.5, 0.5));
  s.RenderAtoms() = {At("kept", 1, 1, 2, 3)};
  const std::size_t capacity = s.RenderAtoms().capacity();
  s.Range = {0, 500, 0, 500, 0, 500};

  // About 1000 x 500^3 atoms, counted as the filling makes them (the atom
  // at x = 0 also on the face x = 500): more than any machine's memory.
  EXPECT_TRUE(s.CreateAtomsInRange4CrystalByThread(nullptr, false));
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].rfind("The display range would hold about 125000250000 atoms, which need about ", 0),
            0u);
  EXPECT_NE(messages.shown[0].find("Please choose a smaller display range."), std::string::npos);
  EXPECT_TRUE(presenter.Titles().empty());  // no sheet
  ASSERT_EQ(s.RenderAtoms().size(), 1u);
  EXPECT_EQ(s.RenderAtoms()[0].Name, "kept");
  EXPECT_EQ(s.RenderAtoms().capacity(), capacity);
  EXPECT_TRUE(s.CreateAtomsInRange4Crystal(false));
  EXPECT_EQ(s.RenderAtoms().size(), 1u);

  // An unbounded range.
  s.Range = {0, std::numeric_limits<float>::infinity(), 0, 1, 0, 1};
  EXPECT_TRUE(s.CreateAtomsInRange4Crystal(false));
  EXPECT_EQ(messages.shown.back(), "The display range is unbounded. Please choose a smaller display range.");
}

TEST(RangeFilling, TheLimitComesFromTheMemoryAvailable) {
  FakeMessages messages;
  ModelOpenGL s;
  s.Atoms.assign(10000, At("C", 6, 0.5, 0.5, 0.5));
  const double bytes = 10000 * scene::BytesPerRenderAtom(10000);
  {
    MemoryScope scope(static_cast<std::uint64_t>(bytes * 0.9));
    EXPECT_TRUE(s.CreateAtomsInRange4Crystal(false));
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].rfind("The display range would hold about 10000 atoms", 0), 0u);
  }
  {
    MemoryScope scope(static_cast<std::uint64_t>(bytes * 1.1));
    EXPECT_FALSE(s.CreateAtomsInRange4Crystal(false));
    EXPECT_EQ(s.RenderAtoms().size(), 10000u);
    s.Range = {0, 2, 0, 1, 0, 1};  // twice the atoms
    EXPECT_TRUE(s.CreateAtomsInRange4Crystal(false));
  }
  EXPECT_EQ(messages.shown.size(), 2u);
}

TEST(RangeFilling, ARangeTheMachineHoldsButTheAddressLimitDoesNotIsRefusedBeforeAnythingIsBuilt) {
  // Eight atoms a cell over 60 x 60 x 60 cells: some 1.7 million spheres,
  // some 800 MB with their meshes.
  std::vector<Atom> atoms;
  for (double x : {0.1, 0.6})
    for (double y : {0.1, 0.6})
      for (double z : {0.1, 0.6}) atoms.push_back(At("Na", 11, x, y, z));
  const std::array<float, 6> range{0, 60, 0, 60, 0, 60};
  const double bytes = scene::RangeBytes(scene::RangeAtomCount(atoms, range));
  ASSERT_GT(bytes, 768.0 * (1 << 20));
  if (!scene::RangeMemoryMessage(atoms, range).empty()) GTEST_SKIP() << "this machine's memory would not hold it";

  const std::string report = addresslimit::InChild(std::uint64_t{256} << 20, [&] {
    FakeMessages messages;
    scenetest::RecordingPresenter presenter;
    ModelOpenGL s;
    s.Atoms = atoms;
    s.Range = range;
    std::string failed;
    if (!s.CreateAtomsInRange4CrystalByThread(nullptr, false)) failed += "the filling was not refused; ";
    if (messages.shown.size() != 1 || messages.shown[0].find("MB of memory, but only ") == std::string::npos)
      failed += "no refusal shown; ";
    if (!presenter.Titles().empty()) failed += "a sheet was shown; ";
    if (s.RenderAtoms().capacity() != 0) failed += "render atoms were made; ";
    return failed;
  });
  EXPECT_EQ(report, "");
}

TEST(RangeFilling, TheMemoryCheckFollowsWhatARangeWasMeasuredToCost) {
  // Measured with bench/ui_range_memory: the rock salt of the examples shown
  // in the real main window under Xvfb with Mesa's llvmpipe, then the
  // settings window's Redraw over 0..n along a, b and c up to its first
  // frame drawn, each n in a fresh process; the peak resident memory
  // (VmHWM, reset before the Redraw) above what the process held before.
  // In MB of 2^20 bytes; the sphere resolution is the Redraw's.
  struct Measured {
    int n;
    double spheres;
    const char* mesh;
    double residentMB;
  };
  const Measured table[] = {
      {1, 27, "20x10", 2.1},       {2, 125, "20x10", 7.6},      {4, 729, "20x10", 18.7},
      {6, 2197, "20x10", 32.4},    {8, 4913, "20x10", 62.8},    {10, 9261, "20x10", 79.7},
      {12, 15625, "20x10", 133.4}, {14, 24389, "20x10", 207.7}, {17, 42875, "20x10", 365.4},
      {20, 68921, "12x6", 207.8},  {22, 91125, "12x6", 275.0},  {24, 117649, "8x4", 160.1},
      {28, 185193, "8x4", 252.4},  {30, 226981, "6x3", 184.1},  {34, 328509, "6x3", 266.9},
      {39, 493039, "6x3", 401.4},  {40, 531441, "4x2", 238.1},  {44, 704969, "4x2", 316.1},
      {50, 1030301, "4x2", 462.5},
  };
  // Rock salt: Na on the face-centred lattice, Cl half a cell along a.
  std::vector<Atom> rockSalt;
  for (const auto& [x, y, z] : {std::array<double, 3>{0, 0, 0}, {0, 0.5, 0.5}, {0.5, 0, 0.5}, {0.5, 0.5, 0}}) {
    rockSalt.push_back(At("Na", 11, x, y, z));
    rockSalt.push_back(At("Cl", 17, x + 0.5 - (x >= 0.5 ? 1 : 0), y, z));
  }
  constexpr double kMB = 1024.0 * 1024.0;
  for (const Measured& m : table) {
    SCOPED_TRACE("0.." + std::to_string(m.n) + ", " + m.mesh);
    const float n = static_cast<float>(m.n);
    ASSERT_EQ(scene::RangeAtomCount(rockSalt, {0, n, 0, n, 0, n}), m.spheres);
    const double estimate = scene::RangeBytes(m.spheres) / kMB;
    // Never below what the range cost; within a quarter above it where
    // the memory check matters (from some 60 MB: the frame's drawing
    // memory, a few MB to some 20, is charged whole below that).
    EXPECT_GE(estimate, m.residentMB);
    if (m.residentMB >= 60) {
      EXPECT_LE(estimate, 1.25 * m.residentMB);
    }
  }
  // The estimate grows with the spheres within each resolution.
  for (double spheres = 1000; spheres < 49000; spheres += 1000)
    EXPECT_LT(scene::RangeBytes(spheres), scene::RangeBytes(spheres + 1000)) << spheres;
}

TEST(RangeFilling, EstimateFollowsTheVolumeOfTheRange) {
  struct Case {
    std::array<float, 6> range;
    double perAtom;
  };
  for (const Case& c : {Case{kUnit, 1}, Case{{0, 3, 0, 2, 0, 1}, 6}, Case{{-1, 1, 0, 0.5f, 0, 0}, 2},
                        Case{{1, 0, 0, 5, 0, 5}, 0}, Case{{0, std::numeric_limits<float>::quiet_NaN(), 0, 1, 0, 1}, 0}})
    EXPECT_EQ(scene::EstimatedRangeAtoms(7, c.range), 7 * c.perAtom);
  EXPECT_EQ(scene::EstimatedRangeAtoms(0, {0, 500, 0, 500, 0, 500}), 0.0);
}

TEST(RangeFilling, TheCountBeforeTheFillingIsTheNumberItMakes) {
  // Atoms on the cell's corners, faces and edges, inside it, outside it and
  // just beside an integer, over ranges with whole, fractional, negative,
  // flat and swapped bounds: the count made without the copies is the
  // number the filling makes, every face copy included.
  std::vector<Atom> atoms;
  for (double x : {0.0, 0.5, 1.0, 0.999999, -0.25, 1.75})
    for (double y : {0.0, 0.3})
      for (double z : {0.0, 1.0, 0.6}) atoms.push_back(At("Na", 11, x, y, z));
  const std::array<float, 6> ranges[] = {
      kUnit, {0, 2, 0, 2, 0, 2}, {-1.5f, 1.25f, 0, 3, -2, 0}, {0.5f, 0.5f, 0, 1, 0, 1}, {0, 1, 1, 0, 0, 1},
      {-3.75f, 4.5f, -0.001f, 2.001f, 0.6f, 5.6f}, {0, 70, 0, 70, 0, 0}, {1e-7f, 1.0000001f, 0, 1, 0, 1},
  };
  for (const auto& r : ranges) {
    SCOPED_TRACE(::testing::PrintToString(r));
    ModelOpenGL s;
    s.Atoms = atoms;
    s.Range = r;
    ASSERT_FALSE(s.CreateAtomsInRange4Crystal(false));
    EXPECT_EQ(scene::RangeAtomCount(atoms, r), static_cast<double>(s.RenderAtoms().size()));
    EXPECT_EQ(scene::CountCrystalRangeAtoms(atoms, r), static_cast<std::int64_t>(s.RenderAtoms().size()));
    // The filling reserves just that many.
    EXPECT_EQ(s.RenderAtoms().capacity(), s.RenderAtoms().size());
  }
  // Ranges far too large to fill are counted all the same: rock salt's
  // eight cell atoms over 0..1000, 0..1000, 0..2 make 1001 x 1001 x 3 copies
  // of the corner atom and fewer of the others.
  std::vector<Atom> rockSalt;
  for (double x : {0.0, 0.5})
    for (double y : {0.0, 0.5})
      for (double z : {0.0, 0.5}) rockSalt.push_back(At((x + y + z) == 0.5 || (x + y + z) == 1.5 ? "Cl" : "Na", 11, x, y, z));
  double expected = 0;
  for (const Atom& a : rockSalt)
    expected += (a.X == 0 ? 1001.0 : 1000.0) * (a.Y == 0 ? 1001.0 : 1000.0) * (a.Z == 0 ? 3.0 : 2.0);
  EXPECT_EQ(scene::RangeAtomCount(rockSalt, {0, 1000, 0, 1000, 0, 2}), expected);
  EXPECT_EQ(scene::RangeAtomCount(rockSalt, {0, 1e9f, 0, 1e9f, 0, 1e9f}) > 1e27, true);
}

TEST(RangeFilling, RockSaltOverAThousandCellsIsRefusedWhereTheVolumeEstimatePassedIt) {
  // 8 x 1000 x 1000 x 2 = 16 million atoms by the volume, 2001 x 2001 x 5
  // by the filling's rule; with 9 GB free the first would fit, the second
  // does not.
  FakeMessages messages;
  ModelOpenGL s;
  for (double x : {0.0, 0.5})
    for (double y : {0.0, 0.5})
      for (double z : {0.0, 0.5}) s.Atoms.push_back(At("Na", 11, x, y, z));
  s.Range = {0, 1000, 0, 1000, 0, 2};
  MemoryScope scope(std::uint64_t{9} << 30);
  ASSERT_LT(scene::RangeBytes(16.0e6), 9.0 * (1 << 30));
  EXPECT_TRUE(s.CreateAtomsInRange4Crystal(false));
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].rfind("The display range would hold about 20020005 atoms", 0), 0u) << messages.shown[0];
  EXPECT_TRUE(s.RenderAtoms().empty());
}

}  // namespace
