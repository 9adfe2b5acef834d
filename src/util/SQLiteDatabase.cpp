#include "util/SQLiteDatabase.h"

#include "platform/FileTypes.h"
#include "platform/RuntimeException.h"

#include <sqlite3.h>

#include <cstdio>
#include <filesystem>
#include <system_error>
#include <utility>

namespace {

[[noreturn]] void Fail(sqlite3* db, const std::string& what) {
  std::string message = what;
  if (db) {
    message += ": ";
    message += sqlite3_errmsg(db);
  }
  throw DatabaseException(message);
}

// The database file as an SQLite URI: every byte outside the unreserved
// ones percent-encoded, so '?', '#' and '%' in a name stay part of it.
std::string FileUri(const std::string& file) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string uri = "file:";
  for (unsigned char c : file) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '/' || c == '-' ||
        c == '_' || c == '.' || c == '~') {
      uri += static_cast<char>(c);
    } else {
      uri += '%';
      uri += kHex[c >> 4];
      uri += kHex[c & 15];
    }
  }
  return uri;
}

// True when the file's header marks it for write-ahead logging (read and
// write versions 2 at bytes 18 and 19).
bool IsWalDatabase(const std::string& file) {
  std::FILE* f = std::fopen(file.c_str(), "rb");
  if (!f) return false;
  unsigned char header[20] = {};
  const bool read = std::fread(header, 1, sizeof header, f) == sizeof header;
  std::fclose(f);
  return read && (header[18] == 2 || header[19] == 2);
}

bool Exists(const std::string& file) {
  std::error_code ec;
  return std::filesystem::exists(file, ec);
}

}  // namespace

// --- SQLiteStatement -------------------------------------------------------

SQLiteStatement::SQLiteStatement(SQLiteStatement&& other) noexcept
    : db_(std::exchange(other.db_, nullptr)), stmt_(std::exchange(other.stmt_, nullptr)) {}

SQLiteStatement& SQLiteStatement::operator=(SQLiteStatement&& other) noexcept {
  if (this != &other) {
    if (stmt_) sqlite3_finalize(stmt_);
    db_ = std::exchange(other.db_, nullptr);
    stmt_ = std::exchange(other.stmt_, nullptr);
  }
  return *this;
}

SQLiteStatement::~SQLiteStatement() {
  if (stmt_) sqlite3_finalize(stmt_);
}

namespace {
void CheckStatement(sqlite3_stmt* stmt) {
  if (!stmt) throw NilObjectException("The database statement is not prepared.");
}
void CheckBind(sqlite3* db, int rc, int index) {
  if (rc != SQLITE_OK) Fail(db, "Cannot bind parameter " + std::to_string(index));
}
}  // namespace

void SQLiteStatement::Bind(int index, double value) {
  CheckStatement(stmt_);
  CheckBind(db_, sqlite3_bind_double(stmt_, index, value), index);
}

void SQLiteStatement::Bind(int index, std::int64_t value) {
  CheckStatement(stmt_);
  CheckBind(db_, sqlite3_bind_int64(stmt_, index, static_cast<sqlite3_int64>(value)), index);
}

void SQLiteStatement::Bind(int index, std::string_view text) {
  CheckStatement(stmt_);
  CheckBind(db_,
            sqlite3_bind_text64(stmt_, index, text.data(), text.size(), SQLITE_TRANSIENT,
                                SQLITE_UTF8),
            index);
}

bool SQLiteStatement::Step() {
  CheckStatement(stmt_);
  const int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  if (rc == SQLITE_INTERRUPT) throw DatabaseCanceledException("The database query was cancelled.");
  Fail(db_, "Error when reading the database");
}

void SQLiteStatement::Reset() {
  CheckStatement(stmt_);
  sqlite3_reset(stmt_);
}

int SQLiteStatement::ColumnCount() const {
  return stmt_ ? sqlite3_column_count(stmt_) : 0;
}

int SQLiteStatement::ColumnIndex(std::string_view name) const {
  const int n = ColumnCount();
  for (int i = 0; i < n; ++i) {
    const char* col = sqlite3_column_name(stmt_, i);
    if (col && platform::EqualsIgnoringCase(col, name)) return i;
  }
  return -1;
}

int SQLiteStatement::RequireColumn(std::string_view name) const {
  const int i = ColumnIndex(name);
  if (i < 0) throw DatabaseException("The database has no column \"" + std::string(name) + "\".");
  return i;
}

