#pragma once
// Support for the worksheet importer tests: a temporary folder, worksheets
// written by the worksheet writer, atom databases built with the SQLite C
// API, and a reader that records its events.
#include "import/WSImporter.h"
#include "worksheet/WorkSheet1.h"

#include <sqlite3.h>
#include <stdlib.h>

#include <functional>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace wstest {

class TempFolder {
public:
  TempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "lv-wsimp-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
  }
  ~TempFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::filesystem::path& Path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

  std::filesystem::path WriteBytes(const std::string& name, const std::string& bytes) const {
    const auto p = path_ / name;
    std::ofstream out(p, std::ios::binary);
    out << bytes;
    return p;
  }

private:
  std::filesystem::path path_;
};

// One row of table DA.
struct Row {
  std::int64_t exindex = 0;
  std::string Name;
  double X = 0, Y = 0, Z = 0;
  double Occupancy = 1, Thermal = 0;
  std::int64_t AtmType = 0;
};

// Runs SQL on an open connection; throws with SQLite's message on failure.
inline void Exec(sqlite3* db, const std::string& sql) {
  char* err = nullptr;
  if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
    std::string m = err ? err : "sqlite3_exec failed";
    sqlite3_free(err);
    throw std::runtime_error(m + " in: " + sql);
  }
}

// A read-write connection for building test databases.
class Writer {
public:
  explicit Writer(const std::filesystem::path& p) {
    if (sqlite3_open_v2(p.string().c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                        nullptr) != SQLITE_OK)
      throw std::runtime_error("cannot create test database");
  }
  ~Writer() { sqlite3_close_v2(db_); }
  Writer(const Writer&) = delete;
  Writer& operator=(const Writer&) = delete;
  sqlite3* db() const { return db_; }
  void Exec(const std::string& sql) { wstest::Exec(db_, sql); }

private:
  sqlite3* db_ = nullptr;
};

