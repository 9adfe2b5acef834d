// The CIF import into a model: the model's atoms, name, file and worksheet,
// the Idle rule, the progress sheet, cancel, and failures of the worker
// reaching the owner's thread.
#include "CIFTestSupport.h"

#include "FakeClock.h"
#include "crystal/Model.h"
#include "import/CIFToModelImporter.h"
#include "platform/Clock.h"
#include "platform/ProgressWindow.h"
#include "platform/RuntimeException.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using ciftest::TempFolder;

namespace {

using Cell = std::array<double, 6>;
using Clock = std::chrono::steady_clock;
constexpr double kU2B = 8.0 * 9.8696044011;

std::filesystem::path Data(const std::string& name) { return std::filesystem::path(LUMIVANE_TEST_DATA) / name; }

std::size_t OperationCount(const std::string& symmetry) {
  return symmetry.empty() ? 0 : 1 + static_cast<std::size_t>(std::count(symmetry.begin(), symmetry.end(), ';'));
}

// A P1 file with `atoms` rows A1, A2, ... whose coordinates follow from the
// row number.
std::string Generated(int atoms, const std::string& name = "generated") {
  std::string text = "data_" + name +
                     "\n_cell_length_a 10\n_cell_length_b 11\n_cell_length_c 12\n"
                     "_cell_angle_alpha 90\n_cell_angle_beta 95\n_cell_angle_gamma 90\n"
                     "loop_\n_symmetry_equiv_pos_as_xyz\n'x, y, z'\n"
                     "loop_\n_atom_site_label\n_atom_site_type_symbol\n_atom_site_fract_x\n"
                     "_atom_site_fract_y\n_atom_site_fract_z\n_atom_site_B_iso_or_equiv\n";
  char row[96];
  // The coordinates stay within a thousand cells, which a position may lie
  // from its cell.
  for (int i = 1; i <= atoms; ++i) {
    const int c = i % 1000;
    const int n = std::snprintf(row, sizeof row, "A%d Si %d.25 %d.5 %d.75 %d\n", i, c, c, c, i);
    text.append(row, static_cast<std::size_t>(n));
  }
  return text;
}

// Every atom of a generated file as the import must deliver it.
void ExpectGeneratedAtoms(const std::vector<Atom>& atoms, std::size_t from = 0) {
  for (std::size_t k = from; k < atoms.size(); ++k) {
    const auto i = static_cast<double>(k - from + 1);
    const auto c = static_cast<double>((k - from + 1) % 1000);
    const Atom& a = atoms[k];
    ASSERT_EQ(a.Name, "A" + std::to_string(k - from + 1));
    EXPECT_EQ(a.Type, 14);
    EXPECT_EQ(a.X, c + 0.25);
    EXPECT_EQ(a.Y, c + 0.5);
    EXPECT_EQ(a.Z, c + 0.75);
    EXPECT_EQ(a.Thermal, i);
    EXPECT_EQ(a.Occupancy, 0.0);
  }
}

// Records every Idle and moves the fake clock on by `step` after each atom.
class IdleRecorder : public CIFToModelImporter {
public:
  IdleRecorder(FakeClock& clock, double step) : clock_(clock), step_(step) {
    Mode = 2;
  }
  std::vector<std::int64_t> Counts;
  std::vector<double> Fractions;
  std::vector<double> Due;  // pTicks after each atom

protected:
  void NewAtom(Atom&& a, double progress) override {
    CIFToModelImporter::NewAtom(std::move(a), progress);
    Due.push_back(pTicks);
    clock_.Advance(step_);
  }
  void Idle(std::int64_t count, double progress) override {
    Counts.push_back(count);
    Fractions.push_back(progress);
  }

private:
  FakeClock& clock_;
  double step_;
};

// The progress subclass with its Idle open to the tests, pressing Cancel
// when a given atom has been appended.
class SheetImporter : public CIFToModelImporterSub {
public:
  explicit SheetImporter(::ProgressWindow::ProgressWindow* sheet) {
    Mode = 2;
    ProgressWindow = sheet;
  }
  void CallStart() { Start(); }
  void CallIdle(std::int64_t count, double progress) { Idle(count, progress); }
  std::int64_t CancelAtAtom = 0;  // 0: never
  std::vector<std::string> Texts;   // the sheet's text after each Idle

protected:
  void NewAtom(Atom&& a, double progress) override {
    CIFToModelImporterSub::NewAtom(std::move(a), progress);
    if (CancelAtAtom && pCount == CancelAtAtom) ProgressWindow->Cancel();
  }
  void Idle(std::int64_t count, double progress) override {
    CIFToModelImporterSub::Idle(count, progress);
    Texts.push_back(ProgressWindow->Text());
  }
};

// Stands in for the modal sheet: waits (with a deadline) until the worker
// marks the sheet finished, as the sheet's timer would close it, and keeps
// what it saw.  `whileShown` runs first, on the owner's thread.
class ModalPresenter : public platform::ProgressPresenter {
public:
  std::function<void(::ProgressWindow::ProgressWindow&)> whileShown;
  bool shown = false;
  bool closed = false;
  std::string title;
  std::string text;
  std::int32_t progress = -1;

