#include "worksheet/WorkSheetFileWriting.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace fs = std::filesystem;

namespace worksheet {

namespace {

std::function<void(SaveMoment)>& MomentHook() {
  static std::function<void(SaveMoment)> hook;
  return hook;
}

void At(SaveMoment moment) {
  if (MomentHook()) MomentHook()(moment);
}

// Writes all of `text` from the start of the file; false on an error.
// `written` tells how many bytes reached the file, an error or not.
bool WriteAll(int fd, std::string_view text, std::size_t& written) {
  written = 0;
  while (written < text.size()) {
    const ssize_t n = ::pwrite(fd, text.data() + written, text.size() - written, static_cast<off_t>(written));
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) {
      errno = EIO;
      return false;
    }
    written += static_cast<std::size_t>(n);
  }
  return true;
}

bool WriteAll(int fd, std::string_view text) {
  std::size_t written = 0;
  return WriteAll(fd, text, written);
}

// The whole contents of the open file `fd`; false when it cannot be read.
bool ReadAll(int fd, std::string& bytes) {
  bytes.clear();
  char buffer[1 << 16];
  for (;;) {
    const ssize_t n = ::pread(fd, buffer, sizeof buffer, static_cast<off_t>(bytes.size()));
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) return true;
    bytes.append(buffer, static_cast<std::size_t>(n));
  }
}

// Flushes and closes `fd`; false when either fails (the descriptor is closed in any case).
bool SyncAndClose(int fd) {
  const bool synced = ::fsync(fd) == 0;
  const bool closed = ::close(fd) == 0;
  return synced && closed;
}

// Puts the old contents back into a file whose writing in place failed:
// the bytes that may have been overwritten (the first `overwritten`, or all
// when the file was already cut to the new length), the old length, and
// the old modification time, so the file is as it was before the save.
void RestoreInPlace(int fd, const std::string& old, std::size_t overwritten, bool truncated,
                    const struct stat& before) {
  const std::size_t end = truncated ? old.size() : std::min(overwritten, old.size());
  std::size_t ignored = 0;
  WriteAll(fd, std::string_view(old).substr(0, end), ignored);
  [[maybe_unused]] const int cut = ::ftruncate(fd, static_cast<off_t>(old.size()));
  ::fsync(fd);
  const struct timespec times[2] = {before.st_atim, before.st_mtim};
  ::futimens(fd, times);
}

// Writes `text` over the contents of the existing file `target`.  The old
// bytes are kept first; a write that fails puts them back.
WriteResult WriteInPlace(const fs::path& target, std::string_view text, const StillUnchanged& unchanged) {
  const int fd = ::open(target.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) return WriteResult::NotCreated;
  struct stat before {};
  std::string old;
  if (::fstat(fd, &before) != 0 || !ReadAll(fd, old)) {
    ::close(fd);
    return WriteResult::NotCreated;
  }
  At(SaveMoment::BeforeReplacing);
  if (unchanged && !unchanged()) {
    ::close(fd);
    return WriteResult::Changed;
  }
  // A shorter text covers the old tail with blank lines in the same write,
  // and only then is the file cut to the text's length: a kill between the
  // two leaves the whole new worksheet followed by lines the reader skips.
  std::string padded(text);
  if (padded.size() < old.size()) padded.append(old.size() - padded.size(), '\n');
  // Reserve the space without changing the file: a full disk or quota then
  // stops the save while the old text is still whole.  File systems that
  // cannot reserve space are written all the same.
  if (!padded.empty() && ::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(padded.size())) != 0 &&
      (errno == ENOSPC || errno == EDQUOT || errno == EFBIG)) {
    ::close(fd);
    return WriteResult::NotWritten;
  }
  std::size_t written = 0;
  bool truncated = false;
  // Synced before the cut, so that the disk never holds the cut without
  // the text.
  bool done = WriteAll(fd, padded, written) && ::fsync(fd) == 0;
  if (done) {
    At(SaveMoment::WrittenInPlace);
    done = ::ftruncate(fd, static_cast<off_t>(text.size())) == 0;
    truncated = done;
  }
  if (done) done = ::fsync(fd) == 0;
  if (!done) RestoreInPlace(fd, old, written, truncated, before);
  const bool closed = ::close(fd) == 0;
  return done && closed ? WriteResult::Done : WriteResult::NotWritten;
}