namespace {
void CheckColumn(sqlite3_stmt* stmt, int column) {
  CheckStatement(stmt);
  if (column < 0 || column >= sqlite3_column_count(stmt))
    throw OutOfBoundsException("Column index " + std::to_string(column) + " is out of range.");
}
}  // namespace

double SQLiteStatement::ColumnDouble(int column) const {
  CheckColumn(stmt_, column);
  return sqlite3_column_double(stmt_, column);
}

std::int64_t SQLiteStatement::ColumnInt64(int column) const {
  CheckColumn(stmt_, column);
  return static_cast<std::int64_t>(sqlite3_column_int64(stmt_, column));
}

std::string SQLiteStatement::ColumnText(int column) const { return std::string(ColumnTextView(column)); }

std::string_view SQLiteStatement::ColumnTextView(int column) const {
  CheckColumn(stmt_, column);
  const auto* text = sqlite3_column_text(stmt_, column);
  const int bytes = sqlite3_column_bytes(stmt_, column);
  if (!text) return {};
  return std::string_view(reinterpret_cast<const char*>(text), static_cast<std::size_t>(bytes));
}

// --- SQLiteDatabase --------------------------------------------------------

SQLiteDatabase::~SQLiteDatabase() { Close(); }

void SQLiteDatabase::Close() {
  if (db_) {
    sqlite3_close_v2(db_);
    db_ = nullptr;
  }
}

bool SQLiteDatabase::Connect() {
  Close();
  error_.clear();
  sqlite3* db = nullptr;
  const std::string file = DatabaseFile.string();
  // A database in write-ahead-log mode makes even a read-only connection
  // create its "-wal" and "-shm" files beside it.  When there is no log
  // (every change is in the file itself) it is opened as immutable, which
  // reads the file alone and leaves nothing in the user's folder; a log
  // that is there holds changes that must be read through it.
  const bool immutable = IsWalDatabase(file) && !Exists(file + "-wal");
  const std::string name = immutable ? FileUri(file) + "?immutable=1" : file;
  const int flags = SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX | (immutable ? SQLITE_OPEN_URI : 0);
  const int rc = sqlite3_open_v2(name.c_str(), &db, flags, nullptr);
  if (rc != SQLITE_OK) {
    error_ = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    if (db) sqlite3_close_v2(db);
    return false;
  }
  // Opening is lazy: read the schema now, so that a damaged file is refused
  // here rather than at the first query.
  sqlite3_stmt* probe = nullptr;
  int prc = sqlite3_prepare_v2(db, "SELECT count(*) FROM sqlite_master", -1, &probe, nullptr);
  if (prc == SQLITE_OK) prc = sqlite3_step(probe);
  if (prc != SQLITE_ROW) {
    error_ = sqlite3_errmsg(db);
    sqlite3_finalize(probe);
    sqlite3_close_v2(db);
    return false;
  }
  sqlite3_finalize(probe);
  db_ = db;
  pInstallCancelCheck();
  return true;
}

void SQLiteDatabase::SetCancelCheck(std::function<bool()> canceled) {
  canceled_ = std::move(canceled);
  pInstallCancelCheck();
}

void SQLiteDatabase::pInstallCancelCheck() {
  if (!db_) return;
  if (!canceled_) {
    sqlite3_progress_handler(db_, 0, nullptr, nullptr);
    return;
  }
  // A non-zero answer interrupts the running statement.  Nothing may be
  // thrown through SQLite: a check that fails stops the statement too.
  sqlite3_progress_handler(
      db_, kCancelCheckSteps,
      [](void* self) -> int {
        try {
          return static_cast<SQLiteDatabase*>(self)->canceled_() ? 1 : 0;
        } catch (...) {
          return 1;
        }
      },
      this);
}

SQLiteStatement SQLiteDatabase::Prepare(std::string_view sql) {
  if (!db_) throw DatabaseException("The database is not connected.");
  sqlite3_stmt* stmt = nullptr;
  const int rc = sqlite3_prepare_v2(db_, sql.data(), static_cast<int>(sql.size()), &stmt, nullptr);
  if (rc != SQLITE_OK || !stmt) {
    if (stmt) sqlite3_finalize(stmt);
    Fail(db_, "Cannot prepare the database query");
  }
  return SQLiteStatement(db_, stmt);
}
