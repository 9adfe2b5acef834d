// The worksheet import into a model: the model's worksheet and atoms, the
// progress sheet, cancel, failures and worker exceptions.
#include "WSTestSupport.h"

#include "FakeMessages.h"
#include "crystal/Model.h"
#include "import/WSToModelImporter.h"
#include "platform/ProgressWindow.h"
#include "platform/RuntimeException.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

using wstest::NumberedRows;
using wstest::Row;
using wstest::TempFolder;
using wstest::WriteRDB;
using wstest::WriteWS;
using V = std::vector<std::string>;

namespace {

// Two files in one temporary folder: the worksheet t.WS1 always, and beside it t.RDB with rows A1
// onward only when rows is zero or more. A negative count leaves no database, which tests use both
// for the missing-database case and to write a database of their own afterwards.
struct Files {
  TempFolder dir;
  std::filesystem::path ws;
  explicit Files(std::int64_t rows, const std::function<void(WorkSheet1&)>& setup = {})
      : ws(WriteWS(dir / "t.WS1", setup)) {
    if (rows >= 0) WriteRDB(dir / "t.RDB", NumberedRows(rows));
  }
};

// The progress subclass with a sheet, recording the sheet's percentage at
// every UpdateProgress, and pressing Cancel when a given atom arrives.
class Observed : public WSToModelImporterSub {
public:
  // Points the importer's ProgressWindow at a sheet the test owns, so the sheet must outlive this
  // importer.
  explicit Observed(::ProgressWindow::ProgressWindow& sheet, bool standAlone = false)
      : WSToModelImporterSub(standAlone) {
    ProgressWindow = &sheet;
  }
  std::vector<int> Percentages;
  std::size_t CancelAtAtom = 0;  // 0: never

protected:
  // The base runs first, so the recorded value is the percentage the base has just put on the
  // sheet.
  void UpdateProgress(std::int64_t k) override {
    WSToModelImporterSub::UpdateProgress(k);
    Percentages.push_back(ProgressWindow->Progress());
  }
  void NewAtom(Atom& a, double p) override {
    WSToModelImporterSub::NewAtom(a, p);
    // m_pDst->Atoms counts the atoms delivered so far because every caller starts from an empty
    // model. With CancelAtAtom 450 of 1000 rows, Cancel lands inside the fifth tenth.
    if (CancelAtAtom && m_pDst->Atoms.size() == CancelAtAtom) ProgressWindow->Cancel();
  }
};

}  // namespace

TEST(WSToModelImporter, ModelGetsACloneOfTheWorksheetAndTheAtomsInOrder) {
  FakeMessages messages;
  Files f(250, [](WorkSheet1& ws) {
    ws.Title = "Silicon";
    ws.Cell = {5.43, 5.43, 5.43, 90, 90, 90};
  });
  Model m;
  // The blank atom stays at index 0, so the imported atoms are expected at indexes 1 to 250 and
  // the size at 251.
  m.Atoms.push_back(Atom());  // a model is appended to, not emptied
  WSToModelImporter imp(false);
  imp.ImportToModel(f.ws, m);

  EXPECT_EQ(m.FileRef, f.ws);
  ASSERT_TRUE(m.WorkSheet1);
  ASSERT_TRUE(imp.m_clWS);
  // The model holds its own worksheet object, not the reader's m_clWS, yet it carries the same
  // title and cell.
  EXPECT_NE(m.WorkSheet1.get(), imp.m_clWS.get());
  EXPECT_EQ(m.WorkSheet1->Title, "Silicon");
  EXPECT_EQ(m.WorkSheet1->Cell, imp.m_clWS->Cell);
  EXPECT_EQ(m.WorkSheet1->Cell, (std::array<double, 6>{5.43, 5.43, 5.43, 90, 90, 90}));

  ASSERT_EQ(m.Atoms.size(), 251u);
  for (std::size_t i = 1; i <= 250; ++i) {
    EXPECT_EQ(m.Atoms[i].Name, "A" + std::to_string(i));
    EXPECT_EQ(m.Atoms[i].X, static_cast<double>(i));
    EXPECT_EQ(m.Atoms[i].Type, 14);
  }
  // The reader's active atom was started afresh after the last row.
  EXPECT_EQ(imp.m_clActiveAtom.Name, "");
  EXPECT_EQ(imp.m_clActiveAtom.X, 0.0);
  EXPECT_FALSE(imp.IsFailed());
}

