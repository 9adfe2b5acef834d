#pragma once
// The worksheet reader.  Reads a .WS1 worksheet and the atoms of the SQLite
// atom database beside it (same name, extension ".RDB", table DA, rows in
// ascending order of the column exindex), and hands out what it finds
// through events, which a subclass handles by overriding the virtual event
// functions:
//   NewWorkSheet    once, first, with the worksheet read;
//   Start           with the number of rows of DA (at least 1), before the
//                   first row;
//   NewAtom         once per row, with the atom the row was read into;
//   UpdateProgress  after each tenth of the rows, with the rows read so far
//                   (only when DA holds at least 100 rows);
//   Finish          exactly once, last: after the last row, after a cancel,
//                   after a failure message, or before an exception passes on.
//
// Coordinates arrive in the units the scene expects: a crystal's physical
// coordinates become fractions of the cell, and a non-crystal's nanometres
// become Angstrom unless the program runs stand-alone.  The stand-alone flag
// is the model-view window's; the importer is given it when it is made.
//
// Expected failures show a message box (from the calling thread) and end the
// import with Finish; IsFailed() then tells the caller that no atoms were
// read.  The messages:
//   "The database file could not be opened."  missing, empty, locked, corrupt
//                                              or non-SQLite database file;
//   "Error when accesing the DataBase"          the table DA cannot be counted
//                                              (missing table, damaged pages);
//   "There are no atoms to display"            DA holds no row;
//   an invalid cell of a crystal worksheet (an edge <= 0, an angle outside
//   0 to 180 degrees exclusive, or angles that form no cell).
//   "The number V in column C of row N of the database file is too large."
//                                              a coordinate, occupancy or
//                                              thermal value, as stored or in
//                                              the scene's units, beyond the
//                                              range of single precision, or
//                                              not a finite number (V as
//                                              stored, rows counted from 1 in
//                                              exindex order).
// An error while reading the rows (a missing column, a damaged page, fewer
// rows than counted) raises Finish and then passes on as a DatabaseException;
// any other exception that ends the import also raises Finish first.
//
// Cancel: IsCanceled is asked between blocks of rows; IsQueryCanceled is
// asked while a query runs (the count, or the sorting of the rows, which a
// view can make endless) and interrupts it.  Either ends the import with
// Finish, without a message and without marking it failed.
//
// The database is opened read-only and is never written.
#include "crystal/Atom.h"
#include "util/SQLiteDatabase.h"
#include "worksheet/WorkSheet1.h"

#include <array>
#include <cstdint>
#include <functional>
#include <filesystem>
#include <memory>
#include <string>

class WSImporter {
public:
  // `isStandAlone`: the model-view window's stand-alone flag at the time of
  // the import (true when there is no worksheet to write back).
  explicit WSImporter(bool isStandAlone);
  virtual ~WSImporter();
  WSImporter(const WSImporter&) = delete;
  WSImporter& operator=(const WSImporter&) = delete;

  // Runs the whole import of the worksheet file and raises the events.
  void Import(const std::filesystem::path& worksheet);
  // Asked after each of the ten blocks of rows; true stops the import.  The
  // reader's own answer is m_bIsCanceled.
  virtual bool IsCanceled();
  // Asked from within SQLite while a query of the database runs (every
  // SQLiteDatabase::kCancelCheckSteps steps); true interrupts it and stops
  // the import.  The reader alone answers false.
  virtual bool IsQueryCanceled();
  // Reads `rowCount` rows from the statement's position on into
  // m_clActiveAtom, raising NewAtom after each; `firstRow` (counted from 1)
  // names the rows in the message of a value that is too large.  True when
  // the rows were read; false after that message (the import has failed).
  // Throws DatabaseException when the rows end early.
  virtual bool ProcessBlock(SQLiteStatement& rs, std::int64_t rowCount, std::int64_t firstRow);

  // True when the last import ended after a failure message (no database,
  // no table, no rows, an invalid cell, a value too large): its atoms could
  // not be read.
  bool IsFailed() const { return m_bIsFailed; }

  // The database file of a worksheet: same folder, the worksheet's name up
  // to its last period, then ".RDB" ("a.b.WS1" -> "a.b.RDB").
  static std::filesystem::path DatabaseFileOf(const std::filesystem::path& worksheet);
  // The message for a cell that cannot be used as a crystal cell, or the
  // empty text when the cell is valid.
  static std::string InvalidCellMessage(const std::array<double, 6>& cell);

  // The bytes one row costs once imported and shown, for `rows` rows of a
  // crystal or not: the import refuses a table whose rows would not fit in
  // the memory available before it reads them.  Empty: the importer's own
  // share (BytesPerImportedRow).
  std::function<double(std::int64_t rows, bool crystal)> RowCost;
  // The atom a row becomes and the copy the model keeps of it, with a
  // quarter more for the allocator.
  static double BytesPerImportedRow();

  bool m_bIsCanceled = false;
  // The atom the next row is read into.
  Atom m_clActiveAtom;
  std::shared_ptr<WorkSheet1> m_clWS;
  double m_dScaleX = 1.0;
  double m_dScaleY = 1.0;
  double m_dScaleZ = 1.0;
  std::unique_ptr<SQLiteDatabase> m_pDB;

protected:
  // Events; the defaults do nothing.
  virtual void NewWorkSheet(const std::shared_ptr<WorkSheet1>& ws) { (void)ws; }
  virtual void Start(std::int64_t rows) { (void)rows; }
  virtual void NewAtom(Atom& a, double progress) { (void)a, (void)progress; }
  virtual void UpdateProgress(std::int64_t rowsRead) { (void)rowsRead; }
  virtual void Finish() {}

  // Sets the three coordinate scales from m_clWS.
  void pSetScales();

private:
  // The count, then the rows; `finish` raises Finish.
  void pReadAtoms(const std::function<void()>& finish);
  // Shows the message and marks the import failed.
  void pFail(const std::string& message);

  bool m_isStandAlone;
  bool m_bIsFailed = false;
};
