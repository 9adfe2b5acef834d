/*
 * Tests the file-name, existence, identity and SQLite helpers against real files in a fresh
 * temporary folder for each fixture test. TempDirTest makes the folder in SetUp; its WriteFile and
 * MakeDatabase build plain files and small SQLite databases through the C API, which the tests
 * then pass to mFiles and mDB functions. The database tests open files with mDB::OpenDatabaseFile
 * and read them back through SQLiteDatabase statements: prepare, bind, step, read columns and
 * cancel checks. When the test runs as root, one test forks a child that drops its privileges to
 * check a file it cannot read.
 */
#include "util/FileHelpers.h"

#include "ChildDeadline.h"
#include "FileTimes.h"
#include "platform/RuntimeException.h"
#include "util/SQLiteDatabase.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// A fresh folder per test, removed afterwards.
class TempDirTest : public ::testing::Test {
protected:
  void SetUp() override {
    // mkdtemp rewrites the XXXXXX in place inside tmpl's own buffer, so tmpl must be a mutable
    // string; a null result means no folder was made, and the test stops.
    std::string tmpl = (fs::temp_directory_path() / "lv_files_XXXXXX").string();
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
    dir_ = tmpl;
    // mkdtemp makes the folder for its owner only. Widening it to 0755 lets the unprivileged child
    // in UnreadableFileIsNotADatabase reach the files inside, so that child is refused by the
    // file's own mode and not by the folder.
    fs::permissions(dir_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                              fs::perms::others_read | fs::perms::others_exec);
  }
  void TearDown() override {
    // The error_code overload keeps a failed removal from throwing out of TearDown.
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

  fs::path WriteFile(const std::string& name, const std::string& bytes) {
    // Writing to an existing name truncates and rewrites that same file, keeping its inode. The
    // identity tests rely on this to change the bytes without replacing the file.
    fs::path p = dir_ / name;
    std::ofstream out(p, std::ios::binary);
    out << bytes;
    return p;
  }

  // A real SQLite 3 database with a small DA table, made through the C API.
  fs::path MakeDatabase(const std::string& name, int rows) {
    // The checks here are EXPECT, not ASSERT, because gtest's ASSERT macros can only be used in
    // functions that return void.
    fs::path p = dir_ / name;
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open_v2(p.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr),
              SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db,
                           "CREATE TABLE DA (exindex INTEGER, Name TEXT, X REAL, Y REAL, Z REAL,"
                           " Occupancy REAL, Thermal REAL, AtmType INTEGER)",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_stmt* ins = nullptr;
    // Occupancy and Thermal are fixed at 1.0 and 0.5 in the SQL. The other six columns are bound
    // row by row through ?1 to ?6.
    EXPECT_EQ(sqlite3_prepare_v2(db, "INSERT INTO DA VALUES (?1, ?2, ?3, ?4, ?5, 1.0, 0.5, ?6)",
                                 -1, &ins, nullptr),
              SQLITE_OK);
    // With rows = 3 the rows go in as Si3, Si2 and Si1, with X values 0.375, 0.25 and 0.125.
    for (int i = rows; i >= 1; --i) {  // inserted in reverse: readers sort by exindex
      const std::string atom = "Si" + std::to_string(i);
      sqlite3_bind_int(ins, 1, i);
      // SQLITE_TRANSIENT makes SQLite copy the text, because atom is destroyed at the end of each
      // pass.
      sqlite3_bind_text(ins, 2, atom.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_double(ins, 3, 0.125 * i);
      sqlite3_bind_double(ins, 4, 0.25);
      sqlite3_bind_double(ins, 5, 0.5);
      sqlite3_bind_int(ins, 6, 14);
      EXPECT_EQ(sqlite3_step(ins), SQLITE_DONE);
      // Resetting lets the same prepared statement run again. Bindings survive a reset, and every
      // one is rebound on the next pass.
      sqlite3_reset(ins);
    }
    // The statement is finalized before the connection closes, because sqlite3_close refuses to
    // close a connection that still has unfinalized statements.
    sqlite3_finalize(ins);
    sqlite3_close(db);
    return p;
  }

  fs::path dir_;
};

}  // namespace

// The extension runs from the last dot, dot included. A name that starts with its only dot counts
// wholly as extension, so ".hidden" has nothing left without it.
TEST(FileNames, GetExtension) {
  struct Case { const char* name; const char* ext; const char* without; };
  const Case cases[] = {
      {"quartz.cif", ".cif", "quartz"},
      {"my.model.cif", ".cif", "my.model"},
      {"README", "", "README"},
      {"name.", ".", "name"},
      {".hidden", ".hidden", ""},
      {"", "", ""},
      {"Si.WS1", ".WS1", "Si"},
      {"a.b.WS1", ".WS1", "a.b"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(mFiles::GetExtension(c.name), c.ext) << c.name;
    EXPECT_EQ(mFiles::GetWithoutExtension(c.name), c.without) << c.name;
  }
}

// Only an exact extension with its leading dot maps to a code, in any letter case. A missing dot,
// extra letters or an unknown extension give 0.
TEST(FileNames, PictureFormatCodes) {
  struct Case { const char* ext; int code; };
  const Case cases[] = {
      {".PNG", 150}, {".png", 150}, {".JPEG", 151}, {".jpg", 151}, {".Tiff", 403},
      {".tif", 403}, {".wmf", 300}, {".EMF", 301}, {".bmp", 350}, {".gif", 402},
      {".pct", 0},   {"png", 0},    {"", 0},       {".pngx", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(mFiles::GetPictureFormatsWithExtension(c.ext), c.code) << c.ext;
}

// A folder is not a file and a file is not a folder. Missing paths and the empty path are neither.
TEST_F(TempDirTest, FileAndFolderExistence) {
  const fs::path file = WriteFile("plain.txt", "text");
  EXPECT_TRUE(mFiles::FileExists(file));
  EXPECT_FALSE(mFiles::FolderExists(file));
  EXPECT_FALSE(mFiles::FileExists(dir_));
  EXPECT_TRUE(mFiles::FolderExists(dir_));
  EXPECT_FALSE(mFiles::FileExists(dir_ / "missing"));
  EXPECT_FALSE(mFiles::FolderExists(dir_ / "missing"));
  EXPECT_FALSE(mFiles::FileExists(fs::path()));
  EXPECT_FALSE(mFiles::FolderExists(fs::path()));
}

// A file's identity tells it apart from every later state another program
// may leave: another file renamed into its place (even of the same bytes),
// other bytes of another length, a later modification time, and a change
// whose modification time was put back (the change time tells it, as it
// tells new permissions).  Reading it and a link to it change nothing.
TEST_F(TempDirTest, FileIdentityChangesWithTheFileItsSizeOrItsTimes) {
  // The 11 bytes are "v4.0\n" (5) plus "title\n" (6). The identity is compared with stat's inode
  // and the nanosecond parts of the modification and change times.
  const fs::path file = WriteFile("ws.WS1", "v4.0\ntitle\n");
  const auto first = mFiles::GetFileIdentity(file);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->size, 11);
  struct stat st {};
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  EXPECT_EQ(first->inode, static_cast<std::uint64_t>(st.st_ino));
  EXPECT_EQ(first->modifiedNanoseconds, st.st_mtim.tv_nsec);
  EXPECT_EQ(first->changedNanoseconds, st.st_ctim.tv_nsec);

  { std::ifstream in(file); std::string line; std::getline(in, line); }
  // A symbolic link is followed, so asking through the link gives the target's identity.
  fs::create_symlink(file, dir_ / "link.WS1");
  EXPECT_EQ(mFiles::GetFileIdentity(file), first);
  EXPECT_EQ(mFiles::GetFileIdentity(dir_ / "link.WS1"), first);

  // This modification time is put back at the start of each round, so every change is measured
  // from the same state.
  const auto modified = fs::last_write_time(file);
  // In order: a new inode through rename, a new length, the modification time moved on by one
  // microsecond, same-length bytes with the time put back (only the change time differs), and new
  // permissions.
  const std::function<void()> changes[] = {
      [&] { fs::rename(WriteFile("saving", "v4.0\ntitle\n"), file); },
      [&] { WriteFile("ws.WS1", "v4.0\ntitle 2\n"); },
      [&] { fs::last_write_time(file, modified + std::chrono::nanoseconds(1000)); },
      [&] {
        WriteFile("ws.WS1", "v4.0\nTITLE\n");
        fs::last_write_time(file, modified);
      },
      [&] { fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write); },
  };
  for (std::size_t i = 0; i < std::size(changes); ++i) {
    SCOPED_TRACE(i);
    // Rewriting the original bytes undoes whatever the previous change left behind, including a
    // renamed-in file.
    WriteFile("ws.WS1", "v4.0\ntitle\n");
    fs::last_write_time(file, modified);
    const auto before = mFiles::GetFileIdentity(file);
    // The wait comes after the identity is recorded and before the change is made.
    testsupport::WaitPastChangeTime(file);
    changes[i]();
    EXPECT_NE(mFiles::GetFileIdentity(file), before);
  }
  // Both a missing file and the empty path give an empty result, not an identity.
  EXPECT_FALSE(mFiles::GetFileIdentity(dir_ / "missing"));
  EXPECT_FALSE(mFiles::GetFileIdentity(fs::path()));
}

// A file is unchanged while it keeps its identity or, when that differs,
// its bytes: touched, given new permissions or another link, or the same
// bytes saved anew are no change; other bytes are, even of the same size
// with the modification time put back.
TEST_F(TempDirTest, AFileIsUnchangedWhileItHoldsTheSameBytes) {
  // FileUnchanged takes the path, the recorded identity and the bytes the file should hold. Where
  // the identity no longer matches, the cases show that the bytes decide.
  const std::string bytes = "v4.0\ntitle\n";
  const fs::path file = dir_ / "ws.WS1";
  struct Case {
    const char* name;
    std::function<void()> change;
    bool unchanged;
  };
  // Each lambda captures this by reference, and every round sets it again before the change runs.
  fs::file_time_type modified;
  const Case cases[] = {
      {"untouched", [] {}, true},
      {"touched", [&] { fs::last_write_time(file, modified + std::chrono::seconds(2)); }, true},
      {"new permissions", [&] { fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write); }, true},
      {"a second link", [&] { fs::create_hard_link(file, dir_ / "other.WS1"); }, true},
      {"the same bytes renamed into place", [&] { fs::rename(WriteFile("saving", bytes), file); }, true},
      {"the same size, the time put back",
       [&] {
         // This writes 11 bytes again and only the letter case differs, so neither the size nor
         // the restored modification time shows the change.
         WriteFile("ws.WS1", "v4.0\nTITLE\n");
         fs::last_write_time(file, modified);
       },
       false},
      {"another size", [&] { WriteFile("ws.WS1", bytes + "END\n"); }, false},
      {"a prefix of the bytes", [&] { WriteFile("ws.WS1", "v4.0\n"); }, false},
      {"gone", [&] { fs::remove(file); }, false},
      {"a folder in its place",
       [&] {
         fs::remove(file);
         fs::create_directory(file);
       },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // remove_all clears the folder that the last case leaves at the path. Removing other.WS1
    // undoes the hard-link case; fs::remove on a missing file returns false and does not throw.
    fs::remove_all(file);
    fs::remove(dir_ / "other.WS1");
    WriteFile("ws.WS1", bytes);
    modified = fs::last_write_time(file);
    const auto recorded = mFiles::GetFileIdentity(file);
    ASSERT_TRUE(recorded);
    testsupport::WaitPastChangeTime(file);
    c.change();
    EXPECT_EQ(mFiles::FileUnchanged(file, *recorded, bytes), c.unchanged);
  }
}

// A path whose parent folder is missing gives false, while the empty path throws
// NilObjectException.
TEST_F(TempDirTest, IsWriteOK) {
  const fs::path file = WriteFile("w.WS1", "x");
  EXPECT_TRUE(mFiles::IsWriteOK(file));
  EXPECT_FALSE(mFiles::IsWriteOK(dir_ / "missing" / "w.WS1"));
  EXPECT_THROW(mFiles::IsWriteOK(fs::path()), NilObjectException);
}

// The file is recognised by its header bytes, not its extension, so a copy named .txt still
// counts. The short file lacks the header's final zero byte, and nozero has a non-zero byte in its
// place.
TEST_F(TempDirTest, SQLiteRecognition) {
  const fs::path real = MakeDatabase("atoms.RDB", 3);
  const fs::path otherExt = dir_ / "atoms.txt";
  fs::copy_file(real, otherExt);
  EXPECT_TRUE(mDB::DatabaseFileIsSQLiteDatabase(real));
  EXPECT_TRUE(mDB::DatabaseFileIsSQLiteDatabase(otherExt));

  EXPECT_FALSE(mDB::DatabaseFileIsSQLiteDatabase(WriteFile("empty.RDB", "")));
  EXPECT_FALSE(mDB::DatabaseFileIsSQLiteDatabase(WriteFile("text.RDB", "data_quartz\n_cell_length_a 4.9\n")));
  EXPECT_FALSE(mDB::DatabaseFileIsSQLiteDatabase(WriteFile("short.RDB", "SQLite format 3")));
  EXPECT_FALSE(mDB::DatabaseFileIsSQLiteDatabase(
      WriteFile("nozero.RDB", std::string("SQLite format 3X") + std::string(100, '\0'))));
  // A folder, a missing file and the empty path all give false without throwing.
  EXPECT_FALSE(mDB::DatabaseFileIsSQLiteDatabase(dir_));
  EXPECT_FALSE(mDB::DatabaseFileIsSQLiteDatabase(dir_ / "missing.RDB"));
  EXPECT_FALSE(mDB::DatabaseFileIsSQLiteDatabase(fs::path()));
  // A named pipe is not read (reading it would block).
  const fs::path fifo = dir_ / "pipe.RDB";
  // mkfifo makes a named pipe with mode 0600 at the path.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_FALSE(mDB::DatabaseFileIsSQLiteDatabase(fifo));
  // The header is compared without regard to letter case.
  EXPECT_TRUE(mDB::DatabaseFileIsSQLiteDatabase(
      WriteFile("upper.RDB", std::string("SQLITE FORMAT 3", 15) + std::string(1, '\0') + "rest")));
}

TEST_F(TempDirTest, UnreadableFileIsNotADatabase) {
  const fs::path real = MakeDatabase("locked.RDB", 1);
  // Mode 0 takes every permission away, so any user but root is refused when opening the file.
  ASSERT_EQ(::chmod(real.c_str(), 0), 0);
  if (::geteuid() != 0) {
    EXPECT_FALSE(mDB::DatabaseFileIsSQLiteDatabase(real));
    std::unique_ptr<SQLiteDatabase> db;
    EXPECT_FALSE(mDB::OpenDatabaseFile(real, db));
    EXPECT_EQ(db, nullptr);
    return;
  }
  // Root reads every file: check as an unprivileged user in a child process.
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // The group is set before the user, because once setuid gives up root the process can no
    // longer change its group. Exit code 3 tells the parent to skip the test.
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(3);
    int code = 0;
    try {
      if (mDB::DatabaseFileIsSQLiteDatabase(real)) code = 1;
      std::unique_ptr<SQLiteDatabase> db;
      if (mDB::OpenDatabaseFile(real, db) || db) code = 1;
    } catch (...) {
      code = 2;
    }
    ::_exit(code);
  }
  const childdeadline::Ended ended = childdeadline::Wait(pid);
  // The status is read only once the wait reports that the child was actually waited for.
  ASSERT_TRUE(ended.waited);
  const int status = ended.status;
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == 3) GTEST_SKIP() << "cannot drop privileges here";
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1: answered true, 2: threw";
}

