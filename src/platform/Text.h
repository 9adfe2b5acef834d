#pragma once
// Text helpers that every layer shares: ASCII case folding, the whole bytes
// of a file, and lines ended by CR, LF or CR LF.  Text is handled as bytes;
// only the ASCII letters A to Z change case.
#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

constexpr char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
constexpr char AsciiUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
std::string AsciiLower(std::string_view s);

// Letter-case-insensitive equality (ASCII letters), as the framework compares
// file types, extensions and keywords.
bool EqualsIgnoringCase(std::string_view a, std::string_view b);

// Reads the whole of a regular file (a link to one included) into `text`.
// False, with `text` unchanged, when the path is no regular file (a folder,
// a pipe or a device, which could block the reader), cannot be opened, fails
// while it is read, or does not fit in memory.
bool ReadWholeFile(const std::filesystem::path& file, std::string& text);

// The line of `text` that starts at `pos`, without its line end; `pos` moves
// past the line end (CR, LF or CR LF).  At or past the end of the text the
// line is empty and `pos` is text.size().  A text that ends with a line end
// has no empty line after it.
inline std::string_view NextLine(std::string_view text, std::size_t& pos) {
  if (pos >= text.size()) {
    pos = text.size();
    return {};
  }
  const std::size_t start = pos;
  std::size_t end = start;
  while (end < text.size() && text[end] != '\n' && text[end] != '\r') ++end;
  pos = end;
  if (pos < text.size()) {
    if (text[pos] == '\r' && pos + 1 < text.size() && text[pos + 1] == '\n') ++pos;
    ++pos;
  }
  return text.substr(start, end - start);
}

// Every line of `text` (see NextLine), as views into it.
std::vector<std::string_view> SplitLines(std::string_view text);

}  // namespace platform