constexpr std::string_view kTempPrefix = ".lumivane-saving-";

// The process number in the name of a file this program saves through,
// ".lumivane-saving-<pid>-<n>"; 0 for any other name.
pid_t SavingFileProcess(std::string_view name) {
  if (name.substr(0, kTempPrefix.size()) != kTempPrefix) return 0;
  name.remove_prefix(kTempPrefix.size());
  const std::size_t dash = name.find('-');
  if (dash == 0 || dash == std::string_view::npos || dash + 1 == name.size()) return 0;
  const auto digits = [](std::string_view t) { return t.find_first_not_of("0123456789") == std::string_view::npos; };
  if (!digits(name.substr(0, dash)) || !digits(name.substr(dash + 1)) || dash > 9) return 0;
  pid_t pid = 0;
  for (char c : name.substr(0, dash)) pid = pid * 10 + (c - '0');
  return pid;
}

}  // namespace

void SetSaveMomentHook(std::function<void(SaveMoment)> hook) { MomentHook() = std::move(hook); }

void RemoveLeftoverSavingFiles(const fs::path& folder) {
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    const pid_t pid = SavingFileProcess(name);
    if (pid <= 0 || pid == ::getpid()) continue;
    // Only the file of a save whose process has ended: a running program
    // may be writing its own at this moment.
    if (::kill(pid, 0) == 0 || errno != ESRCH) continue;
    struct stat st {};
    if (::lstat(it->path().c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) continue;
    ::unlink(it->path().c_str());
  }
}

int CreateNewFileForWriting(const char* path) { return ::open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666); }

WriteResult WriteWholeFile(const fs::path& f, std::string_view text, CreateNewFile create,
                           const StillUnchanged& unchanged) {
  std::error_code ec;
  fs::path target = f;
  if (fs::is_symlink(f, ec)) {
    const fs::path resolved = fs::canonical(f, ec);
    if (!ec) target = resolved;
  }
  const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
  RemoveLeftoverSavingFiles(folder);
  struct stat old {};
  const bool existed = ::stat(target.c_str(), &old) == 0;
  if (existed && old.st_nlink > 1) return WriteInPlace(target, text, unchanged);

  static std::atomic<unsigned> counter{0};
  fs::path temp;
  int fd = -1;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    temp = folder / (std::string(kTempPrefix) + std::to_string(::getpid()) + "-" + std::to_string(counter.fetch_add(1)));
    fd = create(temp.c_str());
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) return existed ? WriteInPlace(target, text, unchanged) : WriteResult::NotCreated;

  auto fail = [&temp]() {
    ::unlink(temp.c_str());
    return WriteResult::NotWritten;
  };
  if (existed) {
    if (::fchmod(fd, old.st_mode & 07777) != 0) {
      ::close(fd);
      return fail();
    }
    [[maybe_unused]] int ignored = ::fchown(fd, old.st_uid, old.st_gid);  // only possible for some users
  }
  if (!WriteAll(fd, text)) {
    ::close(fd);
    return fail();
  }
  if (!SyncAndClose(fd)) return fail();
  // Another program may have saved the file while this text was written.
  At(SaveMoment::BeforeReplacing);
  if (unchanged && !unchanged()) {
    ::unlink(temp.c_str());
    return WriteResult::Changed;
  }
  if (::rename(temp.c_str(), target.c_str()) != 0) return fail();
  // Make the rename itself durable.
  const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return WriteResult::Done;
}

}  // namespace worksheet
