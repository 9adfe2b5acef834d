#pragma once
// Line and column access for the worksheet text file.
//
// The file is read whole into memory and split into lines at CR, LF or the
// pair CR LF, so files written on any platform read alike.  Columns count
// characters (UTF-8 code points) from 1, as the fixed-column header lines do.
#include "util/Formatting.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace worksheet {

// The whole file f as bytes into `text`.  False when f is not a regular file
// (missing, a folder, a pipe or device) or cannot be opened; a failure while
// reading an opened file throws IOException.
bool ReadFileText(const std::filesystem::path& f, std::string& text);

// True when a file was chosen (its path is not empty); otherwise tells the
// user "Selected file can't be accepted." and gives false.
bool FileChosen(const std::filesystem::path& f);

// Reads lines from a text held in memory.  Reading past the end gives empty
// lines, so a short file reads like one padded with empty lines.
class LineReader {
public:
  explicit LineReader(std::string text) : text_(std::move(text)) {}

  // True when every line has been read (a final line end starts no new line).
  bool AtEnd() const { return pos_ >= text_.size(); }
  // The next line without its line end; the empty text at the end.
  std::string ReadLine();

private:
  std::string text_;
  std::size_t pos_ = 0;
};

// The `width` characters of `line` that start at column `column` (from 1);
// columns beyond the end of the line read as nothing.
std::string Mid(std::string_view line, int column, int width);

// The number of characters (UTF-8 code points) of a text.
using utility::CharCount;

// The text without leading and trailing white space (blank, tab, CR, LF, VT, FF).
std::string Trim(std::string_view text);

// A number read from a field as a 32-bit Integer: the whole part (towards
// zero), held to the Integer range; 0 for a value that is not a number.
std::int32_t ToInteger(double value);

// The leading number of a field (Val) as an Integer.
std::int32_t IntegerOf(std::string_view field);

}  // namespace worksheet