  void ShowModalWithin(::ProgressWindow::ProgressWindow& sheet, platform::Window*) override {
    shown = true;
    title = sheet.Title;
    if (whileShown) whileShown(sheet);
    const auto deadline = Clock::now() + std::chrono::seconds(20);
    while (!sheet.IsFinished() && Clock::now() < deadline) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    closed = sheet.IsFinished();
    text = sheet.Text();
    progress = sheet.Progress();
  }
};

// Installs a presenter for the test's lifetime.
struct PresenterScope {
  explicit PresenterScope(platform::ProgressPresenter* p) { previous = platform::SetProgressPresenter(p); }
  ~PresenterScope() { platform::SetProgressPresenter(previous); }
  platform::ProgressPresenter* previous;
};

} // namespace

// ---------------------------------------------------------------------------
// Into the model

TEST(CIFToModelImporter, AtomsNameFileAndWorksheetGoIntoTheModel) {
  Model m;
  m.Atoms.push_back(Atom());  // a model is appended to, not emptied
  CIFToModelImporter imp;
  imp.Mode = 2;
  const auto file = Data("AMCSD_meteorite.cif");
  imp.ImportToModel(file, m);

  EXPECT_EQ(m.FileRef, file);
  EXPECT_EQ(m.Myname, "global");
  ASSERT_TRUE(m.WorkSheet1);
  EXPECT_EQ(m.WorkSheet1->Title, "global");
  EXPECT_EQ(m.WorkSheet1->Cell, (Cell{4.097, 5.0462, 4.4946, 90, 90, 90}));
  EXPECT_EQ(m.WorkSheet1->Symmetry,
            "x,y,z;x,-y,1/2+z;-x,y,1/2-z;1/2-x,1/2+y,z;1/2+x,1/2-y,-z;1/2+x,1/2+y,1/2-z;1/2-x,1/2-y,1/2+z;-x,-y,-z.");
  ASSERT_EQ(m.Atoms.size(), 3u);
  EXPECT_EQ(m.Atoms[0].Name, "");
  EXPECT_EQ(m.Atoms[1].Name, "Si");
  EXPECT_EQ(m.Atoms[1].Type, 14);
  EXPECT_EQ(m.Atoms[1].Y, 0.15220);
  EXPECT_EQ(m.Atoms[1].Thermal, 0.01013 * kU2B);
  EXPECT_EQ(m.Atoms[2].Name, "O");
  EXPECT_EQ(m.Atoms[2].Type, 8);
  EXPECT_EQ(m.Atoms[2].Z, 0.91860);
}