TEST(WSToModelImporter, SheetShowsATenthAtATimeFromOneHundredRows) {
  struct Case {
    std::int64_t rows;
    std::vector<int> percentages;
  };
  // The expected lists fit one update per tenth of the row count, rounded down, each showing rows
  // read times 100 over the total, rounded down. For 109 rows the step is 10, giving 10*100/109 =
  // 9 up to 100*100/109 = 91. With 40 rows no update comes at all.
  const std::vector<Case> cases{
      {250, {10, 20, 30, 40, 50, 60, 70, 80, 90, 100}},
      {109, {9, 18, 27, 36, 45, 55, 64, 73, 82, 91}},
      {40, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rows);
    FakeMessages messages;
    Files f(c.rows);
    ::ProgressWindow::ProgressWindow sheet;
    // A stale text and 55 percent show that the import resets the sheet: the text ends empty, and
    // with 40 rows the progress ends at 0.
    sheet.SetText("stale");
    sheet.SetProgress(55);
    Observed imp(sheet);
    Model m;
    imp.ImportToModel(f.ws, m);
    EXPECT_EQ(imp.Percentages, c.percentages);
    EXPECT_EQ(imp.m_nNoAtom, c.rows);
    EXPECT_EQ(sheet.Text(), "");
    EXPECT_EQ(sheet.Progress(), c.percentages.empty() ? 0 : c.percentages.back());
    EXPECT_TRUE(sheet.IsFinished());
    EXPECT_EQ(m.Atoms.size(), static_cast<std::size_t>(c.rows));
  }
}

TEST(WSToModelImporter, CancelDuringTheFifthTenthKeepsFiveHundredAtoms) {
  FakeMessages messages;
  Files f(1000);
  ::ProgressWindow::ProgressWindow sheet;
  Observed imp(sheet);
  imp.CancelAtAtom = 450;
  Model m;
  imp.ImportToModel(f.ws, m);
  // Cancel pressed at atom 450 is seen only at the next tenth, so atoms up to 500 are kept and the
  // fifth update, 50, still shows.
  EXPECT_EQ(m.Atoms.size(), 500u);
  EXPECT_EQ(imp.Percentages, (std::vector<int>{10, 20, 30, 40, 50}));
  EXPECT_TRUE(sheet.IsFinished());
  EXPECT_TRUE(sheet.Canceled());
}

TEST(WSToModelImporter, CancelWithFewerThanOneHundredRowsReadsThemAll) {
  FakeMessages messages;
  Files f(40);
  ::ProgressWindow::ProgressWindow sheet;
  Observed imp(sheet);
  imp.CancelAtAtom = 5;
  Model m;
  imp.ImportToModel(f.ws, m);
  // Below 100 rows there are no tenths, so Cancel is not seen until every row is read, yet the
  // sheet stays cancelled.
  EXPECT_EQ(m.Atoms.size(), 40u);
  EXPECT_TRUE(sheet.IsFinished());
  EXPECT_TRUE(sheet.Canceled());  // the starter still fails the load
}

TEST(WSToModelImporter, SubWithoutSheetNeverCancelsAndReportsNothing) {
  FakeMessages messages;
  Files f(150);
  WSToModelImporterSub imp(false);
  // With no sheet set, IsCanceled is false and the import runs to its end.
  EXPECT_FALSE(imp.IsCanceled());
  Model m;
  imp.ImportToModel(f.ws, m);
  EXPECT_EQ(m.Atoms.size(), 150u);
}

// ---- The thread body ------------------------------------------------------------

