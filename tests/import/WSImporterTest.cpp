// The worksheet reader: blocks of rows with progress and cancel, exindex
// order, column mapping, unit conversion, and every failure path.
#include "WSTestSupport.h"

#include "AddressLimit.h"
#include "FakeMessages.h"
#include "platform/RuntimeException.h"
#include "util/MemoryBudget.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

using wstest::NumberedRows;
using wstest::Recorder;
using wstest::Row;
using wstest::TempFolder;
using wstest::Units;
using wstest::WriteRDB;
using wstest::WriteWS;
using V = std::vector<std::string>;
using Unit = WorkSheet1::eImportConvToFracUnit;

namespace {

// A worksheet "t.WS1" and, unless rows is negative, its database "t.RDB".
struct Files {
  // Members are built in declaration order, so dir is created before ws's initializer writes into
  // it, and it is destroyed after ws.
  TempFolder dir;
  std::filesystem::path ws;
  // Writes the database beside the worksheet with the same stem. The default constructor below
  // writes only the worksheet, so the case itself makes or leaves out t.RDB.
  explicit Files(const std::vector<Row>& rows) : ws(WriteWS(dir / "t.WS1")) {
    WriteRDB(dir / "t.RDB", rows);
  }
  Files() : ws(WriteWS(dir / "t.WS1")) {}
};

// Expected progress lines for count blocks of b rows each: b = 123 gives 123, 246, … 1230.
V Progress(std::int64_t b, int count) {
  V out;
  for (int i = 1; i <= count; ++i) out.push_back("UpdateProgress " + std::to_string(b * i));
  return out;
}

}  // namespace

// ---- Blocks, progress and cancel ------------------------------------------

TEST(WSImporter, RowsComeInTenBlocksWithProgressFromOneHundredRows) {
  // The block is the row count divided by ten, truncated: 109 gives 10 and 1234 gives 123. Below
  // 100 rows there is no progress at all.
  struct Case {
    std::int64_t rows;
    std::int64_t block;   // rows per UpdateProgress; 0: none
  };
  for (const Case c : {Case{1, 0}, Case{99, 0}, Case{100, 10}, Case{109, 10}, Case{1234, 123}}) {
    SCOPED_TRACE(c.rows);
    FakeMessages messages;
    Files f(NumberedRows(c.rows));
    Recorder r;
    r.Import(f.ws);

    // Frame holds the events without the per-atom ones. Compared with Events below, which do hold
    // "NewAtom …" entries.
    V frame{"NewWorkSheet", "Start " + std::to_string(c.rows)};
    if (c.block > 0) {
      const V p = Progress(c.block, 10);
      frame.insert(frame.end(), p.begin(), p.end());
    }
    frame.push_back("Finish");
    EXPECT_EQ(r.Frame(), frame);
    EXPECT_EQ(r.Atoms.size(), static_cast<std::size_t>(c.rows));
    EXPECT_EQ(r.Checks, c.block > 0 ? 10 : 0);  // no cancel check below 100 rows
    // The last atom carries the highest number, so every row arrived and in order.
    EXPECT_EQ(r.Atoms.back().Name, "A" + std::to_string(c.rows));
    EXPECT_FALSE(r.IsFailed());
    EXPECT_TRUE(messages.shown.empty());
  }
}

TEST(WSImporter, RemainingRowsFollowTheTenthBlockWithoutProgress) {
  FakeMessages messages;
  Files f(NumberedRows(109));
  Recorder r;
  r.Import(f.ws);
  // After "UpdateProgress 100" come the last nine rows, then Finish.
  const auto it = std::find(r.Events.begin(), r.Events.end(), "UpdateProgress 100");
  // With 109 rows the ten blocks of 10 end at row 100. Rows 101 to 109 follow with no progress
  // line of their own.
  ASSERT_NE(it, r.Events.end());
  V tail(it + 1, r.Events.end());
  V expected;
  for (int i = 101; i <= 109; ++i) expected.push_back("NewAtom A" + std::to_string(i));
  expected.push_back("Finish");
  EXPECT_EQ(tail, expected);
}

TEST(WSImporter, CancelStopsAfterTheCurrentTenth) {
  FakeMessages messages;
  Files f(NumberedRows(1000));
  Recorder r;
  // Cancel is asked once per block, so reading stops after 3 × 100 of the 1000 rows. Finish still
  // comes once, and a cancel does not count as failure.
  r.CancelAfter = 2;  // checks 1 and 2 say no, the third (after block 3) says yes
  r.Import(f.ws);
  EXPECT_EQ(r.Frame(), (V{"NewWorkSheet", "Start 1000", "UpdateProgress 100", "UpdateProgress 200",
                          "UpdateProgress 300", "Finish"}));
  EXPECT_EQ(r.Atoms.size(), 300u);
  EXPECT_EQ(r.Finishes, 1);
  EXPECT_FALSE(r.IsFailed());
}

