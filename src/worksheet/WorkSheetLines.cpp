/*
 * Reads a worksheet file whole and offers the helpers that walk it. ReadFileText fills a string
 * that a LineReader then splits into lines. Mid cuts fields out of a line by character column, and
 * Trim, ToInteger and IntegerOf turn a field into clean text or a clamped 32-bit number.
 */
#include "worksheet/WorkSheetLines.h"

#include "platform/MsgBox.h"
#include "platform/RuntimeException.h"
#include "platform/Text.h"
#include "util/Formatting.h"
#include "util/NumberText.h"

#include <cmath>
#include <fstream>
#include <system_error>
#include <limits>

namespace worksheet {

bool ReadFileText(const std::filesystem::path& f, std::string& text) {
  // Only a regular file (a link to one included): a folder, a pipe or a
  // device is no worksheet, and reading a pipe or device could block or never end.
  if (platform::ReadWholeFile(f, text)) return true;
  std::error_code ec;
  // Reached only when ReadWholeFile failed. A path that is no regular file, or that will not open,
  // gives false, while a regular file that opens but still could not be read throws.
  if (!std::filesystem::is_regular_file(f, ec) || !std::ifstream(f, std::ios::binary)) return false;
  throw IOException("The WorkSheet file could not be read: " + f.string());
}

bool FileChosen(const std::filesystem::path& f) {
  if (!f.empty()) return true;
  MsgBox("Selected file can't be accepted.");
  return false;
}

std::string LineReader::ReadLine() { return std::string(platform::NextLine(text_, pos_)); }

std::string Mid(std::string_view line, int column, int width) {
  if (column < 1 || width <= 0) return {};
  // Columns and widths count characters, and CharOffset turns that count into a byte offset. For
  // example, Mid("héllo", 2, 3) starts at byte 1 and takes three characters, four bytes because é
  // has two, giving "éll".
  const std::size_t from = utility::CharOffset(line, static_cast<std::size_t>(column - 1));
  const std::string_view rest = line.substr(from);
  const std::size_t to = utility::CharOffset(rest, static_cast<std::size_t>(width));
  return std::string(rest.substr(0, to));
}

std::string Trim(std::string_view text) { return std::string(utility::TrimWhiteSpace(text)); }

std::int32_t ToInteger(double value) {
  if (std::isnan(value)) return 0;
  const double t = std::trunc(value);
  // Clamped before the cast, because converting a double outside the int32 range is undefined: 3e9
  // gives 2147483647, and -7.9 truncates to -7.
  if (t >= static_cast<double>(std::numeric_limits<std::int32_t>::max()))
    return std::numeric_limits<std::int32_t>::max();
  if (t <= static_cast<double>(std::numeric_limits<std::int32_t>::min()))
    return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(t);
}

std::int32_t IntegerOf(std::string_view field) { return ToInteger(Val(field)); }

}  // namespace worksheet
