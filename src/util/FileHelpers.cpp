/*
 * Tests and reads file items through std::filesystem and POSIX calls. FileUnchanged builds on
 * GetFileIdentity: when the identity has changed, it compares the file's bytes.
 * DatabaseFileIsSQLiteDatabase builds on FileExists and screens files before OpenDatabaseFile
 * makes a database object. The format lookup is a fixed table.
 */
#include "util/FileHelpers.h"

#include "platform/FileTypes.h"
#include "platform/RuntimeException.h"

#include <array>
#include <cerrno>
#include <fcntl.h>
#include <fstream>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace mFiles {

bool FileExists(const std::filesystem::path& item) {
  if (item.empty()) return false;
  std::error_code ec;
  // With the error_code overload, a path that cannot be examined gives false instead of throwing.
  const auto st = std::filesystem::status(item, ec);
  return !ec && std::filesystem::exists(st) && !std::filesystem::is_directory(st);
}

bool FolderExists(const std::filesystem::path& item) {
  if (item.empty()) return false;
  std::error_code ec;
  return std::filesystem::is_directory(item, ec) && !ec;
}

std::optional<FileIdentity> GetFileIdentity(const std::filesystem::path& item) {
  if (item.empty()) return std::nullopt;
  struct stat st {};
  // ::stat follows a link and fails for a missing item, which gives no identity.
  if (::stat(item.c_str(), &st) != 0) return std::nullopt;
  FileIdentity id;
  id.device = static_cast<std::uint64_t>(st.st_dev);
  id.inode = static_cast<std::uint64_t>(st.st_ino);
  id.size = static_cast<std::int64_t>(st.st_size);
  id.modifiedSeconds = static_cast<std::int64_t>(st.st_mtim.tv_sec);
  id.modifiedNanoseconds = static_cast<std::int64_t>(st.st_mtim.tv_nsec);
  id.changedSeconds = static_cast<std::int64_t>(st.st_ctim.tv_sec);
  id.changedNanoseconds = static_cast<std::int64_t>(st.st_ctim.tv_nsec);
  return id;
}

bool FileUnchanged(const std::filesystem::path& item, const FileIdentity& recorded, std::string_view bytes) {
  const std::optional<FileIdentity> now = GetFileIdentity(item);
  if (!now) return false;
  // An identical identity counts as unchanged without reading the file.
  if (*now == recorded) return true;
  // A size that differs from the recorded bytes already proves a change, so nothing is read.
  if (now->size != static_cast<std::int64_t>(bytes.size())) return false;
  // Only a plain file is read (a pipe could block), without waiting on it.
  const int fd = ::open(item.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  // fstat checks the descriptor that was actually opened, not the path again.
  bool same = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  std::size_t at = 0;
  char buffer[1 << 16];
  while (same) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    // A read interrupted by a signal is retried.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // At end of file the result is equal only when every recorded byte was matched, which covers
      // a file that shrank after the stat; a read error gives false.
      same = n == 0 && at == bytes.size();
      break;
    }
    const auto got = static_cast<std::size_t>(n);
    // The bounds test makes a file that grew past the recorded bytes compare unequal.
    same = at + got <= bytes.size() && bytes.compare(at, got, std::string_view(buffer, got)) == 0;
    at += got;
  }
  ::close(fd);
  return same;
}

bool IsWriteOK(const std::filesystem::path& item) {
  // The empty path throws here instead of giving false.
  if (item.empty()) throw NilObjectException("No file item was given.");
  // A missing item or one without write permission gives false.
  return ::access(item.c_str(), W_OK) == 0;
}

std::string GetExtension(std::string_view name) {
  // The last period wins: for "a.tar.gz", the extension is ".gz".
  const auto dot = name.rfind('.');
  if (dot == std::string_view::npos) return {};
  return std::string(name.substr(dot));
}

std::string GetWithoutExtension(std::string_view name) {
  const auto dot = name.rfind('.');
  if (dot == std::string_view::npos) return std::string(name);
  return std::string(name.substr(0, dot));
}

int GetPictureFormatsWithExtension(std::string_view extension) {
  struct Entry { std::string_view ext; int code; };
  static constexpr std::array<Entry, 9> kFormats{{
      {".png", kPictureFormatPNG},   {".jpg", kPictureFormatJPEG}, {".jpeg", kPictureFormatJPEG},
      {".wmf", kPictureFormatWMF},   {".emf", kPictureFormatEMF},  {".bmp", kPictureFormatBMP},
      {".gif", kPictureFormatGIF},   {".tif", kPictureFormatTIFF}, {".tiff", kPictureFormatTIFF},
  }};
  for (const auto& e : kFormats)
    if (platform::EqualsIgnoringCase(e.ext, extension)) return e.code;
  return kPictureFormatUnknown;
}

}  // namespace mFiles

namespace mDB {

bool DatabaseFileIsSQLiteDatabase(const std::filesystem::path& item) {
  if (!mFiles::FileExists(item)) return false;
  // Only a plain file is read: a pipe or device could block the reader.
  std::error_code ec;
  // FileExists also accepts pipes and devices, so this check narrows the test to regular files.
  if (!std::filesystem::is_regular_file(item, ec)) return false;
  std::ifstream in(item, std::ios::binary);
  if (!in) return false;  // exists but cannot be read
  std::array<char, 16> head{};
  in.read(head.data(), static_cast<std::streamsize>(head.size()));
  // A file shorter than 16 bytes gives false.
  if (in.gcount() != static_cast<std::streamsize>(head.size())) return false;
  // All 16 bytes are compared, including the final NUL.
  return platform::EqualsIgnoringCase(std::string_view(head.data(), head.size()), kSQLiteHeader);
}

bool OpenDatabaseFile(const std::filesystem::path& item, std::unique_ptr<SQLiteDatabase>& db) {
  if (!DatabaseFileIsSQLiteDatabase(item)) return false;
  // `db` is replaced before Connect, so a failed connection still leaves the new object.
  db = std::make_unique<SQLiteDatabase>(item);
  return db->Connect();
}

}  // namespace mDB
