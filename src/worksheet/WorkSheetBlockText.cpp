/*
 * Writes the worksheet file's number and text fields in plain decimal or fixed-width form, and
 * splits and checks the lines the block readers read. Values that would break the file's layout
 * are refused with a RuntimeException naming the field, so the file is not saved: infinity and
 * NaN, texts wider than their columns, and texts with line breaks or "END" lines. PlainNumberText
 * and SingleText both avoid exponents; PairsColumn calls PlainNumberText only to word its error
 * message.
 */
#include "worksheet/WorkSheetBlockText.h"

#include "platform/FileTypes.h"
#include "platform/RuntimeException.h"
#include "platform/Text.h"
#include "util/Formatting.h"
#include "util/NumberText.h"
#include "worksheet/WorkSheetLines.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

namespace worksheet {

namespace {

[[noreturn]] void RefuseNotFinite(std::string_view what) {
  throw RuntimeException("The value of " + std::string(what) +
                         " is not a finite number and cannot be kept in the WorkSheet file; the file was "
                         "not saved.");
}

// A number given as its significant digits and the decimal exponent of the
// first digit (digits "15", exponent -5 is 0.000015), in plain notation.
std::string PlainFromDigits(bool negative, std::string digits, int exponent) {
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  std::string s;
  if (exponent < 0) {
    s = "0." + std::string(static_cast<std::size_t>(-exponent - 1), '0') + digits;
  } else {
    const auto whole = static_cast<std::size_t>(exponent) + 1;
    if (digits.size() <= whole) {
      s = digits + std::string(whole - digits.size(), '0');
    } else {
      s = digits.substr(0, whole) + "." + digits.substr(whole);
    }
  }
  // A value whose digits are all zero gets no minus sign, so it is written as "0" and not "-0".
  if (negative && s.find_first_of("123456789") != std::string::npos) s.insert(0, "-");
  return s;
}

}  // namespace

std::string PlainNumberText(double x, std::string_view what) {
  if (!std::isfinite(x)) RefuseNotFinite(what);
  std::string t = Str(x);
  const auto e = t.find_first_of("eE");
  if (e == std::string::npos) return t;
  // Str's digits in scientific form: [-]d[.dddddd]e[+-]XX.
  const bool negative = t[0] == '-';
  // The sign is kept apart from the digits. For example, "-1.5e-05" gives mantissa "1.5" and
  // exponent -5, so the digits are "15".
  std::string mantissa = t.substr(negative ? 1 : 0, e - (negative ? 1 : 0));
  const int exponent = std::atoi(t.c_str() + e + 1);
  std::string digits;
  for (char c : mantissa)
    if (c >= '0' && c <= '9') digits += c;
  return PlainFromDigits(negative, digits, exponent);
}

std::string SingleText(float f, std::string_view what) {
  if (!std::isfinite(f)) RefuseNotFinite(what);
  const double d = static_cast<double>(f);
  // Whole values below 1e15 take Str's text for the Double.
  if (d == std::trunc(d) && std::fabs(d) < 1e15) return Str(d);
  char buf[128];
  // Without a precision, to_chars gives the shortest fixed text that reads back as f when read
  // straight into a float.
  auto r = std::to_chars(buf, buf + sizeof buf, f, std::chars_format::fixed);
  std::string s(buf, r.ptr);
  // The shortest text is made for a direct reading into a float; the file is
  // read through a Double, so make sure the two roundings agree.
  for (int precision = 1; static_cast<float>(Val(s)) != f && precision <= 120; ++precision) {
    // Each pass adds one decimal until the text, read as a Double and then narrowed, gives f
    // again; the loop stops after precision 120.
    r = std::to_chars(buf, buf + sizeof buf, f, std::chars_format::fixed, precision);
    s.assign(buf, r.ptr);
  }
  return s;
}

namespace {
// A template of `width` "@" characters for utility::FormatEx.
std::string Template(int width) { return std::string(static_cast<std::size_t>(width), '@'); }

[[noreturn]] void RefuseWidth(std::string_view what, std::string_view text, int width) {
  throw RuntimeException("The value " + Trim(text) + " of " + std::string(what) + " is wider than its " +
                         Str(width) + (width == 1 ? " column" : " columns") +
                         " in the WorkSheet file; the file was not saved.");
}
}  // namespace

std::string NumField(double x, int width, std::string_view what) {
  std::string t = utility::FormatEx(x, Template(width));
  // The width error shows the formatted text, trimmed.
  if (CharCount(t) > static_cast<std::size_t>(width)) RefuseWidth(what, t, width);
  return t;
}

std::string PairsColumn(double x, std::string_view what) {
  constexpr std::size_t kWidth = 10;
  if (!std::isfinite(x)) RefuseNotFinite(what);
  const double a = std::fabs(x);
  // The negated test also catches NaN, although NaN was already refused above.
  if (!(a < 1e9))
    throw RuntimeException("The value " + PlainNumberText(x, what) + " of " + std::string(what) +
                           " does not fit its 10 columns in the WorkSheet file (at most 999999999); the file was "
                           "not saved.");
  // FormatColumn holds the whole part as a float, which keeps every digit
  // below 2^24 only.
  if (a < 16777216.0) return mSubRoutines::FormatColumn(x, static_cast<int>(kWidth));
  // The same layout from the exact whole part: eight digits leave room for
  // one decimal (none after a minus sign), nine for none (a negative value
  // then loses its point as well).
  const std::string sign = x < 0 ? "-" : "";
  // Example: 20000000.96 gives "20000000.", which is 9 characters, so one decimal fits. The tenth
  // rounds to 10, so it carries into the whole part and the field becomes "20000001.0".
  double whole = std::floor(a);
  std::string text = sign + Str(whole) + ".";
  if (text.size() < kWidth) {
    double tenth = std::round((a - whole) * 10);
    if (tenth == 10) {
      whole += 1;
      tenth = 0;
      text = sign + Str(whole) + ".";
    }
    text += Str(tenth);
  }
  return text.substr(0, kWidth);
}

void RefuseLineBreaks(std::string_view text, std::string_view what) {
  if (text.find_first_of("\r\n") != std::string_view::npos)
    throw RuntimeException("The text of " + std::string(what) +
                           " holds a line break, which the WorkSheet file cannot keep; the file was not saved.");
}

std::string TextField(std::string_view text, int width, std::string_view what, bool decimalComma) {
  RefuseLineBreaks(text, what);
  std::string t = utility::FormatEx(text, Template(width), false);
  // The comma is changed before the width check, and the width error quotes the caller's text
  // rather than the padded field.
  if (decimalComma) utility::DecimalCommaToPeriod(t);
  if (CharCount(t) > static_cast<std::size_t>(width)) RefuseWidth(what, text, width);
  return t;
}

void RefuseEndLines(std::string_view text, std::string_view what) {
  // The loop relies on NextLine moving pos past each line it returns.
  for (std::size_t pos = 0; pos < text.size();) {
    if (platform::EqualsIgnoringCase(platform::NextLine(text, pos), "END"))
      throw RuntimeException("The text of " + std::string(what) +
                             " holds a line \"END\", which would end its block in the WorkSheet file; the file "
                             "was not saved.");
  }
}

// Example: "1 2 " gives the fields "1", "2" and "". A values line, which ends in a blank,
// therefore always has one empty field after its last value, and an empty line gives one empty
// field.
std::vector<std::string> BlankFields(std::string_view line) {
  std::vector<std::string> fields;
  std::size_t start = 0;
  for (;;) {
    const std::size_t blank = line.find(' ', start);
    if (blank == std::string_view::npos) {
      fields.emplace_back(line.substr(start));
      break;
    }
    fields.emplace_back(line.substr(start, blank - start));
    start = blank + 1;
  }
  return fields;
}

std::string Field(const std::vector<std::string>& fields, std::size_t k) {
  // Field 0 reads as empty, like any field past the end.
  if (k == 0 || k > fields.size()) return {};
  return Trim(fields[k - 1]);
}

bool IsNumberText(std::string_view text) {
  const std::string t = Trim(text);
  std::size_t i = 0;
  const std::size_t n = t.size();
  auto digit = [&](std::size_t k) { return k < n && t[k] >= '0' && t[k] <= '9'; };
  if (i < n && (t[i] == '+' || t[i] == '-')) ++i;
  bool any = false;
  while (digit(i)) {
    ++i;
    any = true;
  }
  if (i < n && t[i] == '.') {
    ++i;
    while (digit(i)) {
      ++i;
      any = true;
    }
  }
  // At least one digit must come before or after the point, so "5." and ".5" pass, but "." and "-"
  // fail.
  if (!any) return false;
  if (i < n && (t[i] == 'e' || t[i] == 'E')) {
    ++i;
    if (i < n && (t[i] == '+' || t[i] == '-')) ++i;
    // An exponent needs a digit: "1e" and "1e+" fail, while "1e+5" passes.
    if (!digit(i)) return false;
    while (digit(i)) ++i;
  }
  // Any text left over, as in "1.2.3" or "1.5x", makes the text not a number.
  return i == n;
}

}  // namespace worksheet