TEST(WSToModelImporterThread, BodyFinishesTheSheetAndSetsFinished) {
  FakeMessages messages;
  Files f(20000);
  ::ProgressWindow::ProgressWindow sheet;
  // Cancel is pressed before Event_Run, so the sorting query itself stops. The body still finishes
  // without failing, with no atoms and progress 0.
  sheet.Cancel();  // pressed before the rows were sorted
  Model m;
  WSToModelImporterThread t(false);
  t.FileWS = f.ws;
  t.PourModel = &m;
  t.ProgressWindow = &sheet;
  EXPECT_FALSE(t.IsFinished());
  t.Event_Run();
  EXPECT_TRUE(t.IsFinished());
  EXPECT_FALSE(t.IsFailed());
  EXPECT_TRUE(sheet.IsFinished());
  // Cancel reached the query that sorts the rows: none was read.
  EXPECT_TRUE(m.Atoms.empty());
  EXPECT_EQ(sheet.Progress(), 0);
}

TEST(WSToModelImporterThread, CancelStopsAQueryThatNeverEnds) {
  FakeMessages messages;
  // -1 writes no database, so the endless view can be written in its place.
  Files f(-1);
  wstest::WriteEndlessRDB(f.dir / "t.RDB");
  ::ProgressWindow::ProgressWindow sheet;
  Model m;
  WSToModelImporterThread t(false);
  t.FileWS = f.ws;
  t.PourModel = &m;
  t.ProgressWindow = &sheet;
  std::thread worker([&t] { t.Event_Run(); });
  // The 50 ms pause lets the worker enter the endless query before Cancel is pressed. The join
  // returns only if the cancel check made while the query runs stops it.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(sheet.IsFinished());  // still counting
  sheet.Cancel();
  worker.join();
  EXPECT_TRUE(t.IsFinished());
  EXPECT_FALSE(t.IsFailed());
  EXPECT_TRUE(sheet.IsFinished());
  EXPECT_TRUE(m.Atoms.empty());
  EXPECT_TRUE(messages.shown.empty());
}

TEST(WSToModelImporterThread, ExceptionInTheBodyFinishesTheSheetAndPassesOn) {
  FakeMessages messages;
  TempFolder dir;
  const auto ws = WriteWS(dir / "t.WS1");
  {
    wstest::Writer w(dir / "t.RDB");
    // This table lacks Thermal and AtmType, so reading the rows throws DatabaseException after the
    // worksheet has reached the model. IsFinished stays false while the sheet is still finished.
    w.Exec("CREATE TABLE DA (exindex INTEGER, Name TEXT, X REAL, Y REAL, Z REAL, Occupancy REAL)");
    w.Exec("INSERT INTO DA VALUES (1, 'Si', 0, 0, 0, 1)");
  }
  ::ProgressWindow::ProgressWindow sheet;
  Model m;
  WSToModelImporterThread t(false);
  t.FileWS = ws;
  t.PourModel = &m;
  t.ProgressWindow = &sheet;
  EXPECT_THROW(t.Event_Run(), DatabaseException);
  EXPECT_FALSE(t.IsFinished());
  EXPECT_TRUE(sheet.IsFinished());
  EXPECT_TRUE(m.WorkSheet1);  // delivered before the rows
  EXPECT_TRUE(m.Atoms.empty());

  // Without a model the body fails at once, and still closes the sheet.
  ::ProgressWindow::ProgressWindow sheet2;
  // No PourModel is set, so the body throws NilObjectException at once but still finishes its
  // sheet.
  WSToModelImporterThread t2(false);
  t2.FileWS = ws;
  t2.ProgressWindow = &sheet2;
  EXPECT_THROW(t2.Event_Run(), NilObjectException);
  EXPECT_TRUE(sheet2.IsFinished());
}

// ---- The owner's side ---------------------------------------------------------------