TEST(CIFToModelImporter, ModelIsNamedAfterTheFirstBlockAndKeepsItsAtoms) {
  TempFolder dir;
  const auto file = dir.Write("two.cif", Generated(4, "first") + Generated(7, "second") + "data_third\n");
  Model m;
  CIFToModelImporter imp;
  imp.Mode = 2;
  imp.ImportToModel(file, m);
  EXPECT_EQ(m.Myname, "first");
  ASSERT_TRUE(m.WorkSheet1);
  EXPECT_EQ(m.WorkSheet1->Title, "first");
  EXPECT_EQ(m.WorkSheet1->Cell, (Cell{10, 11, 12, 90, 95, 90}));
  ASSERT_EQ(m.Atoms.size(), 4u);
  ExpectGeneratedAtoms(m.Atoms);
}

// The atom array is sized for the atom loop when the loop begins, so it is
// never moved while the atoms are appended, whether a row takes a line,
// several lines or part of one (60,000 atoms: a block large enough to be
// made present on a thread of its own).
TEST(CIFToModelImporter, AtomArrayIsReservedForTheLoopAtItsStart) {
  class Watcher : public CIFToModelImporter {
  public:
    Watcher() { Mode = 2; }
    std::set<const Atom*> blocks;

  protected:
    void NewAtom(Atom&& a, double progress) override {
      CIFToModelImporter::NewAtom(std::move(a), progress);
      blocks.insert(pDst->Atoms.data());
    }
  };
  constexpr int kRows = 60000;
  // The generated rows laid out again with a line end after every
  // `perLine` values (0: all on one line).
  const std::string text = Generated(kRows);
  const std::size_t rows = text.find("\nA1 ") + 1;
  const auto laidOut = [&](int perLine) {
    std::string out = text.substr(0, rows);
    std::istringstream values(text.substr(rows));
    std::string value;
    for (int n = 1; values >> value; ++n) out += value + (perLine && n % perLine == 0 ? "\n" : " ");
    return out;
  };
  TempFolder dir;
  for (const int perLine : {6, 3, 12, 0}) {
    const auto file = dir.Write("many.cif", laidOut(perLine));
    for (const std::size_t present : {0, 3}) {
      SCOPED_TRACE(std::to_string(perLine) + " values per line, " + std::to_string(present) + " atoms present");
      Model m;
      m.Atoms.resize(present);
      Watcher imp;
      imp.ImportToModel(file, m);
      ASSERT_EQ(m.Atoms.size(), present + kRows);
      ExpectGeneratedAtoms(m.Atoms, present);
      EXPECT_EQ(imp.blocks.size(), 1u);
      EXPECT_EQ(m.Atoms.capacity(), present + kRows);
    }
  }
}

TEST(CIFToModelImporter, ReaderWithModeZeroReadsNothingButStillDelivers) {
  Model m;
  CIFToModelImporter imp;  // Mode stays 0
  imp.ImportToModel(Data("AMCSD_meteorite.cif"), m);
  EXPECT_TRUE(m.Atoms.empty());
  ASSERT_TRUE(m.WorkSheet1);
  EXPECT_EQ(m.FileRef, Data("AMCSD_meteorite.cif"));
}

// ---------------------------------------------------------------------------
// The Idle rule

TEST(CIFToModelImporter, IdleComesWithTheFirstAtomThenAtMostOnceEveryFifthOfASecond) {
  FakeClock clock(5.0e6);
  TempFolder dir;
  const auto file = dir.Write("t.cif", Generated(12));
  Model m;
  // 50 ms per atom: atom 5 comes exactly 0.2 s after atom 1, which is not
  // past the due time; atom 6 is.
  IdleRecorder imp(clock, 50000.0);
  imp.ImportToModel(file, m);
  ASSERT_EQ(m.Atoms.size(), 12u);
  EXPECT_EQ(imp.Counts, (std::vector<std::int64_t>{1, 6, 11}));
  ASSERT_EQ(imp.Due.size(), 12u);
  EXPECT_EQ(imp.Due[0], 5.0e6 + 200000.0);
  EXPECT_EQ(imp.Due[4], 5.0e6 + 200000.0);
  EXPECT_EQ(imp.Due[5], 5.0e6 + 250000.0 + 200000.0);
  const double size = static_cast<double>(std::filesystem::file_size(file));
  for (double p : imp.Fractions) {
    EXPECT_GT(p, 0.0);
    EXPECT_LE(p, 1.0);
  }
  EXPECT_TRUE(std::is_sorted(imp.Fractions.begin(), imp.Fractions.end()));
  EXPECT_GT(imp.Fractions.front() * size, 300.0);  // past the header and the first row
}

