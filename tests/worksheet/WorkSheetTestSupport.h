#pragma once
// Helpers of the worksheet tests: a scratch folder per test, whole-file
// reading and writing, and the fixed-width field rules to build expected
// header lines.
#include "platform/Globals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace wstest {

namespace fs = std::filesystem;

inline std::string ReadBytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

inline void WriteBytes(const fs::path& p, const std::string& bytes) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out << bytes;
}

// `text` right-aligned in `width` columns (ASCII).
inline std::string R(const std::string& text, int width) {
  const int pad = width - static_cast<int>(text.size());
  return std::string(pad > 0 ? static_cast<std::size_t>(pad) : 0, ' ') + text;
}

// Lines joined, each ended by `eol`.
inline std::string JoinLines(const std::vector<std::string>& lines, const std::string& eol = "\n") {
  std::string s;
  for (const auto& l : lines) s += l + eol;
  return s;
}

// Every LF of an LF text replaced by `eol`.
inline std::string WithLineEnds(const std::string& lfText, const std::string& eol) {
  std::string s;
  for (char c : lfText) {
    if (c == '\n')
      s += eol;
    else
      s += c;
  }
  return s;
}

// A fresh folder per test, removed afterwards; the suite's Symmetry file
// global points into it (to a file that does not exist until a test writes it).
class ScratchFolder : public ::testing::Test {
protected:
  void SetUp() override {
    static std::atomic<int> counter{0};
    dir = fs::temp_directory_path() /
          ("lumivane-ws-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    fs::remove_all(dir);
    fs::create_directories(dir);
    savedSymmetryFile = mGlobals::gSymmetryFile;
    mGlobals::gSymmetryFile = dir / "Symmetry";
  }
  void TearDown() override {
    mGlobals::gSymmetryFile = savedSymmetryFile;
    if (immutable) {
      [[maybe_unused]] int rc = std::system(("chattr -i '" + immutable->string() + "' 2>/dev/null").c_str());
    }
    std::error_code ec;
    for (auto& entry : fs::recursive_directory_iterator(dir, ec))
      fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add, ec);
    fs::permissions(dir, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(dir, ec);
  }

  // Writes the suite's Symmetry file with the given lines.
  void WriteSymmetryFile(const std::vector<std::string>& lines) {
    WriteBytes(mGlobals::gSymmetryFile, JoinLines(lines));
  }

  // Makes `folder` refuse new files: by its permissions, or, for the
  // superuser (whom permissions do not stop), by the immutable attribute.
  // False when neither works here (chattr missing, or a file system such as
  // tmpfs or overlayfs that has no immutable attribute); the caller skips.
  bool MakeFolderUnwritable(const fs::path& folder) {
    std::error_code ec;
    fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec, ec);
    if (!ec && !CanCreateIn(folder)) return true;
    fs::permissions(folder, fs::perms::owner_all, ec);
    return MakeImmutable(folder) && !CanCreateIn(folder);
  }

  // Sets the immutable attribute on `p` (undone after the test).  False when
  // chattr is missing, the user may not set it, or the file system has no
  // such attribute (tmpfs, overlayfs); the caller then skips.
  bool MakeImmutable(const fs::path& p) {
    if (std::system(("chattr +i '" + p.string() + "' >/dev/null 2>&1").c_str()) != 0) return false;
    immutable = p;
    return true;
  }

  // The names in `folder`, sorted.
  std::vector<std::string> Names(const fs::path& folder) const {
    std::vector<std::string> names;
    for (auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  fs::path dir;
  std::optional<fs::path> immutable;

private:
  static bool CanCreateIn(const fs::path& folder) {
    const fs::path probe = folder / ".probe";
    std::ofstream out(probe);
    const bool ok = static_cast<bool>(out);
    out.close();
    std::error_code ec;
    fs::remove(probe, ec);
    return ok;
  }

  fs::path savedSymmetryFile;
};

}  // namespace wstest
