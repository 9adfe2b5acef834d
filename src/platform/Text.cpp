/*
 * Implements the shared ASCII case helpers, a whole-file reader and line splitting built on
 * NextLine.
 */
#include "platform/Text.h"

#include <cstdio>
#include <new>
#include <stdexcept>
#include <system_error>

namespace platform {

std::string AsciiLower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = AsciiLower(c);
  return out;
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
  return true;
}

bool ReadWholeFile(const std::filesystem::path& file, std::string& text) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(file, ec)) return false;
  std::FILE* fp = std::fopen(file.c_str(), "rb");
  if (!fp) return false;
  bool ok = true;
  try {
    std::string bytes;
    // When the size cannot be read, the string simply grows as chunks arrive; the size serves only
    // as a hint for reserve.
    const auto size = std::filesystem::file_size(file, ec);
    if (!ec) bytes.reserve(static_cast<std::size_t>(size));
    char buf[1 << 16];
    std::size_t got;
    while ((got = std::fread(buf, 1, sizeof buf, fp)) > 0) bytes.append(buf, got);
    ok = !std::ferror(fp);
    // The bytes are moved into text only after a clean read, so any failure leaves the caller's
    // text as it was.
    if (ok) text = std::move(bytes);
  } catch (const std::bad_alloc&) {
    ok = false;
  } catch (const std::length_error&) {
    ok = false;
  }
  std::fclose(fp);
  return ok;
}

std::vector<std::string_view> SplitLines(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t pos = 0;
  while (pos < text.size()) lines.push_back(NextLine(text, pos));
  return lines;
}

}  // namespace platform