TEST(CIFToModelImporter, StoppedClockGivesOneIdleAndAFileWithoutAtomsNone) {
  FakeClock clock(1000.0);
  TempFolder dir;
  Model m;
  IdleRecorder imp(clock, 0.0);
  imp.ImportToModel(dir.Write("t.cif", Generated(300)), m);
  EXPECT_EQ(imp.Counts, (std::vector<std::int64_t>{1}));
  EXPECT_EQ(m.Atoms.size(), 300u);

  Model empty;
  IdleRecorder none(clock, 1.0e6);
  none.ImportToModel(Data("PDB_4INS_head.cif"), empty);
  EXPECT_TRUE(none.Counts.empty());
  EXPECT_TRUE(empty.Atoms.empty());
  ASSERT_TRUE(empty.WorkSheet1);
  EXPECT_EQ(empty.Myname, "4INS");
}

// ---------------------------------------------------------------------------
// The progress sheet

TEST(CIFToModelImporterSub, StartShowsOpeningAndIdleTheRemainingTimeAndPercentage) {
  FakeClock clock(2.0e6);
  ::ProgressWindow::ProgressWindow sheet;
  SheetImporter imp(&sheet);
  imp.CallStart();
  EXPECT_EQ(imp.pStartTicks, 2.0e6);
  EXPECT_EQ(sheet.Text(), "Opening...");

  // One second (60 ticks) for a quarter: 180 ticks, 3 s to go, shown in
  // steps of 2 s.
  clock.Advance(1.0e6);
  imp.CallIdle(1, 0.25);
  EXPECT_EQ(sheet.Text(), "Remaining time : 4 sec");
  EXPECT_EQ(sheet.Progress(), 25);
  // A fifth after one second is 4 s to go, but the tick of 16666.666 us
  // makes the elapsed time a little more than 60 ticks, just past 4 s.
  imp.CallIdle(7, 0.2);
  EXPECT_EQ(sheet.Text(), "Remaining time : 6 sec");
  clock.Set(2.0e6 + 10.0e6);  // 10 s for a fifth: 40 s to go
  imp.CallIdle(7, 0.2);
  EXPECT_EQ(sheet.Text(), "Remaining time : 40 sec");
  EXPECT_EQ(sheet.Progress(), 20);
  clock.Set(2.0e6 + 100.0e6);  // 100 s for a tenth: 15 min to go
  imp.CallIdle(9, 0.1);
  EXPECT_EQ(sheet.Text(), "Remaining time : 15 min");
  imp.CallIdle(9, 0.999);
  EXPECT_EQ(sheet.Progress(), 99);
  imp.CallIdle(9, 1.0);
  EXPECT_EQ(sheet.Progress(), 100);
  EXPECT_EQ(sheet.Text(), "Remaining time : 0 sec");
  EXPECT_FALSE(sheet.IsFinished());
}

TEST(CIFToModelImporterSub, ImportReportsAtTheFirstAtomAndFinishesTheSheet) {
  FakeClock clock(3.0e6);
  TempFolder dir;
  const auto file = dir.Write("t.cif", Generated(50));
  ::ProgressWindow::ProgressWindow sheet;
  SheetImporter imp(&sheet);
  Model m;
  imp.ImportToModel(file, m);
  ASSERT_EQ(imp.Texts.size(), 1u);  // the clock stands still: one report
  EXPECT_EQ(imp.Texts[0], "Remaining time : 0 sec");
  EXPECT_TRUE(sheet.IsFinished());
  EXPECT_FALSE(sheet.Canceled());
  EXPECT_EQ(m.Atoms.size(), 50u);
  ExpectGeneratedAtoms(m.Atoms);
}

