#include "worksheet/WorkSheetLines.h"

#include "platform/MsgBox.h"
#include "platform/RuntimeException.h"
#include "util/Formatting.h"
#include "util/NumberText.h"

#include <cmath>
#include <fstream>
#include <sstream>
#include <system_error>
#include <limits>

namespace worksheet {

bool ReadFileText(const std::filesystem::path& f, std::string& text) {
  // Only a regular file (a link to one included): a folder, a pipe or a
  // device is no worksheet, and reading a pipe or device could block or never end.
  std::error_code ec;
  if (!std::filesystem::is_regular_file(f, ec)) return false;
  std::ifstream in(f, std::ios::binary);
  if (!in) return false;
  std::ostringstream buffer;
  buffer << in.rdbuf();
  if (in.bad()) throw IOException("The WorkSheet file could not be read: " + f.string());
  text = std::move(buffer).str();
  return true;
}

bool FileChosen(const std::filesystem::path& f) {
  if (!f.empty()) return true;
  MsgBox("Selected file can't be accepted.");
  return false;
}

std::string LineReader::ReadLine() {
  if (pos_ >= text_.size()) return {};
  const std::size_t start = pos_;
  std::size_t end = start;
  while (end < text_.size() && text_[end] != '\n' && text_[end] != '\r') ++end;
  std::string line = text_.substr(start, end - start);
  if (end < text_.size()) {
    if (text_[end] == '\r' && end + 1 < text_.size() && text_[end + 1] == '\n')
      pos_ = end + 2;
    else
      pos_ = end + 1;
  } else {
    pos_ = end;
  }
  return line;
}

std::string Mid(std::string_view line, int column, int width) {
  if (column < 1 || width <= 0) return {};
  const std::size_t from = utility::CharOffset(line, static_cast<std::size_t>(column - 1));
  const std::string_view rest = line.substr(from);
  const std::size_t to = utility::CharOffset(rest, static_cast<std::size_t>(width));
  return std::string(rest.substr(0, to));
}

std::string Trim(std::string_view text) { return std::string(utility::TrimWhiteSpace(text)); }

std::int32_t ToInteger(double value) {
  if (std::isnan(value)) return 0;
  const double t = std::trunc(value);
  if (t >= static_cast<double>(std::numeric_limits<std::int32_t>::max()))
    return std::numeric_limits<std::int32_t>::max();
  if (t <= static_cast<double>(std::numeric_limits<std::int32_t>::min()))
    return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(t);
}

std::int32_t IntegerOf(std::string_view field) { return ToInteger(Val(field)); }

}  // namespace worksheet