TEST_F(TempDirTest, OpenDatabaseFile) {
  std::unique_ptr<SQLiteDatabase> db;
  // Not a database: the reference is left untouched.
  EXPECT_FALSE(mDB::OpenDatabaseFile(WriteFile("x.RDB", "not a database at all"), db));
  EXPECT_EQ(db, nullptr);
  auto kept = std::make_unique<SQLiteDatabase>();
  SQLiteDatabase* before = kept.get();
  EXPECT_FALSE(mDB::OpenDatabaseFile(dir_ / "missing.RDB", kept));
  EXPECT_EQ(kept.get(), before);

  const fs::path real = MakeDatabase("Si.RDB", 4);
  ASSERT_TRUE(mDB::OpenDatabaseFile(real, db));
  ASSERT_NE(db, nullptr);
  EXPECT_TRUE(db->IsConnected());
  // The connected database keeps the path it was opened from.
  EXPECT_EQ(db->DatabaseFile, real);

  auto count = db->Prepare("SELECT COUNT(*) FROM DA");
  ASSERT_TRUE(count.Step());
  EXPECT_EQ(count.ColumnInt64(0), 4);

  auto rows = db->Prepare("SELECT * FROM DA ORDER BY exindex");
  // RequireColumn returns the column's index or throws DatabaseException, whereas ColumnIndex
  // answers -1 for a missing name. Names match in any letter case, so "x" finds X.
  const int name = rows.RequireColumn("Name");
  const int x = rows.RequireColumn("x");  // letters in any case
  const int type = rows.RequireColumn("AtmType");
  EXPECT_EQ(rows.ColumnIndex("Missing"), -1);
  EXPECT_THROW(rows.RequireColumn("Missing"), DatabaseException);
  for (int i = 1; i <= 4; ++i) {
    ASSERT_TRUE(rows.Step());
    EXPECT_EQ(rows.ColumnText(name), "Si" + std::to_string(i));
    // Exact equality holds because 0.125 * i is exactly representable and is stored as REAL.
    EXPECT_EQ(rows.ColumnDouble(x), 0.125 * i);
    EXPECT_EQ(rows.ColumnInt64(type), 14);
  }
  EXPECT_FALSE(rows.Step());
  // An index beyond the result's columns throws OutOfBoundsException, even after Step has returned
  // false.
  EXPECT_THROW(rows.ColumnDouble(99), OutOfBoundsException);
}