TEST(CIFToModelImporterSub, FileWithoutAtomsKeepsOpeningUntilTheSheetCloses) {
  ::ProgressWindow::ProgressWindow sheet;
  SheetImporter imp(&sheet);
  Model m;
  imp.ImportToModel(Data("PDB_4INS_head.cif"), m);
  EXPECT_TRUE(imp.Texts.empty());
  EXPECT_EQ(sheet.Text(), "Opening...");
  EXPECT_EQ(sheet.Progress(), 0);
  EXPECT_TRUE(sheet.IsFinished());
}

TEST(CIFToModelImporterSub, CancelStopsAtTheNextCheckAndStillDeliversTheWorksheet) {
  TempFolder dir;
  const auto file = dir.Write("t.cif", Generated(40));
  ::ProgressWindow::ProgressWindow sheet;
  SheetImporter imp(&sheet);
  imp.CancelAtAtom = 5;
  Model m;
  imp.ImportToModel(file, m);
  // Atom 5 leaves when atom 6's label is read; the check right after that
  // label stops the reading, and the half-read atom 6 is dropped.
  ASSERT_EQ(m.Atoms.size(), 5u);
  ExpectGeneratedAtoms(m.Atoms);
  ASSERT_TRUE(m.WorkSheet1);
  EXPECT_EQ(m.WorkSheet1->Cell, (Cell{10, 11, 12, 90, 95, 90}));
  EXPECT_EQ(m.WorkSheet1->Symmetry, "x, y, z.");
  EXPECT_TRUE(sheet.IsFinished());
  EXPECT_TRUE(sheet.Canceled());
  EXPECT_TRUE(imp.IsCanceled());
}

TEST(CIFToModelImporterSub, WithoutASheetNeverCancelledButCannotReport) {
  SheetImporter imp(nullptr);
  EXPECT_FALSE(imp.IsCanceled());
  Model m;
  EXPECT_THROW(imp.ImportToModel(Data("AMCSD_meteorite.cif"), m), NilObjectException);
  EXPECT_EQ(m.FileRef, Data("AMCSD_meteorite.cif"));
  EXPECT_TRUE(m.Atoms.empty());
}

// ---------------------------------------------------------------------------
// The thread body

TEST(CIFToModelImportThread, RunImportsWithModeTwoAndFinishes) {
  ::ProgressWindow::ProgressWindow sheet;
  Model m;
  CIFToModelImportThread t;
  t.CIFFile = Data("COD_7228524.cif");
  t.PourModel = &m;
  t.ProgressWindow = &sheet;
  EXPECT_FALSE(t.IsFinished());
  t.Event_Run();
  EXPECT_TRUE(t.IsFinished());
  EXPECT_TRUE(sheet.IsFinished());
  ASSERT_EQ(m.Atoms.size(), 1u);
  EXPECT_EQ(m.Atoms[0].Name, "Se1");
  EXPECT_EQ(m.Myname, "7228524");
  EXPECT_STREQ(CIFToModelImportThread::kTitle, "CIF Importer");
}

TEST(CIFToModelImportThread, FailureMarksTheSheetFinishedAndLeavesFinishedFalse) {
  ::ProgressWindow::ProgressWindow sheet;
  CIFToModelImportThread noModel;
  noModel.CIFFile = Data("COD_7228524.cif");
  noModel.ProgressWindow = &sheet;
  EXPECT_THROW(noModel.Event_Run(), NilObjectException);
  EXPECT_TRUE(sheet.IsFinished());
  EXPECT_FALSE(noModel.IsFinished());

  ::ProgressWindow::ProgressWindow sheet2;
  Model m;
  CIFToModelImportThread bad;
  bad.CIFFile = Data("INTENTIONALLY_BAD_CIF.cif");
  bad.PourModel = &m;
  bad.ProgressWindow = &sheet2;
  EXPECT_THROW(bad.Event_Run(), CIFImporterException);
  EXPECT_TRUE(sheet2.IsFinished());
  EXPECT_FALSE(bad.IsFinished());
}

// ---------------------------------------------------------------------------
// On a real thread behind the sheet

