/*
 * Converts numbers to text and back with the locale-independent charconv routines. Val first scans
 * the extent of the number itself, and falls back to strtod only when the parsed value is out of a
 * double's range.
 */
#include "util/NumberText.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>

std::string Str(double x) {
  char buf[64];
  // The 1e15 bound keeps the cast to int64 in range. Examples: 3.0 gives "3", 0.1 gives "0.1",
  // 1e20 gives "1e+20".
  if (std::isfinite(x) && std::fabs(x) < 1e15 && x == std::trunc(x)) {
    // Whole-valued: plain digits; a negative zero is written as "0".
    auto r = std::to_chars(buf, buf + sizeof buf, static_cast<std::int64_t>(x));
    return std::string(buf, r.ptr);
  }
  auto r = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::general, 7);
  return std::string(buf, r.ptr);
}

std::string Str(std::int64_t x) {
  char buf[32];
  auto r = std::to_chars(buf, buf + sizeof buf, x);
  return std::string(buf, r.ptr);
}

double Val(std::string_view t) {
  std::size_t i = 0;
  const std::size_t n = t.size();
  auto digit = [&](std::size_t k) { return k < n && t[k] >= '0' && t[k] <= '9'; };
  while (i < n && (t[i] == ' ' || t[i] == '\t')) ++i;
  // Example: "  -2.5e3x" skips the blanks, takes the sign, "2", ".5" and "e3", and stops at x,
  // giving -2500.
  std::size_t start = i;
  if (i < n && (t[i] == '+' || t[i] == '-')) ++i;
  std::size_t mantissa = i;
  while (digit(i)) ++i;
  bool intDigits = i > mantissa;
  bool fracDigits = false;
  if (i < n && t[i] == '.') {
    std::size_t k = i + 1;
    while (digit(k)) ++k;
    fracDigits = k > i + 1;
    if (intDigits || fracDigits) i = k;
  }
  if (!intDigits && !fracDigits) return 0.0;
  // An exponent is taken only when at least one digit follows, so "1e" and "1e+" both read as 1.
  if (i < n && (t[i] == 'e' || t[i] == 'E')) {
    std::size_t k = i + 1;
    if (k < n && (t[k] == '+' || t[k] == '-')) ++k;
    if (digit(k)) {
      while (digit(k)) ++k;
      i = k;
    }
  }
  // from_chars takes no leading '+'.
  if (t[start] == '+') ++start;
  double value = 0.0;
  // The scan has already fixed the extent, so from_chars sees exactly the number's characters and
  // nothing after them.
  auto r = std::from_chars(t.data() + start, t.data() + i, value);
  if (r.ec == std::errc::result_out_of_range) {
    // Too large or too small for a double: strtod gives +-inf or 0.
    return std::strtod(std::string(t.substr(start, i - start)).c_str(), nullptr);
  }
  return value;
}
