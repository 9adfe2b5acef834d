#pragma once
// Putting a composed worksheet text into its file.
//
// The text normally goes to a new file beside the worksheet, is flushed to
// the disk and renamed over the worksheet, so a failure at any step leaves
// the old file as it was.  Where that cannot work the text is written into
// the existing file instead: when no file can be created beside it (a
// writable worksheet in a folder that is not), and when the worksheet has
// more than one hard link, whose other names a rename would leave on the
// old text.
#include <filesystem>
#include <functional>
#include <string_view>

namespace worksheet {

enum class WriteResult {
  Done,
  NotCreated,  // no file could be created or opened for writing
  NotWritten,  // a write, the flush or the close failed
  Changed,     // the file was no longer the one expected: nothing was written
};

// Asked just before the file is replaced or written over: whether it is
// still the one the caller last read or wrote.
using StillUnchanged = std::function<bool()>;

// The moments of a save at which a test acts as another program or a kill
// would.
enum class SaveMoment {
  // The new text is ready (beside the file, or in memory with the old bytes
  // read for a save in place); the last check that the file is unchanged
  // comes next.
  BeforeReplacing,
  // Written in place, padded to the old length; not yet cut to its own.
  WrittenInPlace,
};
// Called at each SaveMoment when set; for tests only (nothing by default).
void SetSaveMomentHook(std::function<void(SaveMoment)> hook);

// Creates the file `path`, which must not exist yet, for writing: its
// descriptor, or -1 with errno set.
using CreateNewFile = int (*)(const char* path);
int CreateNewFileForWriting(const char* path);

// Removes from `folder` the files ".lumivane-saving-<pid>-<n>" that a save
// of this program left when it was stopped part way: only regular files of
// this user whose process has ended.
void RemoveLeftoverSavingFiles(const std::filesystem::path& folder);

// Makes `text` the whole contents of the file f (a symbolic link is
// followed and stays a link).  A new file beside f is made with `create`.
// A file written beside f takes the old file's permissions (and, where
// allowed, its owner); a file written in place keeps them.  Written in
// place, the old bytes are read first (a file that cannot be read is not
// written: NotCreated) and the space is reserved where the file system can,
// so a full disk is mostly found before the old text is touched; a write
// that fails all the same (a full disk, the file-size limit) puts the old
// bytes, length and modification time back and gives NotWritten.  A text
// shorter than the old one is written padded to the old length with line
// ends (blank lines, which the worksheet reader skips) and then cut to its
// own length, so at no moment, a kill included, does the file hold the new
// text followed by old bytes.  When `unchanged` is given it is asked just
// before the file is replaced (after the new file is written and synced) or
// written over in place; when it says no, nothing is written, the new file
// is removed, and the result is Changed.  A failed write
// through a new file removes that file at once.  Leftovers of stopped saves
// beside f are removed first (RemoveLeftoverSavingFiles).  A process that
// saves under a file-size limit must ignore SIGXFSZ
// (platform::IgnoreFileSizeLimitSignal) to see the limit as a failed write.
WriteResult WriteWholeFile(const std::filesystem::path& f, std::string_view text,
                           CreateNewFile create = CreateNewFileForWriting, const StillUnchanged& unchanged = {});

}  // namespace worksheet
