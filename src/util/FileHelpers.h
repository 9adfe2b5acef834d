#pragma once
// File-item tests and file-name splitting (mFiles), and recognition and
// read-only opening of SQLite 3 database files (mDB).
//
// A file item is a std::filesystem::path; the empty path stands for "no
// item".  Nothing here keeps state or shows a message.
#include "util/SQLiteDatabase.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace mFiles {

// True when the item is given, exists and is not a folder.
bool FileExists(const std::filesystem::path& item);

// True when the item is given, exists and is a folder.
bool FolderExists(const std::filesystem::path& item);

// What tells one state of a file from another: the file itself (device and
// inode, new after a file was renamed into place), its size, its
// modification time and its change time to the nanosecond.  The change time
// cannot be set back, so it also tells an edit whose modification time was
// put back.
struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::int64_t size = 0;
  std::int64_t modifiedSeconds = 0;
  std::int64_t modifiedNanoseconds = 0;
  std::int64_t changedSeconds = 0;
  std::int64_t changedNanoseconds = 0;
  bool operator==(const FileIdentity&) const = default;
};

// The identity of the file the item names (a link is followed); nothing
// when the item is empty, missing or cannot be examined.
std::optional<FileIdentity> GetFileIdentity(const std::filesystem::path& item);

// Whether the file the item names is still as it was when it had the
// identity `recorded` and held `bytes`: the same identity, or a plain file
// that holds the same bytes (touched, linked, or saved anew with the same
// text, which is no change).  False for a missing or unreadable file.
bool FileUnchanged(const std::filesystem::path& item, const FileIdentity& recorded, std::string_view bytes);

// Whether the item can be written: an existing file or folder the process
// may write to.  Throws NilObjectException for the empty path.
bool IsWriteOK(const std::filesystem::path& item);

// The name from its last period to the end, period included ("my.model.cif"
// -> ".cif"); the empty text when the name has no period.
std::string GetExtension(std::string_view name);

// The name before its last period ("my.model.cif" -> "my.model"); the whole
// name when it has no period.
std::string GetWithoutExtension(std::string_view name);

// Picture format codes handed to the picture saver.
inline constexpr int kPictureFormatUnknown = 0;
inline constexpr int kPictureFormatPNG = 150;
inline constexpr int kPictureFormatJPEG = 151;
inline constexpr int kPictureFormatWMF = 300;
inline constexpr int kPictureFormatEMF = 301;
inline constexpr int kPictureFormatBMP = 350;
inline constexpr int kPictureFormatGIF = 402;
inline constexpr int kPictureFormatTIFF = 403;

// The format code of an extension given with its period, letters in any case
// (".png" 150, ".jpg"/".jpeg" 151, ".wmf" 300, ".emf" 301, ".bmp" 350,
// ".gif" 402, ".tif"/".tiff" 403); 0 for anything else.
int GetPictureFormatsWithExtension(std::string_view extension);

}  // namespace mFiles

namespace mDB {

// The 16 bytes every SQLite 3 database file starts with.
inline constexpr std::string_view kSQLiteHeader{"SQLite format 3\0", 16};

// True when the item is an existing file whose first 16 bytes are the
// SQLite 3 header (letters in any case).  A missing item, a folder, a file
// shorter than 16 bytes, another header, or a file that cannot be read all
// give false; nothing is thrown.
bool DatabaseFileIsSQLiteDatabase(const std::filesystem::path& item);

// When the item passes DatabaseFileIsSQLiteDatabase, `db` becomes a new
// read-only database on it (replacing what it held) and the result is
// whether it connected; a failed connection leaves the new, unconnected
// database in `db`.  Otherwise the result is false and `db` is left as it was.
bool OpenDatabaseFile(const std::filesystem::path& item, std::unique_ptr<SQLiteDatabase>& db);

}  // namespace mDB