TEST_F(TempDirTest, BoundParametersAndReadOnly) {
  std::unique_ptr<SQLiteDatabase> db;
  ASSERT_TRUE(mDB::OpenDatabaseFile(MakeDatabase("p.RDB", 5), db));
  auto q = db->Prepare("SELECT Name FROM DA WHERE exindex >= ?1 AND Name <> ?2 ORDER BY exindex");
  q.Bind(1, 3);
  // Compared as a plain value, the text matches no Name, so exindex >= 3 alone picks Si3, Si4 and
  // Si5.
  q.Bind(2, std::string_view("Si4' OR '1'='1"));  // a value, never SQL text
  std::vector<std::string> names;
  while (q.Step()) names.push_back(q.ColumnText(0));
  EXPECT_EQ(names, (std::vector<std::string>{"Si3", "Si4", "Si5"}));

  EXPECT_THROW(db->Prepare("SELECT * FROM NoSuchTable"), DatabaseException);
  // The connection is read-only: writing fails with an exception, the file stays.
  auto w = db->Prepare("DELETE FROM DA");
  // The DELETE prepares without error and fails only when stepped. The count that follows shows
  // all 5 rows still there.
  EXPECT_THROW(w.Step(), DatabaseException);
  auto c = db->Prepare("SELECT COUNT(*) FROM DA");
  ASSERT_TRUE(c.Step());
  EXPECT_EQ(c.ColumnInt64(0), 5);
}