// The usual table DA, columns in the given order (`columns` is the column
// list of CREATE TABLE), filled with the rows in the order given.
inline void WriteRDB(const std::filesystem::path& p, const std::vector<Row>& rows,
                     const std::string& columns =
                         "exindex INTEGER, Name TEXT, X REAL, Y REAL, Z REAL, "
                         "Occupancy REAL, Thermal REAL, AtmType INTEGER") {
  Writer w(p);
  w.Exec("CREATE TABLE DA (" + columns + ")");
  w.Exec("BEGIN");
  sqlite3_stmt* st = nullptr;
  const char* sql =
      "INSERT INTO DA (exindex, Name, X, Y, Z, Occupancy, Thermal, AtmType) "
      "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)";
  if (sqlite3_prepare_v2(w.db(), sql, -1, &st, nullptr) != SQLITE_OK)
    throw std::runtime_error(sqlite3_errmsg(w.db()));
  for (const Row& r : rows) {
    sqlite3_bind_int64(st, 1, r.exindex);
    sqlite3_bind_text(st, 2, r.Name.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_double(st, 3, r.X);
    sqlite3_bind_double(st, 4, r.Y);
    sqlite3_bind_double(st, 5, r.Z);
    sqlite3_bind_double(st, 6, r.Occupancy);
    sqlite3_bind_double(st, 7, r.Thermal);
    sqlite3_bind_int64(st, 8, r.AtmType);
    if (sqlite3_step(st) != SQLITE_DONE) throw std::runtime_error(sqlite3_errmsg(w.db()));
    sqlite3_reset(st);
  }
  sqlite3_finalize(st);
  w.Exec("COMMIT");
}

// The atoms of the test worksheets tests/data/worksheet/crystal.WS1 (two
// silicon sites) and noncrystal.WS1 (four gold atoms), as their databases
// hold them.
inline std::vector<Row> FixtureRows(bool crystal) {
  if (crystal) return {{1, "Si1", 0, 0, 0, 1, 0, 14}, {2, "Si2", 0.25, 0.25, 0.25, 1, 0, 14}};
  return {{1, "Au1", 0, 0, 0, 1, 0, 79}, {2, "Au2", 0.4, 0, 0, 1, 0, 79},
          {3, "Au3", 0, 0.3, 0, 1, 0, 79}, {4, "Au4", 0.1, 0.1, 0.2, 1, 0, 79}};
}

// A table DA that is a view over an endless recursive query: counting or
// sorting its rows never ends.
inline void WriteEndlessRDB(const std::filesystem::path& p) {
  Writer w(p);
  w.Exec("CREATE VIEW DA AS WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n) "
         "SELECT i AS exindex, 'C' AS Name, 0.5 AS X, 0.5 AS Y, 0.5 AS Z, 1.0 AS Occupancy, "
         "0.0 AS Thermal, 6 AS AtmType FROM n");
}

// n rows named A1, A2, ... with exindex 1 to n in order and X = index.
inline std::vector<Row> NumberedRows(std::int64_t n) {
  std::vector<Row> rows;
  rows.reserve(static_cast<std::size_t>(n));
  for (std::int64_t i = 1; i <= n; ++i)
    rows.push_back(Row{i, "A" + std::to_string(i), static_cast<double>(i), 0.5, 0.25, 1.0, 0.3, 14});
  return rows;
}

// A worksheet file written by the worksheet writer from a document that
// `setup` adjusts (defaults: a crystal with cell 1, 1, 1, 90, 90, 90).
inline std::filesystem::path WriteWS(const std::filesystem::path& p,
                                     const std::function<void(WorkSheet1&)>& setup = {}) {
  WorkSheet1 ws;
  ws.Title = "Test specimen";
  if (setup) setup(ws);
  if (!ws.SaveToFile(p)) throw std::runtime_error("cannot write test worksheet");
  return p;
}

// The worksheet settings that decide the coordinate scales.  They are put
// into the document the reader has just read (NewWorkSheet comes before the
// scales are set), so these tests do not depend on the block readers.
struct Units {
  bool crystal = true;
  bool physical = false;
  WorkSheet1::eImportConvToFracUnit unit = WorkSheet1::eImportConvToFracUnit::Fractional;
  std::int32_t opt1 = 0;
  std::array<double, 6> cell{1, 1, 1, 90, 90, 90};

  void ApplyTo(WorkSheet1& ws) const {
    ws.m_isCrystal = crystal;
    ws.IsPhysicalScale = physical;
    ws.SetImportConvToFracUnit(unit);
    ws.Opt1 = opt1;
    ws.Cell = cell;
  }
};

// A reader that records its events as texts.
class Recorder : public WSImporter {
public:
  explicit Recorder(bool standAlone = false) : WSImporter(standAlone) {}

  std::vector<std::string> Events;
  std::vector<Atom> Atoms;
  std::vector<std::int64_t> Progress;
  std::shared_ptr<WorkSheet1> WS;
  // Changes the worksheet as it is delivered.
  std::function<void(WorkSheet1&)> Adjust;
  // Cancels once IsCanceled has been asked this many times (-1: never).
  int CancelAfter = -1;
  int Checks = 0;
  int Finishes = 0;

  bool IsCanceled() override {
    ++Checks;
    return CancelAfter >= 0 && Checks > CancelAfter;
  }

  // The same for the checks made while a query runs.
  int QueryCancelAfter = -1;
  int QueryChecks = 0;
  bool IsQueryCanceled() override {
    ++QueryChecks;
    return QueryCancelAfter >= 0 && QueryChecks > QueryCancelAfter;
  }

  // Events other than NewAtom, in order.
  std::vector<std::string> Frame() const {
    std::vector<std::string> out;
    for (const auto& e : Events)
      if (e.rfind("NewAtom", 0) != 0) out.push_back(e);
    return out;
  }

protected:
  void NewWorkSheet(const std::shared_ptr<WorkSheet1>& ws) override {
    Events.push_back("NewWorkSheet");
    if (Adjust) Adjust(*ws);
    WS = ws;
  }
  void Start(std::int64_t n) override { Events.push_back("Start " + std::to_string(n)); }
  void NewAtom(Atom& a, double progress) override {
    Events.push_back("NewAtom " + a.Name);
    Atoms.push_back(a);
    if (progress != 0.0) Events.push_back("progress not 0");
  }
  void UpdateProgress(std::int64_t k) override {
    Events.push_back("UpdateProgress " + std::to_string(k));
    Progress.push_back(k);
  }
  void Finish() override {
    Events.push_back("Finish");
    ++Finishes;
  }
};

}  // namespace wstest