namespace {

struct Expected {
  std::string file;
  std::string name;
  Cell cell;
  std::string symNo;
  std::size_t operations;
  std::string firstOperation;
  std::size_t atoms;
  std::string firstAtom, lastAtom;
  std::array<double, 3> last;  // the last atom's coordinates
};

const std::vector<Expected>& Table() {
  static const std::vector<Expected> table = {
      {"AFLOW_mC24.cif", "findsym-output", {12.061, 4.836, 5.383, 90, 103.12, 90}, "15", 8, "x,y,z", 4, "Sb1", "O2",
       {0.0939, 0.4122, -0.0351}},
      {"AMCSD_meteorite.cif", "global", {4.097, 5.0462, 4.4946, 90, 90, 90}, "0", 8, "x,y,z", 2, "Si", "O",
       {0.7336, 0.6245, 0.9186}},
      {"B-IncStrDb_Ccmm.cif", "mod1023433188", {10.933, 6.312, 7.944, 90, 90, 90}, "0", 16, "x,y,z", 6, "K(1)", "O(3)",
       {0.374, 0.221, 0.65}},
      {"CCDC_1446529_Pm-3m.cif", "MAPbBr3_RT", {5.9328, 5.9328, 5.9328, 90, 90, 90}, "221", 48, "x, y, z", 8, "Pb01",
       "N3", {0.069, 0.069, 0.069}},
      {"COD_1540955_aP16.cif", "1540955", {6.558, 12.628, 6.554, 100.43, 107.53, 100.48}, "1", 1, "x,y,z.", 16, "K4",
       "K3", {0.6634, 0.7583, 0.7714}},
      {"COD_7228524.cif", "7228524", {4.3125, 4.3125, 4.9711, 90, 90, 120}, "152", 6, "x, y, z", 1, "Se1", "Se1",
       {1.0, 0.228733, 0.666667}},
      {"ETV_triclinic.cif", "ETV", {8.7503, 9.6479, 10.2719, 105.72, 100.19, 97.02}, "2", 2, "+x,+y,+z", 21, "Si1",
       "O14", {0.9196, 0.3078, 0.9867}},
      {"ITG_monoclinic.cif", "ITG", {12.7411, 12.6989, 20.9991, 90, 96.29, 90}, "10", 4, "+x,+y,+z", 50, "T1", "O34",
       {0.0168, 0.0, 0.3055}},
      {"LaCl3.cif", "LaCl3", {7.60296570, 7.60296570, 4.37540800, 90, 90, 120}, "1", 1, "x, y, z.", 8, "La0", "Cl7",
       {0.086904, 0.392000, 0.75}},
      {"PDB_4INS_head.cif", "4INS", {82.5, 82.5, 34, 90, 90, 120}, "146", 3, "x,y,z", 0, "", "", {0, 0, 0}},
      {"ReS2.cif", "ReS2", {6.41910000, 6.52305930, 7.04466251, 91.77954616, 103.97424201, 118.83663410}, "1", 1,
       "x, y, z.", 12, "Re0", "S11", {0.268727, 0.652190, 0.733204}},
      {"extra_blank_field.cif", "global", {7.069, 8.722, 6.566, 90, 113.86, 90}, "14", 4, "x,y,z", 8, "Ca", "O5",
       {0.3813, 0.4601, 0.6468}},
      {"needs_to_be_wrapped.cif", "Tetrapropylammonium_ZSM-5", {20.022, 19.899, 13.383, 90, 90, 90}, "62", 8,
       "x      , y      , z", 59, "SI1", "C28", {0.516, 0.335, 0.02}},
      {"no42.cif", "ATO", {20.914, 20.914, 5.061, 90, 90, 120}, "166", 36, "+x,+y,+z", 5, "O1", "T1",
       {0.616, 0.0861, 0.0763}},
      {"zeolite_clo.cif", "CLO", {25.84, 25.84, 25.84, 90, 90, 90}, "221", 48, "+x,+y,+z", 19, "O1", "T5",
       {0.0, 0.6811, 0.7651}},
      {"zeolite_gismondine.cif", "Gismondine", {9.843, 10.023, 10.616, 90, 90, 92.417}, "14", 4, "x,y,z", 20, "CA", "H2O6",
       {0.1326, 0.762, 0.1794}},
  };
  return table;
}

// Files of the data folder that must fail, with their message.
const std::map<std::string, std::string>& Failures() {
  static const std::map<std::string, std::string> failures = {
      // Its quoted values all read; its misspelt loop_ leaves a coordinate
      // item whose value is the next tag.
      {"INTENTIONALLY_BAD_CIF.cif",
       "The value _atom_site_occupancy in line 64 of the CIF file \"INTENTIONALLY_BAD_CIF.cif\" is not a number; "
       "a number for _atom_site_fract_z (an atom's fractional z) was expected there."},
  };
  return failures;
}

} // namespace

