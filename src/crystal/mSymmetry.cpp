/*
 * Looks up space-group display names in the Symmetry file and counts the operations in a
 * ';'-separated operation text. GetSymmetryName returns early for a zero number, otherwise reads
 * the whole file into a SymmetryFile, finds the first matching line with FindGroup, and builds the
 * name from that line with FormatSymmetryLineToName. Each lookup builds a new SymmetryFile, so
 * nothing is shared between calls.
 */
#include "crystal/mSymmetry.h"

#include "platform/FileTypes.h"
#include "platform/Text.h"
#include "platform/Globals.h"
#include "platform/RuntimeException.h"
#include "util/FileHelpers.h"
#include "util/Formatting.h"
#include "util/NumberText.h"


namespace mSymmetry {
namespace {

using utility::TrimWhiteSpace;

// Characters from column `from` (1-based) on, `count` of them at most.
std::string_view Columns(std::string_view s, std::size_t from, std::size_t count) {
  // The second CharOffset counts within rest, not within s, so count is measured from column from
  // onward.
  const std::string_view rest = s.substr(utility::CharOffset(s, from - 1));
  return rest.substr(0, utility::CharOffset(rest, count));
}

}  // namespace

std::int64_t Data_No(std::string_view ops) {
  // A blank text counts as one operation rather than 0; otherwise each ';' adds a field, so
  // "x,y,z;-x,-y,z" gives 2 and "x,y,z;" also gives 2.
  if (TrimWhiteSpace(ops).empty()) return 1;
  std::int64_t fields = 1;
  for (char c : ops)
    if (c == ';') ++fields;
  return fields;
}

std::string FormatSymmetryLineToName(std::string_view line, bool cifStyle) {
  const std::string_view number = TrimWhiteSpace(Columns(line, 1, 4));
  std::string_view symbol = Columns(line, 14, std::string_view::npos);
  symbol = symbol.substr(0, symbol.find(' '));  // up to the first blank, or the line's end
  symbol = TrimWhiteSpace(symbol);

  std::string head = cifStyle ? "cif (" + std::string(number) + ")" : std::string(number);
  return head + ": " + std::string(symbol);
}

std::string GetSymmetryName(std::string_view no, bool cifStyle) {
  return GetSymmetryName(mGlobals::gSymmetryFile, no, cifStyle);
}

SymmetryFile::SymmetryFile(const std::filesystem::path& file) {
  // Existence is checked before reading, so a missing file and an unreadable one raise different
  // messages.
  if (!mFiles::FileExists(file)) throw RuntimeException("Symmetry file not found.");
  if (!platform::ReadWholeFile(file, m_text)) throw RuntimeException("Couldn't open Symmetry file.");
  // The views in m_lines point into m_text, so m_text must not be changed after this point.
  m_lines = platform::SplitLines(m_text);
}

std::size_t SymmetryFile::FindGroup(std::string_view no) const {
  for (std::size_t i = 0; i < m_lines.size(); ++i)
    if (platform::EqualsIgnoringCase(TrimWhiteSpace(Columns(m_lines[i], 1, 4)), no)) return i;
  return npos;
}

std::string GetSymmetryName(const std::filesystem::path& symmetryFile, std::string_view no,
                            bool cifStyle) {
  // A zero value returns before the file is opened, so this case cannot throw.
  if (Val(no) == 0) return "999: Special";
  const SymmetryFile file(symmetryFile);
  const std::size_t i = file.FindGroup(no);
  // An unmatched number gives the empty text, not an exception.
  return i == SymmetryFile::npos ? std::string() : FormatSymmetryLineToName(file.Lines()[i], cifStyle);
}

}  // namespace mSymmetry