TEST_F(TempDirTest, DamagedDatabaseDoesNotConnect) {
  // The right header followed by garbage: recognised, but Connect fails and
  // the caller holds the new, unconnected database.
  std::string bytes(mDB::kSQLiteHeader);
  // With the right header and 4096 filler bytes, the file passes recognition but not connection.
  // Unlike the not-a-database cases, db now holds the new, unconnected object.
  bytes += std::string(4096, '\x5a');
  std::unique_ptr<SQLiteDatabase> db;
  EXPECT_FALSE(mDB::OpenDatabaseFile(WriteFile("bad.RDB", bytes), db));
  ASSERT_NE(db, nullptr);
  EXPECT_FALSE(db->IsConnected());
  // The failed connection leaves an error message, and any later Prepare throws.
  EXPECT_FALSE(db->ErrorMessage().empty());
  EXPECT_THROW(db->Prepare("SELECT 1"), DatabaseException);
}

TEST_F(TempDirTest, CancelCheckInterruptsARunningQuery) {
  const fs::path real = MakeDatabase("Si.RDB", 2);
  SQLiteDatabase db(real);
  int checks = 0;
  // The check captures cancelAfter by reference, so changing it at 532 changes the same check
  // without setting it again.
  int cancelAfter = 2;
  // Set before Connect: it holds for the connection made later.
  db.SetCancelCheck([&] { return ++checks > cancelAfter; });
  ASSERT_TRUE(db.Connect());
  // A count that never ends.
  constexpr const char* kEndless =
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n) SELECT COUNT(*) FROM n";
  auto endless = db.Prepare(kEndless);
  EXPECT_THROW(endless.Step(), DatabaseCanceledException);
  // The first two checks answer no and the third answers yes, at which point Step throws
  // DatabaseCanceledException.
  EXPECT_EQ(checks, 3);

  // A check that says no lets a query run to its end.
  cancelAfter = 1000000;
  auto count = db.Prepare("SELECT COUNT(*) FROM DA");
  ASSERT_TRUE(count.Step());
  EXPECT_EQ(count.ColumnInt64(0), 2);

  // Without a check nothing is asked.
  db.SetCancelCheck({});
  checks = 0;
  auto bounded = db.Prepare("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 100000) "
                            "SELECT COUNT(*) FROM n");
  ASSERT_TRUE(bounded.Step());
  EXPECT_EQ(bounded.ColumnInt64(0), 100000);
  EXPECT_EQ(checks, 0);
}

