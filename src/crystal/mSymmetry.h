#pragma once
// Space-group names from the suite's Symmetry file, and the number of
// symmetry operations in an operation text.  Used while a worksheet is
// written back.  Nothing here keeps state: the file is read afresh on every
// lookup and never written.
//
// The Symmetry file: one space group per line (lines end at CR, LF or CR LF);
// columns 1 to 4 hold the number (blanks around it allowed), and the symbol
// starts in column 14 and runs to the first blank after it.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace mSymmetry {

// The number of symmetry operations in an operation text: 1 for a text that
// is empty or blank, otherwise the number of ";"-separated fields (a ";" at
// the end counts an empty last field).
std::int64_t Data_No(std::string_view ops);

// The display name of space group `no` from the suite's Symmetry file
// (mGlobals::gSymmetryFile): "62: Pnma", or "cif (62): Pnma" with cifStyle.
// "999: Special" when `no` does not start with a non-zero number (the file is
// then not touched); the empty text when no line of the file holds exactly
// `no` (compared ignoring case) in columns 1 to 4.
// Throws RuntimeException "Symmetry file not found." when the file does not
// exist (or is a folder) and "Couldn't open Symmetry file." when it cannot be
// opened.
std::string GetSymmetryName(std::string_view no, bool cifStyle);

// The same lookup in the given file.
std::string GetSymmetryName(const std::filesystem::path& symmetryFile, std::string_view no,
                            bool cifStyle);

// The suite's Symmetry file, read whole.  Throws RuntimeException "Symmetry
// file not found." when the file does not exist (or is a folder) and
// "Couldn't open Symmetry file." when it cannot be read.
class SymmetryFile {
public:
  static constexpr std::size_t npos = static_cast<std::size_t>(-1);
  explicit SymmetryFile(const std::filesystem::path& file);
  SymmetryFile(const SymmetryFile&) = delete;  // the lines point into the text
  SymmetryFile& operator=(const SymmetryFile&) = delete;
  // The index of the first line that holds exactly `no` (trimmed, compared
  // ignoring case) in columns 1 to 4; npos when none does.
  std::size_t FindGroup(std::string_view no) const;
  const std::vector<std::string_view>& Lines() const { return m_lines; }

private:
  std::string m_text;
  std::vector<std::string_view> m_lines;
};

// The display name taken from one line of the file: the number (columns 1 to
// 4, trimmed), ": " and the symbol (column 14 up to the first blank after it,
// trimmed); with cifStyle the number is written "cif (N)".
std::string FormatSymmetryLineToName(std::string_view line, bool cifStyle);

}  // namespace mSymmetry