TEST(CIFToModelImportThread, EveryDataFileImportsWithItsCellOperationsAndAtomsOrFailsWithAMessage) {
  platform::WaitingProgressPresenter waiting;
  PresenterScope scope(&waiting);
  std::set<std::string> seen;
  for (const auto& entry : std::filesystem::directory_iterator(LUMIVANE_TEST_DATA)) {
    if (entry.path().extension() != ".cif") continue;
    const std::string name = entry.path().filename().string();
    seen.insert(name);
    SCOPED_TRACE(name);
    Model m;
    const auto failure = Failures().find(name);
    if (failure != Failures().end()) {
      try {
        CIFToModelImportThread::ImportByThread(nullptr, entry.path(), m);
        ADD_FAILURE() << "no exception";
      } catch (const CIFImporterException& e) {
        EXPECT_EQ(e.Message, failure->second);
      }
      EXPECT_FALSE(m.WorkSheet1);
      EXPECT_EQ(m.FileRef, entry.path());
      continue;
    }
    const auto row = std::find_if(Table().begin(), Table().end(), [&](const Expected& e) { return e.file == name; });
    ASSERT_NE(row, Table().end()) << "a data file without expectations";
    bool canceled = true;
    ASSERT_NO_THROW(canceled = CIFToModelImportThread::ImportByThread(nullptr, entry.path(), m));
    EXPECT_FALSE(canceled);
    EXPECT_EQ(m.FileRef, entry.path());
    EXPECT_EQ(m.Myname, row->name);
    ASSERT_TRUE(m.WorkSheet1);
    EXPECT_EQ(m.WorkSheet1->Title, row->name);
    EXPECT_EQ(m.WorkSheet1->Cell, row->cell);
    EXPECT_EQ(m.WorkSheet1->m_sSymNo, row->symNo);
    const std::string& sym = m.WorkSheet1->Symmetry;
    EXPECT_EQ(OperationCount(sym), row->operations);
    EXPECT_EQ(sym.substr(0, sym.find(';')), row->firstOperation);
    ASSERT_EQ(m.Atoms.size(), row->atoms);
    if (!m.Atoms.empty()) {
      EXPECT_EQ(m.Atoms.front().Name, row->firstAtom);
      EXPECT_EQ(m.Atoms.back().Name, row->lastAtom);
      EXPECT_NEAR(m.Atoms.back().X, row->last[0], 5e-7);
      EXPECT_NEAR(m.Atoms.back().Y, row->last[1], 5e-7);
      EXPECT_NEAR(m.Atoms.back().Z, row->last[2], 5e-7);
    }
  }
  EXPECT_EQ(seen.size(), Table().size() + Failures().size());
}

TEST(CIFToModelImportThread, SheetIsTitledAndClosesAfterTheImport) {
  ModalPresenter presenter;
  PresenterScope scope(&presenter);
  TempFolder dir;
  // Enough atoms for the array to grow into blocks of several megabytes.
  const auto file = dir.Write("t.cif", Generated(60000));
  Model m;
  bool canceled = true;
  ASSERT_NO_THROW(canceled = CIFToModelImportThread::ImportByThread(nullptr, file, m));
  EXPECT_FALSE(canceled);
  if (presenter.shown) {  // unless the worker was done before the sheet
    EXPECT_EQ(presenter.title, "CIF Importer");
    EXPECT_TRUE(presenter.closed);
  }
  ASSERT_EQ(m.Atoms.size(), 60000u);
  ExpectGeneratedAtoms(m.Atoms);
}