namespace {

// An empty subclass of TempDirTest, used only to group the write-ahead-log tests under their own
// name.
class WalDatabase : public TempDirTest {};

TEST_F(WalDatabase, ReadingLeavesNoLogFilesBesideIt) {
  // A database the suite left in write-ahead-log mode, its log checkpointed
  // away; names with characters that a URI would read otherwise.
  for (const char* name : {"wal.RDB", "a b?c#d%20.RDB"}) {
    SCOPED_TRACE(name);
    const fs::path db = dir_ / name;
    {
      sqlite3* w = nullptr;
      ASSERT_EQ(sqlite3_open(db.c_str(), &w), SQLITE_OK);
      ASSERT_EQ(sqlite3_exec(w, "PRAGMA journal_mode=WAL; CREATE TABLE DA (X REAL); INSERT INTO DA VALUES (1.5);",
                             nullptr, nullptr, nullptr),
                SQLITE_OK);
      sqlite3_close(w);
    }
    // Closing the writer's last connection has already checkpointed and removed the log. Checking
    // that here means any log found later came from the reader.
    ASSERT_FALSE(fs::exists(db.string() + "-wal"));
    std::unique_ptr<SQLiteDatabase> conn;
    ASSERT_TRUE(mDB::OpenDatabaseFile(db, conn));
    SQLiteStatement st = conn->Prepare("SELECT X FROM DA");
    ASSERT_TRUE(st.Step());
    EXPECT_EQ(st.ColumnDouble(0), 1.5);
    EXPECT_FALSE(fs::exists(db.string() + "-wal"));
    EXPECT_FALSE(fs::exists(db.string() + "-shm"));
    // The statement is emptied before the connection is reset, and the log files are checked again
    // once both are gone.
    st = SQLiteStatement();
    conn.reset();
    EXPECT_FALSE(fs::exists(db.string() + "-wal"));
    EXPECT_FALSE(fs::exists(db.string() + "-shm"));
  }
}

TEST_F(WalDatabase, ALogStillThereIsReadThrough) {
  // A writer still holds changes in its log: they are read.
  const fs::path db = dir_ / "live.RDB";
  sqlite3* w = nullptr;
  ASSERT_EQ(sqlite3_open(db.c_str(), &w), SQLITE_OK);
  // With automatic checkpoints turned off, the inserted row stays in the -wal file, and w stays
  // open until the end so the log is not folded back into the database.
  ASSERT_EQ(sqlite3_exec(w, "PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=0; CREATE TABLE DA (X REAL); "
                            "INSERT INTO DA VALUES (2.5);",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  ASSERT_TRUE(fs::exists(db.string() + "-wal"));
  std::unique_ptr<SQLiteDatabase> conn;
  ASSERT_TRUE(mDB::OpenDatabaseFile(db, conn));
  SQLiteStatement st = conn->Prepare("SELECT X FROM DA");
  ASSERT_TRUE(st.Step());
  // The value 2.5 exists only in the log, so reading it shows the reader saw the writer's log.
  EXPECT_EQ(st.ColumnDouble(0), 2.5);
  st = SQLiteStatement();
  conn.reset();
  sqlite3_close(w);
}

}  // namespace
