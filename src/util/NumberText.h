#pragma once
// The default conversions between numbers and text.  Locale never changes
// them: "." is the decimal mark and there is no digit grouping.
#include <cstdint>
#include <string>
#include <string_view>

// A whole-valued number below 1e15 in magnitude as plain digits; any other
// value with 7 significant digits in the shortest form, in exponent form
// ("e") only where C's %.7g would use it.
std::string Str(double x);
std::string Str(std::int64_t x);
inline std::string Str(int x) { return Str(static_cast<std::int64_t>(x)); }

// Skips leading blanks and reads the longest leading decimal number (sign,
// digits, ".", digits and an exponent if one follows); 0 when there is none.
double Val(std::string_view text);