TEST(WSImporter, BelowOneHundredRowsTheCancelFlagIsNotAsked) {
  FakeMessages messages;
  Files f(NumberedRows(40));
  Recorder r;
  // An answer of zero would cancel at the first check, yet all 40 rows arrive: no check is made
  // below 100 rows.
  r.CancelAfter = 0;
  r.Import(f.ws);
  EXPECT_EQ(r.Atoms.size(), 40u);
  EXPECT_EQ(r.Checks, 0);
  EXPECT_EQ(r.Finishes, 1);
}

TEST(WSImporter, OwnCancelFlagIsTheDefaultAnswer) {
  FakeMessages messages;
  Files f(NumberedRows(200));
  // Uses the bare WSImporter with no recorder, so the cancel answer comes from its own
  // m_bIsCanceled.
  struct Plain : WSImporter {
    Plain() : WSImporter(false) {}
    int atoms = 0;
    void NewAtom(Atom&, double) override { ++atoms; }
  } p;
  // Set before the import, so the first check after the first block stops it: 200 rows in blocks
  // of 20 leave 20 atoms.
  p.m_bIsCanceled = true;
  p.Import(f.ws);
  EXPECT_EQ(p.atoms, 20);
}

TEST(WSImporter, CancelWhileAQueryRunsInterruptsIt) {
  struct Case {
    const char* what;
    std::function<void(const std::filesystem::path&)> make;
    V frame;
  };
  // The endless view is stopped while rows are counted, so no Start appears. The 20000-row table
  // is counted, so Start appears, and then its ordered query is stopped.
  const std::vector<Case> cases{
      {"a view whose count never ends", wstest::WriteEndlessRDB, V{"NewWorkSheet", "Finish"}},
      // The count of a table is quick; the sorting of its rows is the query.
      {"the sorting of many rows", [](const auto& p) { WriteRDB(p, NumberedRows(20000)); },
       V{"NewWorkSheet", "Start 20000", "Finish"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakeMessages messages;
    Files f;
    c.make(f.dir / "t.RDB");
    Recorder r;
    // Checks made during a running query answer no twice, then yes on the third. QueryChecks = 3
    // shows no check follows the interrupt.
    r.QueryCancelAfter = 2;
    r.Import(f.ws);
    EXPECT_EQ(r.Frame(), c.frame);
    EXPECT_TRUE(r.Atoms.empty());
    EXPECT_EQ(r.QueryChecks, 3);
    EXPECT_EQ(r.Finishes, 1);
    EXPECT_FALSE(r.IsFailed());
    EXPECT_TRUE(messages.shown.empty());
  }
}

// ---- Order and columns ------------------------------------------------------

TEST(WSImporter, RowsAreReadInExindexOrderWhateverTheirStoredOrder) {
  FakeMessages messages;
  TempFolder dir;
  const auto ws = WriteWS(dir / "Si.WS1");
  // Stored out of order, with a negative, gaps and a large value. Ascending exindex (-5, 12, 30,
  // 31, 1000) gives A to E.
  WriteRDB(dir / "Si.RDB", {Row{30, "C"}, Row{-5, "A"}, Row{12, "B"}, Row{1000, "E"}, Row{31, "D"}});
  Recorder r;
  r.Import(ws);
  V names;
  for (const auto& a : r.Atoms) names.push_back(a.Name);
  EXPECT_EQ(names, (V{"A", "B", "C", "D", "E"}));
}

TEST(WSImporter, ColumnsAreFoundByNameAndOthersIgnored) {
  FakeMessages messages;
  TempFolder dir;
  const auto ws = WriteWS(dir / "t.WS1");
  // Columns in another order, names in other letter case, extra columns.
  WriteRDB(dir / "t.RDB",
           {Row{2, "O1", 0.125, 0.25, 0.375, 0.5, 1.25, 8}, Row{1, "Fe1", 0.5, -0.75, 1e-3, 1, 0.5, 26}},
           "atmtype INTEGER, Extra TEXT DEFAULT 'x', z REAL, Thermal REAL, y REAL, NAME TEXT, "
           "Occupancy REAL, exindex INTEGER, x REAL, Other REAL DEFAULT 9");
  Recorder r;
  r.Import(ws);
  ASSERT_EQ(r.Atoms.size(), 2u);
  // Fe1 has exindex 1, so it comes first although it was inserted second.
  const Atom& a = r.Atoms[0];
  EXPECT_EQ(a.Name, "Fe1");
  EXPECT_EQ(a.X, 0.5);
  EXPECT_EQ(a.Y, -0.75);
  EXPECT_EQ(a.Z, 1e-3);
  EXPECT_EQ(a.Occupancy, 1.0);
  EXPECT_EQ(a.Thermal, 0.5);
  EXPECT_EQ(a.Type, 26);
  const Atom& b = r.Atoms[1];
  EXPECT_EQ(b.Name, "O1");
  EXPECT_EQ(b.X, 0.125);
  EXPECT_EQ(b.Y, 0.25);
  EXPECT_EQ(b.Z, 0.375);
  EXPECT_EQ(b.Occupancy, 0.5);
  EXPECT_EQ(b.Thermal, 1.25);
  EXPECT_EQ(b.Type, 8);
}

TEST(WSImporter, LongNamesAndUnusualStoredValuesAreReadAsTheyAre) {
  FakeMessages messages;
  TempFolder dir;
  const auto ws = WriteWS(dir / "t.WS1");
  // Much longer than the numbered names, so the reused name buffer must grow for it and then hold
  // the shorter "Si1" correctly.
  const std::string longName(200, 'N');
  WriteRDB(dir / "t.RDB", {Row{1, longName, 1, 2, 3, 1, 0, std::numeric_limits<std::int64_t>::max()},
                           Row{2, "", 0, 0, 0, 0, 0, -1}, Row{3, "Si1", 0, 0, 0, 0, 0, 14}});
  Recorder r;
  r.Import(ws);
  ASSERT_EQ(r.Atoms.size(), 3u);
  EXPECT_EQ(r.Atoms[0].Name, longName);
  EXPECT_EQ(r.Atoms[0].Type, std::numeric_limits<int>::max());  // saturated, not wrapped
  EXPECT_EQ(r.Atoms[1].Name, "");
  EXPECT_EQ(r.Atoms[1].Type, -1);
  EXPECT_EQ(r.Atoms[2].Name, "Si1");  // the reused buffer holds no rest of the long name
}

TEST(WSImporter, DatabaseIsBesideTheWorksheetWithItsNameUpToTheLastPeriod) {
  using P = std::filesystem::path;
  // Only the text after the last period is replaced, and in any letter case ("ws1"). A name
  // without a period gets ".RDB" appended.
  EXPECT_EQ(WSImporter::DatabaseFileOf(P("/x/y/Si.WS1")), P("/x/y/Si.RDB"));
  EXPECT_EQ(WSImporter::DatabaseFileOf(P("/x/a.b.WS1")), P("/x/a.b.RDB"));
  EXPECT_EQ(WSImporter::DatabaseFileOf(P("/x/plain")), P("/x/plain.RDB"));
  EXPECT_EQ(WSImporter::DatabaseFileOf(P("rel/Si.ws1")), P("rel/Si.RDB"));

  FakeMessages messages;
  TempFolder dir;
  const auto ws = WriteWS(dir / "a.b.WS1");
  // The import finds a.b.RDB through the same rule.
  WriteRDB(dir / "a.b.RDB", NumberedRows(3));
  Recorder r;
  r.Import(ws);
  EXPECT_EQ(r.Atoms.size(), 3u);
}

// ---- Units --------------------------------------------------------------------

TEST(WSImporter, CoordinatesArriveInTheUnitsOfTheScene) {
  // The names of the Units fields are not used here. The cases show that its first flag selects
  // crystal handling, its second whether crystal coordinates are converted, and the number after
  // the unit whether the cell is in Angstrom (0) or nm (1).
  struct Case {
    const char* what;
    Units u;
    bool standAlone;
    Row stored;
    double x, y, z;  // expected
  };
  const std::array<double, 6> cell5{5, 4, 2, 90, 90, 90};
  const std::array<double, 6> cellHalf{0.5, 0.25, 2, 90, 90, 90};
  // Traced cases: 0.25 nm = 2.5 Å, divided by a = 5, gives 0.5. Expected values are written as a
  // product with the reciprocal so that the exact comparison matches the same rounding. A length
  // unit of 2 gives the Angstrom-over-Angstrom result with no factor of ten. Non-crystal nm
  // becomes ×10 (1.5 → 15) in suite mode only, even with the second flag off and an all-zero cell.
  const std::vector<Case> cases{
      {"crystal, nm coordinates, Angstrom cell", {true, true, Unit::Nanometer, 0, cell5}, false,
       Row{1, "A", 0.25, 0.2, 0.1}, 0.5, 0.5, 0.5},
      {"crystal, Angstrom coordinates, nm cell", {true, true, Unit::Angstrom, 1, cellHalf}, false,
       Row{1, "A", 2.5, 1.25, 10}, 0.5, 0.5, 0.5},
      {"crystal, Angstrom coordinates, Angstrom cell", {true, true, Unit::Angstrom, 0, cell5}, false,
       Row{1, "A", 2.5, 1, 1}, 2.5 * (1.0 / 5), 1 * (1.0 / 4), 1 * (1.0 / 2)},
      {"crystal, nm coordinates, nm cell", {true, true, Unit::Nanometer, 1, cellHalf}, false,
       Row{1, "A", 0.25, 0.125, 1}, 0.5, 0.5, 0.5},
      {"crystal, length unit beyond 0 and 1", {true, true, Unit::Nanometer, 2, cell5}, false,
       Row{1, "A", 2.5, 1, 1}, 2.5 * (1.0 / 5), 1 * (1.0 / 4), 1 * (1.0 / 2)},
      {"crystal, fractions", {true, false, Unit::Nanometer, 0, cell5}, false,
       Row{1, "A", 0.25, 0.3, 1.7}, 0.25, 0.3, 1.7},
      {"crystal, fractions, stand-alone", {true, false, Unit::Fractional, 0, cell5}, true,
       Row{1, "A", 0.25, 0.3, 1.7}, 0.25, 0.3, 1.7},
      {"non-crystal in nm, suite mode", {false, true, Unit::Nanometer, 0, cell5}, false,
       Row{1, "A", 1.5, -0.25, 3}, 15, -2.5, 30},
      {"non-crystal in nm, stand-alone", {false, true, Unit::Nanometer, 0, cell5}, true,
       Row{1, "A", 1.5, -0.25, 3}, 1.5, -0.25, 3},
      {"non-crystal in Angstrom, suite mode", {false, true, Unit::Angstrom, 1, cell5}, false,
       Row{1, "A", 1.5, -0.25, 3}, 1.5, -0.25, 3},
      {"non-crystal, degenerate cell is not used", {false, false, Unit::Nanometer, 0, {0, 0, 0, 0, 0, 0}},
       false, Row{1, "A", 1.5, -0.25, 3}, 15, -2.5, 30},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakeMessages messages;
    Row stored = c.stored;
    // Distinct values, so any scaling applied to the fields that are not coordinates would show.
    stored.Occupancy = 0.75;
    stored.Thermal = 0.6;
    stored.AtmType = 29;
    Files f({stored});
    Recorder r(c.standAlone);
    // Units are applied to the worksheet through the Adjust hook before rows are read.
    r.Adjust = [&](WorkSheet1& ws) { c.u.ApplyTo(ws); };
    r.Import(f.ws);
    ASSERT_EQ(r.Atoms.size(), 1u);
    EXPECT_EQ(r.Atoms[0].X, c.x);
    EXPECT_EQ(r.Atoms[0].Y, c.y);
    EXPECT_EQ(r.Atoms[0].Z, c.z);
    // Only the coordinates are scaled.
    EXPECT_EQ(r.Atoms[0].Occupancy, 0.75);
    EXPECT_EQ(r.Atoms[0].Thermal, 0.6);
    EXPECT_EQ(r.Atoms[0].Type, 29);
    EXPECT_TRUE(messages.shown.empty());
  }
}

// ---- Failures -------------------------------------------------------------------

namespace {

// Makes the database file (or not) for a failure case.
using MakeDB = std::function<void(const std::filesystem::path&)>;

// Writes a real database to a scratch file and returns its bytes, so a case can damage a copy.
std::string ValidDatabaseBytes(const TempFolder& dir, const std::vector<Row>& rows) {
  const auto p = dir / "scratch.db";
  WriteRDB(p, rows);
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

TEST(WSImporter, EachFailureShowsItsMessageAndFinishesWithoutAtoms) {
  struct Case {
    const char* what;
    MakeDB make;
    const char* message;
  };
  // Compared character for character with what the importer shows, so these must match its texts
  // exactly.
  const char* kOpen = "The database file could not be opened.";
  const char* kAccess = "Error when accesing the DataBase";
  const char* kEmpty = "There are no atoms to display";
  const std::vector<Case> cases{
      {"missing", [](const auto&) {}, kOpen},
      {"empty file", [](const auto& p) { std::ofstream(p, std::ios::binary); }, kOpen},
      {"not SQLite", [](const auto& p) { std::ofstream(p) << "Name X Y Z\nSi 0 0 0\n"; }, kOpen},
      {"a folder", [](const auto& p) { std::filesystem::create_directory(p); }, kOpen},
      {"header only, rest garbage",
       [](const auto& p) {
         // The 16-byte header string with its closing zero byte, padded with filler bytes to 4096.
         // The header passes, and nothing behind it is a valid database.
         std::string bytes("SQLite format 3\0", 16);
         bytes += std::string(4080, '\x5a');
         std::ofstream(p, std::ios::binary) << bytes;
       },
       kOpen},
      {"schema page destroyed",
       [](const auto& p) {
         TempFolder scratch;
         std::string bytes = ValidDatabaseBytes(scratch, NumberedRows(50));
         // Keeps the first 100 bytes (the database header) and overwrites the rest of the first
         // 4096 bytes, so the file still starts like a database but cannot be opened.
         for (std::size_t i = 100; i < 4096 && i < bytes.size(); ++i) bytes[i] = '\xA5';
         std::ofstream(p, std::ios::binary) << bytes;
       },
       kOpen},
      {"no table DA",
       [](const auto& p) {
         // This file opens but lacks table DA, so it gets the access message, not the open one.
         wstest::Writer w(p);
         w.Exec("CREATE TABLE Atoms (exindex INTEGER, Name TEXT)");
       },
       kAccess},
      {"database without tables",
       [](const auto& p) {
         wstest::Writer w(p);
         w.Exec("PRAGMA user_version = 7");  // writes the header page, no table
       },
       kAccess},
      {"table DA empty", [](const auto& p) { WriteRDB(p, {}); }, kEmpty},
  };
  // Every failure still delivers a worksheet (WS not null), shows one message, and gives only
  // NewWorkSheet then Finish, with no Start.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakeMessages messages;
    Files f;
    c.make(f.dir / "t.RDB");
    Recorder r;
    r.Import(f.ws);
    EXPECT_EQ(messages.shown, V{c.message});
    EXPECT_EQ(r.Events, (V{"NewWorkSheet", "Finish"}));
    EXPECT_TRUE(r.IsFailed());
    EXPECT_NE(r.WS, nullptr);
  }
}

TEST(WSImporter, LockedDatabaseCannotBeOpened) {
  FakeMessages messages;
  Files f(NumberedRows(5));
  // Another connection holds the exclusive lock of a writer.
  wstest::Writer holder(f.dir / "t.RDB");
  // The exclusive locking mode keeps the lock after BEGIN, so the import meets a locked file and
  // shows the open message.
  holder.Exec("PRAGMA locking_mode=EXCLUSIVE");
  holder.Exec("BEGIN EXCLUSIVE");
  Recorder r;
  r.Import(f.ws);
  EXPECT_EQ(messages.shown, V{"The database file could not be opened."});
  EXPECT_EQ(r.Events, (V{"NewWorkSheet", "Finish"}));
  EXPECT_TRUE(r.IsFailed());
  // Releases the lock before the holder is destroyed.
  holder.Exec("COMMIT");
}

TEST(WSImporter, DatabaseIsOnlyRead) {
  FakeMessages messages;
  Files f(NumberedRows(120));
  const auto p = f.dir / "t.RDB";
  // With only owner read permission the import must still succeed. Unchanged time and size show
  // that nothing was written.
  std::filesystem::permissions(p, std::filesystem::perms::owner_read, std::filesystem::perm_options::replace);
  const auto before = std::filesystem::last_write_time(p);
  const auto size = std::filesystem::file_size(p);
  Recorder r;
  r.Import(f.ws);
  EXPECT_EQ(r.Atoms.size(), 120u);
  EXPECT_EQ(std::filesystem::last_write_time(p), before);
  EXPECT_EQ(std::filesystem::file_size(p), size);
  // No journal or other file was left beside it.
  std::size_t files = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(f.dir.Path())) ++files;
  // Only the worksheet and the database: no journal or other file beside them.
  EXPECT_EQ(files, 2u);
}

// The cell is refused before the database is opened, which is why no Start appears. In the last
// case alpha + beta equals gamma (60 + 60 = 120); the accepted 60, 70, 100 has 60 + 70 above 100.
TEST(WSImporter, DegenerateCrystalCellIsRefusedBeforeTheDatabase) {
  struct Case {
    std::array<double, 6> cell;
    const char* message;
  };
  const std::vector<Case> cases{
      {{0, 1, 1, 90, 90, 90},
       "The unit cell of the WorkSheet file is not valid: every cell length must be greater than 0 "
       "(a = 0, b = 1, c = 1)."},
      {{5, -2.5, 1, 90, 90, 90},
       "The unit cell of the WorkSheet file is not valid: every cell length must be greater than 0 "
       "(a = 5, b = -2.5, c = 1)."},
      {{5, 4, 3, 0, 90, 90},
       "The unit cell of the WorkSheet file is not valid: every cell angle must lie between 0 and 180 "
       "degrees (alpha = 0, beta = 90, gamma = 90)."},
      {{5, 4, 3, 90, 90, 180},
       "The unit cell of the WorkSheet file is not valid: every cell angle must lie between 0 and 180 "
       "degrees (alpha = 90, beta = 90, gamma = 180)."},
      {{5, 4, 3, 60, 60, 120},
       "The unit cell of the WorkSheet file is not valid: its three angles do not form a cell "
       "(alpha = 60, beta = 60, gamma = 120)."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    FakeMessages messages;
    Files f(NumberedRows(3));
    Recorder r;
    // Sets the cell together with the physical-scale flag.
    r.Adjust = [&](WorkSheet1& ws) { ws.Cell = c.cell; ws.IsPhysicalScale = true; };
    r.Import(f.ws);
    EXPECT_EQ(messages.shown, V{c.message});
    EXPECT_EQ(r.Events, (V{"NewWorkSheet", "Finish"}));
    EXPECT_TRUE(r.IsFailed());
    // The static check returns the same text the import shows.
    EXPECT_EQ(WSImporter::InvalidCellMessage(c.cell), c.message);
  }
  EXPECT_EQ(WSImporter::InvalidCellMessage({5.43, 5.43, 5.43, 90, 90, 90}), "");
  EXPECT_EQ(WSImporter::InvalidCellMessage({3, 4, 5, 60, 70, 100}), "");
  // A NaN length or angle also yields a message.
  EXPECT_NE(WSImporter::InvalidCellMessage({std::nan(""), 1, 1, 90, 90, 90}), "");
  EXPECT_NE(WSImporter::InvalidCellMessage({1, 1, 1, 90, std::nan(""), 90}), "");
}

TEST(WSImporter, ValuesBeyondSinglePrecisionAreRefusedNamingValueAndRow) {
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    const char* what;
    // bad is 1-based; rows before it are delivered, and the failure stops the read.
    std::int64_t rows;  // numbered rows; the bad value goes into row `bad`
    std::int64_t bad;
    std::function<void(Row&)> spoil;
    Units units;
    V frame;
    const char* message;
  };
  const Units fractions;
  // X = 1e10 Å is within float range, but divided by a = 1e-30 it becomes 1e40, beyond the float
  // maximum of about 3.4e38. So the range applies after conversion, while the message names the
  // stored value.
  Units tinyCell;  // Angstrom coordinates in a cell of a = 1e-30
  tinyCell.physical = true;
  tinyCell.unit = Unit::Angstrom;
  tinyCell.cell = {1e-30, 1, 1, 90, 90, 90};
  // The message prints large values with an exponent, infinities as Inf or -Inf. Row 250 of 1000
  // lies in the third block of 100, so only progress 100 and 200 appear.
  const std::vector<Case> cases{
      {"X of 1e39", 2, 1, [](Row& r) { r.X = 1e39; }, fractions, V{"NewWorkSheet", "Start 2", "Finish"},
       "The number 1.0e+39 in column X of row 1 of the database file is too large."},
      {"infinite Z", 3, 2, [inf](Row& r) { r.Z = -inf; }, fractions, V{"NewWorkSheet", "Start 3", "Finish"},
       "The number -Inf in column Z of row 2 of the database file is too large."},
      {"occupancy", 1, 1, [](Row& r) { r.Occupancy = 4e38; }, fractions, V{"NewWorkSheet", "Start 1", "Finish"},
       "The number 4.0e+38 in column Occupancy of row 1 of the database file is too large."},
      {"thermal, third tenth of the rows", 1000, 250, [inf](Row& r) { r.Thermal = inf; }, fractions,
       V{"NewWorkSheet", "Start 1000", "UpdateProgress 100", "UpdateProgress 200", "Finish"},
       "The number Inf in column Thermal of row 250 of the database file is too large."},
      {"X in range, too large as a fraction of the cell", 1, 1, [](Row& r) { r.X = 1e10; }, tinyCell,
       V{"NewWorkSheet", "Start 1", "Finish"},
       "The number 10000000000.0 in column X of row 1 of the database file is too large."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakeMessages messages;
    std::vector<Row> rows = NumberedRows(c.rows);
    // Converts the 1-based row to an index.
    c.spoil(rows[static_cast<std::size_t>(c.bad - 1)]);
    Files f(rows);
    Recorder r;
    r.Adjust = [&c](WorkSheet1& ws) { c.units.ApplyTo(ws); };
    r.Import(f.ws);
    EXPECT_EQ(r.Frame(), c.frame);
    EXPECT_EQ(r.Atoms.size(), static_cast<std::size_t>(c.bad - 1));  // the rows before it
    EXPECT_EQ(messages.shown, V{c.message});
    EXPECT_TRUE(r.IsFailed());
  }
  // The largest single-precision values are taken.
  FakeMessages messages;
  // 3.4e38 lies just below the float maximum and is accepted. The exact comparison shows X is kept
  // as that double, not narrowed to float.
  Files f({Row{1, "Si", 3.4e38, -3.4e38, 0, 3.4e38, -3.4e38}});
  Recorder r;
  r.Import(f.ws);
  ASSERT_EQ(r.Atoms.size(), 1u);
  EXPECT_EQ(r.Atoms[0].X, 3.4e38);
  EXPECT_FALSE(r.IsFailed());
  EXPECT_TRUE(messages.shown.empty());
}

// A missing column surfaces while rows are read, as a DatabaseException that reaches the caller.
// Finish has already been sent once and no message is shown. The exception text names the column.
TEST(WSImporter, ErrorWhileReadingRowsFinishesThenThrows) {
  struct Case {
    const char* what;
    std::string columns;
    std::string inMessage;
  };
  const std::vector<Case> cases{
      {"no AtmType column",
       "exindex INTEGER, Name TEXT, X REAL, Y REAL, Z REAL, Occupancy REAL, Thermal REAL, Kind INTEGER",
       "\"AtmType\""},
      {"no Thermal column",
       "exindex INTEGER, Name TEXT, X REAL, Y REAL, Z REAL, Occupancy REAL, B REAL, AtmType INTEGER",
       "\"Thermal\""},
      {"no exindex column",
       "idx INTEGER, Name TEXT, X REAL, Y REAL, Z REAL, Occupancy REAL, Thermal REAL, AtmType INTEGER",
       "exindex"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakeMessages messages;
    TempFolder dir;
    const auto ws = WriteWS(dir / "t.WS1");
    {
      // The insert of WriteRDB names the usual columns; build this one by hand.
      wstest::Writer w(dir / "t.RDB");
      w.Exec("CREATE TABLE DA (" + c.columns + ")");
      // Eight values fill the eight columns by position, whatever their names.
      w.Exec("INSERT INTO DA VALUES (1, 'Si', 0, 0, 0, 1, 0, 14)");
    }
    Recorder r;
    try {
      r.Import(ws);
      ADD_FAILURE() << "no exception";
    } catch (const DatabaseException& e) {
      EXPECT_NE(e.Message.find(c.inMessage), std::string::npos) << e.Message;
    }
    EXPECT_EQ(r.Events, (V{"NewWorkSheet", "Start 1", "Finish"}));
    EXPECT_EQ(r.Finishes, 1);
    EXPECT_TRUE(messages.shown.empty());
  }
}

TEST(WSImporter, ReadingPastTheRowsIsAnError) {
  FakeMessages messages;
  Files f(NumberedRows(3));
  Recorder r;
  r.Import(f.ws);  // opens the database
  // The connection stays open after the import, so a statement can be prepared on it here.
  ASSERT_TRUE(r.m_pDB);
  SQLiteStatement rs = r.m_pDB->Prepare("SELECT * FROM DA ORDER BY exindex");
  // Asking ProcessBlock for 4 rows of a three-row result throws instead of returning short.
  EXPECT_THROW(r.ProcessBlock(rs, 4, 1), DatabaseException);
}

TEST(WSImporter, MissingWorksheetFileStillDeliversAWorksheetAndFails) {
  FakeMessages messages;
  TempFolder dir;
  Recorder r;
  r.Import(dir / "gone.WS1");
  // Two messages: the worksheet fails to open, and then the database beside it is missing too. A
  // worksheet is still delivered.
  EXPECT_EQ(messages.shown,
            (V{"Exception when opening the WorkSheet file", "The database file could not be opened."}));
  EXPECT_EQ(r.Events, (V{"NewWorkSheet", "Finish"}));
  EXPECT_TRUE(r.IsFailed());
}

TEST(WSImporter, UnitsComeFromTheWorksheetFile) {
  // The crystal flag and the coordinate unit as the worksheet file holds
  // them (extension and non-crystal blocks), not set by the test.
  struct Case {
    const char* what;
    std::function<void(WorkSheet1&)> setup;
    bool standAlone;
    double x;  // from a stored X of 0.25
  };
  // Written into the worksheet file and read back by the import. 0.25 nm over a = 5 Å gives 0.5.
  // Non-crystal nm in suite mode gives 2.5, stand-alone keeps 0.25. The default file is crystal in
  // fractions.
  const std::vector<Case> cases{
      {"crystal, nm coordinates, Angstrom cell a = 5",
       [](WorkSheet1& ws) {
         ws.Cell = {5, 5, 5, 90, 90, 90};
         ws.SetImportConvToFracUnit(Unit::Nanometer);
       },
       false, 0.5},
      {"non-crystal in nm, suite mode",
       [](WorkSheet1& ws) {
         ws.m_isCrystal = false;
         ws.SetImportConvToFracUnit(Unit::Nanometer);
       },
       false, 2.5},
      {"non-crystal in nm, stand-alone",
       [](WorkSheet1& ws) {
         ws.m_isCrystal = false;
         ws.SetImportConvToFracUnit(Unit::Nanometer);
       },
       true, 0.25},
      {"crystal in fractions", {}, false, 0.25},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakeMessages messages;
    TempFolder dir;
    const auto ws = WriteWS(dir / "u.WS1", c.setup);
    WriteRDB(dir / "u.RDB", {Row{1, "Si", 0.25, 0, 0}});
    Recorder r(c.standAlone);
    r.Import(ws);
    ASSERT_EQ(r.Atoms.size(), 1u);
    EXPECT_EQ(r.Atoms[0].X, c.x);
    EXPECT_TRUE(messages.shown.empty());
  }
}

TEST(WSImporter, DamagedTablePagesAreNotReadAsAtoms) {
  FakeMessages messages;
  // 3000 rows make the file large enough that its middle holds table pages of DA.
  Files f(NumberedRows(3000));
  const auto p = f.dir / "t.RDB";
  {
    // Overwrite the middle of the file (leaf pages of DA) with garbage.
    std::fstream io(p, std::ios::in | std::ios::out | std::ios::binary);
    const auto size = static_cast<std::streamoff>(std::filesystem::file_size(p));
    io.seekp(size / 2);
    const std::string junk(8192, '\xC3');
    io.write(junk.data(), static_cast<std::streamsize>(junk.size()));
  }
  Recorder r;
  r.Import(f.ws);
  // The damage shows as the access message, before Start, so no row built from the damaged pages
  // is delivered.
  EXPECT_EQ(messages.shown, V{"Error when accesing the DataBase"});
  EXPECT_EQ(r.Events, (V{"NewWorkSheet", "Finish"}));
  EXPECT_TRUE(r.IsFailed());
}

TEST(WSImporter, ExceptionBeforeTheRowsStillFinishesOnce) {
  FakeMessages messages;
  Files f(NumberedRows(5));
  Recorder r;
  // An exception thrown by a handler reaches the caller, and Finish is still sent exactly once.
  r.Adjust = [](WorkSheet1&) { throw RuntimeException("handler failed"); };
  EXPECT_THROW(r.Import(f.ws), RuntimeException);
  EXPECT_EQ(r.Events, (V{"NewWorkSheet", "Finish"}));
  EXPECT_EQ(r.Finishes, 1);
}

TEST(WSImporter, RowsThatWouldNotFitInMemoryAreRefusedBeforeAnyIsRead) {
  // A 4 KB database whose table DA is a view yielding two million rows.
  FakeMessages messages;
  Files f;
  {
    wstest::Writer w(f.dir / "t.RDB");
    // The file holds only a view definition, yet counting its rows gives two million.
    w.Exec("CREATE VIEW DA AS WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n LIMIT 2000000) "
           "SELECT i AS exindex, 'C' AS Name, 0.5 AS X, 0.5 AS Y, 0.5 AS Z, 1.0 AS Occupancy, "
           "0.0 AS Thermal, 6 AS AtmType FROM n");
  }
  struct Scope {
    // Restores the default memory source when the test ends, even after a failed assertion.
    ~Scope() { util::SetAvailableMemorySource({}); }
  } restore;
  util::SetAvailableMemorySource([] { return std::uint64_t{1} << 30; });  // 1 GB
  for (const bool fits : {false, true}) {
    SCOPED_TRACE(fits);
    messages.shown.clear();
    Recorder r;
    // Shown as spheres, a row costs far more than the importer's own share.
    r.RowCost = [fits](std::int64_t rows, bool crystal) {
      EXPECT_EQ(rows, 2000000);
      EXPECT_TRUE(crystal);
      return fits ? 100.0 : 1000.0;
    };
    r.CancelAfter = 0;  // a read that starts stops after its first tenth
    r.Import(f.ws);
    if (fits) {
      EXPECT_TRUE(messages.shown.empty());
      // With a cancel at the first check, the read stops after the first block: a tenth of two
      // million.
      EXPECT_EQ(r.Atoms.size(), 200000u);
      continue;
    }
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0],
              "The atom table of the database file would hold about 2000000 atoms, which need about 1908 MB of "
              "memory, but only 1024 MB are available. The file is too large to be shown.");
    EXPECT_TRUE(r.IsFailed());
    EXPECT_TRUE(r.Atoms.empty());
    EXPECT_EQ(r.Events, (V{"NewWorkSheet", "Finish"}));
  }
  // Without a cost of its own the importer charges its own share.
  EXPECT_GE(WSImporter::BytesPerImportedRow(), 2.0 * sizeof(Atom));
}

TEST(WSImporter, TheRowsAreCheckedAgainstTheAddressLimitToo) {
  // A thousand rows charged a MB each: the machine holds them, a process
  // limited to 256 MB more than it maps does not.
  FakeMessages messages;
  Files f(NumberedRows(1000));
  // Host memory must pass the first check, so that only the address limit can refuse the rows.
  if (util::AvailableMemory() < (std::uint64_t{2} << 30)) GTEST_SKIP() << "this machine's memory would not hold it";
  // Runs in a child limited to 256 MB beyond what it already maps. 1000 rows × 1 MB need 1000 MB,
  // which exceeds the limit. The lambda returns its findings as text; empty means both checks
  // passed.
  const std::string report = addresslimit::InChild(std::uint64_t{256} << 20, [&] {
    Recorder r;
    r.RowCost = [](std::int64_t, bool) { return 1024.0 * 1024.0; };
    r.Import(f.ws);
    std::string failed;
    // The available figure varies, so only the message's opening is matched, as a prefix at
    // position 0.
    if (messages.shown.size() != 1 ||
        messages.shown[0].rfind("The atom table of the database file would hold about 1000 atoms, which need about "
                                "1000 MB of memory, but only ",
                                0) != 0)
      failed += "no refusal; ";
    if (!r.IsFailed() || !r.Atoms.empty()) failed += "rows were read; ";
    return failed;
  });
  EXPECT_EQ(report, "");
}
