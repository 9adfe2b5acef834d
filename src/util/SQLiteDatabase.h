#pragma once
// A small owner of an SQLite 3 connection and its prepared statements.
// Connections are read-only.  Values reach a statement only as bound
// parameters; SQL text is never composed from input.
#include "platform/RuntimeException.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

// A statement interrupted because its connection's cancel check said so
// (SQLiteDatabase::SetCancelCheck).
LUMIVANE_EXCEPTION_CLASS(DatabaseCanceledException, DatabaseException);

// One prepared statement.  Move-only; finalized when destroyed.
class SQLiteStatement {
public:
  SQLiteStatement() = default;
  SQLiteStatement(sqlite3* db, sqlite3_stmt* stmt) : db_(db), stmt_(stmt) {}
  SQLiteStatement(SQLiteStatement&& other) noexcept;
  SQLiteStatement& operator=(SQLiteStatement&& other) noexcept;
  SQLiteStatement(const SQLiteStatement&) = delete;
  SQLiteStatement& operator=(const SQLiteStatement&) = delete;
  ~SQLiteStatement();

  // Parameters are numbered from 1, as in the SQL text ("?1", "?").
  // Throw DatabaseException when the index is out of range.
  void Bind(int index, double value);
  void Bind(int index, std::int64_t value);
  void Bind(int index, int value) { Bind(index, static_cast<std::int64_t>(value)); }
  void Bind(int index, std::string_view text);

  // Advances to the next row: true when a row is current, false when the
  // rows are exhausted.  Throws DatabaseCanceledException when the
  // connection's cancel check interrupted it, DatabaseException on an error.
  bool Step();
  // Back to before the first row; the bindings stay.
  void Reset();

  int ColumnCount() const;
  // The index of the column of that name (letters in any case), -1 when the
  // result has no such column.
  int ColumnIndex(std::string_view name) const;
  // The index of the column of that name; throws DatabaseException naming the
  // column when there is none.
  int RequireColumn(std::string_view name) const;

  // Values of the current row; columns numbered from 0.  NULL reads as 0 or
  // the empty text.
  double ColumnDouble(int column) const;
  std::int64_t ColumnInt64(int column) const;
  std::string ColumnText(int column) const;
  // The text of a column without a copy; valid until the next Step, Reset
  // or read of the same column in another type.
  std::string_view ColumnTextView(int column) const;

private:
  sqlite3* db_ = nullptr;
  sqlite3_stmt* stmt_ = nullptr;
};

// A read-only connection to one database file.
class SQLiteDatabase {
public:
  SQLiteDatabase() = default;
  explicit SQLiteDatabase(std::filesystem::path file) : DatabaseFile(std::move(file)) {}
  SQLiteDatabase(const SQLiteDatabase&) = delete;
  SQLiteDatabase& operator=(const SQLiteDatabase&) = delete;
  ~SQLiteDatabase();

  // The file the connection opens.
  std::filesystem::path DatabaseFile;

  // Opens DatabaseFile read-only (it is never created); true on success.
  // An earlier connection is closed first.  On failure ErrorMessage() tells why.
  bool Connect();
  void Close();
  bool IsConnected() const { return db_ != nullptr; }
  const std::string& ErrorMessage() const { return error_; }

  // While a statement of this connection runs, `canceled` is asked every
  // kCancelCheckSteps steps of SQLite's virtual machine, on the thread that
  // runs the statement; when it gives true the statement is interrupted (its
  // Step throws DatabaseCanceledException).  So a query that runs long, or
  // never ends (a view over an endless recursive query), can be stopped.
  // Holds for this connection and every later Connect; an empty function
  // removes the check.
  static constexpr int kCancelCheckSteps = 10000;
  void SetCancelCheck(std::function<bool()> canceled);

  // Prepares one statement.  Throws DatabaseException when not connected or
  // when the text does not prepare (unknown table, syntax error).
  SQLiteStatement Prepare(std::string_view sql);

private:
  // Installs the cancel check on the open connection.
  void pInstallCancelCheck();

  sqlite3* db_ = nullptr;
  std::string error_;
  std::function<bool()> canceled_;
};