TEST(CIFToModelImportThread, CancelDeliversWhatWasReadAndReportsCancelled) {
  // The worker waits inside its clock reading at atom 100 until the owner
  // has pressed Cancel, so the stop lands at a known place.
  std::atomic<long> reads{0};
  std::atomic<bool> parked{false}, pressed{false};
  // Clock readings: one at Start, three with atom 1 (the test, Idle's
  // elapsed time, the next due time), then one per atom.
  constexpr long kParkAt = 1 + 3 + (100 - 1);
  platform::SetClockSource([&] {
    if (++reads == kParkAt) {
      parked = true;
      const auto deadline = Clock::now() + std::chrono::seconds(20);
      while (!pressed && Clock::now() < deadline) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return 7.0e6;
  });
  ModalPresenter presenter;
  PresenterScope scope(&presenter);
  presenter.whileShown = [&](::ProgressWindow::ProgressWindow& sheet) {
    const auto deadline = Clock::now() + std::chrono::seconds(20);
    while (!parked && Clock::now() < deadline) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    sheet.Cancel();
    pressed = true;
  };
  TempFolder dir;
  const auto file = dir.Write("t.cif", Generated(1000));
  Model m;
  bool canceled = false;
  EXPECT_NO_THROW(canceled = CIFToModelImportThread::ImportByThread(nullptr, file, m));
  platform::SetClockSource({});

  EXPECT_TRUE(canceled);
  EXPECT_TRUE(presenter.shown);
  EXPECT_TRUE(presenter.closed);
  ASSERT_EQ(m.Atoms.size(), 100u);
  ExpectGeneratedAtoms(m.Atoms);
  ASSERT_TRUE(m.WorkSheet1);
  EXPECT_EQ(m.WorkSheet1->Cell, (Cell{10, 11, 12, 90, 95, 90}));
  EXPECT_EQ(m.Myname, "generated");
}

TEST(CIFToModelImportThread, ReaderErrorClosesTheSheetAndReachesTheOwner) {
  TempFolder dir;
  // Three whole rows, then a row cut short.
  const auto file = dir.Write("cut.cif", Generated(3) + "A4 Si 0.1 0.2\n");
  ModalPresenter presenter;
  PresenterScope scope(&presenter);
  Model m;
  auto before = std::make_shared<WorkSheet1>();
  m.WorkSheet1 = before;
  try {
    CIFToModelImportThread::ImportByThread(nullptr, file, m);
    FAIL() << "no exception";
  } catch (const CIFImporterException& e) {
    EXPECT_EQ(e.Message, "The atom-site loop that begins in line 11 of the CIF file \"cut.cif\" ends with an "
                         "incomplete row.");
  }
  if (presenter.shown) {
    EXPECT_TRUE(presenter.closed);
  }
  // What was done before the error stays; the worksheet is not replaced.
  EXPECT_EQ(m.FileRef, file);
  EXPECT_EQ(m.Myname, "generated");
  EXPECT_EQ(m.WorkSheet1, before);
  ASSERT_EQ(m.Atoms.size(), 3u);
  ExpectGeneratedAtoms(m.Atoms);
}

TEST(CIFToModelImportThread, MissingFileFailsWithTheReadersMessage) {
  ModalPresenter presenter;
  PresenterScope scope(&presenter);
  TempFolder dir;
  Model m;
  try {
    CIFToModelImportThread::ImportByThread(nullptr, dir.Path() / "gone.cif", m);
    FAIL() << "no exception";
  } catch (const CIFImporterException& e) {
    EXPECT_EQ(e.Message, "File not found.");
  }
  EXPECT_TRUE(m.Atoms.empty());
  EXPECT_FALSE(m.WorkSheet1);
}
