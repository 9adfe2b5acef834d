#include "crystal/mSymmetry.h"

#include "platform/FileTypes.h"
#include "platform/Globals.h"
#include "platform/RuntimeException.h"
#include "util/FileHelpers.h"
#include "util/Formatting.h"
#include "util/NumberText.h"

#include <fstream>
#include <iterator>

namespace mSymmetry {
namespace {

using utility::TrimWhiteSpace;

// Byte offset of character `index` (0-based, UTF-8 code points) in the text,
// or the text's length when it has fewer characters.
std::size_t CharOffset(std::string_view s, std::size_t index) {
  std::size_t pos = 0;
  for (std::size_t n = 0; n < index && pos < s.size(); ++n) {
    ++pos;
    while (pos < s.size() && (static_cast<unsigned char>(s[pos]) & 0xC0) == 0x80) ++pos;
  }
  return pos;
}

// Characters from column `from` (1-based) on, `count` of them at most.
std::string_view Columns(std::string_view s, std::size_t from, std::size_t count) {
  const std::size_t begin = CharOffset(s, from - 1);
  const std::string_view rest = s.substr(begin);
  return rest.substr(0, CharOffset(rest, count));
}

}  // namespace

std::int64_t Data_No(std::string_view ops) {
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

std::string GetSymmetryName(const std::filesystem::path& symmetryFile, std::string_view no,
                            bool cifStyle) {
  if (Val(no) == 0) return "999: Special";

  if (!mFiles::FileExists(symmetryFile))
    throw RuntimeException("Symmetry file not found.");

  std::ifstream in(symmetryFile, std::ios::binary);
  if (!in) throw RuntimeException("Couldn't open Symmetry file.");
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());

  // Lines end at CR, LF or CR LF.
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find_first_of("\r\n", pos);
    if (end == std::string::npos) end = text.size();
    const std::string_view line(text.data() + pos, end - pos);
    if (platform::EqualsIgnoringCase(TrimWhiteSpace(Columns(line, 1, 4)), no))
      return FormatSymmetryLineToName(line, cifStyle);
    pos = end;
    if (pos < text.size() && text[pos] == '\r') ++pos;
    if (pos < text.size() && text[pos] == '\n') ++pos;
  }
  return {};
}

}  // namespace mSymmetry