TEST(WSToModelImporterThread, ImportByThreadFillsTheModel) {
  FakeMessages messages;
  Files f(2345);
  Model m;
  // ImportByThread returns true for a failed load. Here it returns false, with all 2345 rows read
  // and no message shown.
  EXPECT_FALSE(WSToModelImporterThread::ImportByThread(nullptr, f.ws, m, false));
  ASSERT_EQ(m.Atoms.size(), 2345u);
  EXPECT_EQ(m.Atoms.front().Name, "A1");
  EXPECT_EQ(m.Atoms.back().Name, "A2345");
  EXPECT_EQ(m.FileRef, f.ws);
  EXPECT_TRUE(m.WorkSheet1);
  EXPECT_TRUE(messages.shown.empty());
}

TEST(WSToModelImporterThread, ImportByThreadFailsTheLoadAfterAFailureMessage) {
  struct Case {
    const char* what;
    std::int64_t rows;  // -1: no database
    const char* message;
  };
  for (const Case c : {Case{"no database", -1, "The database file could not be opened."},
                       Case{"no rows", 0, "There are no atoms to display"},
                       Case{"a value too large", -2,
                            "The number 1.0e+39 in column X of row 1 of the database file is too large."}}) {
    SCOPED_TRACE(c.what);
    FakeMessages messages;
    Files f(c.rows);
    // Files left no database for -2, so this writes one row whose X of 1e39 is the too-large value
    // named in the message.
    if (c.rows == -2) WriteRDB(f.dir / "t.RDB", {Row{1, "Si", 1e39}});
    Model m;
    // In every case the worksheet still reaches the model but no atom does, and exactly one
    // message is shown.
    EXPECT_TRUE(WSToModelImporterThread::ImportByThread(nullptr, f.ws, m, false));
    EXPECT_EQ(messages.shown, V{c.message});
    EXPECT_TRUE(m.WorkSheet1);
    EXPECT_TRUE(m.Atoms.empty());
  }
}

TEST(WSToModelImporterThread, WorkerExceptionReachesTheOwner) {
  FakeMessages messages;
  TempFolder dir;
  const auto ws = WriteWS(dir / "t.WS1");
  {
    wstest::Writer w(dir / "t.RDB");
    // With only exindex and Name, the exception thrown in the worker reaches the caller of
    // ImportByThread, and its message names the missing column "X".
    w.Exec("CREATE TABLE DA (exindex INTEGER, Name TEXT)");
    w.Exec("INSERT INTO DA VALUES (1, 'Si')");
  }
  Model m;
  try {
    WSToModelImporterThread::ImportByThread(nullptr, ws, m, false);
    ADD_FAILURE() << "no exception";
  } catch (const DatabaseException& e) {
    EXPECT_NE(e.Message.find("\"X\""), std::string::npos) << e.Message;
  }
  EXPECT_TRUE(m.Atoms.empty());
}

TEST(WSToModelImporterThread, CancelFromTheSheetFailsTheLoad) {
  // A presenter that presses Cancel as soon as the sheet would be shown and
  // then waits for the worker, as the modal sheet does.
  struct Canceller : platform::ProgressPresenter {
    // Stands in for the modal sheet: it presses Cancel, then yields until the worker finishes the
    // sheet, so ImportByThread returns only after the worker has ended.
    void ShowModalWithin(::ProgressWindow::ProgressWindow& sheet, platform::Window*) override {
      sheet.Cancel();
      while (!sheet.IsFinished()) std::this_thread::yield();
    }
  } canceller;
  // The presenter is global, so the previous one is put back right after the import.
  platform::ProgressPresenter* previous = platform::SetProgressPresenter(&canceller);
  FakeMessages messages;
  Files f(200000);
  Model m;
  const bool fail = WSToModelImporterThread::ImportByThread(nullptr, f.ws, m, false);
  platform::SetProgressPresenter(previous);
  // Either the sheet was shown and Cancel stopped the rows at a tenth, or
  // the worker was done before the sheet came up and nothing was cancelled.
  if (fail) {
    // With 200000 rows a tenth is 20000 rows, so a cancelled load keeps a whole multiple of 20000
    // atoms.
    EXPECT_EQ(m.Atoms.size() % 20000, 0u);
    EXPECT_LE(m.Atoms.size(), 200000u);
  } else {
    EXPECT_EQ(m.Atoms.size(), 200000u);
  }
}
