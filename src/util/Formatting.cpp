#include "util/Formatting.h"

#include "platform/RuntimeException.h"
#include "platform/Text.h"
#include "util/NumberText.h"

#include <charconv>
#include <cmath>

namespace {

using utility::CharCount;

// True for the first byte of a UTF-8 character (anything but a continuation byte).
bool StartsChar(char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }

// The first `count` characters of the text.
std::string_view LeftChars(std::string_view s, std::size_t count) {
  return s.substr(0, utility::CharOffset(s, count));
}

void FirstCommaToPeriod(std::string& s) {
  auto pos = s.find(',');
  if (pos != std::string::npos) s[pos] = '.';
}

// A whole number held in a double, written as plain digits.
std::string WholeDigits(double whole) {
  char buf[400];
  auto r = std::to_chars(buf, buf + sizeof buf, whole, std::chars_format::fixed, 0);
  return std::string(buf, r.ptr);
}

}  // namespace

namespace utility {

std::string FormatEx(double x, std::string_view tmpl) {
  if (std::fabs(x) < 0.000001) x = 0.0;  // also turns -0 into +0
  if (!(std::fabs(x) < 1000000.0)) throw RuntimeException(kTooLargeMessage);
  return FormatEx(DoubleToString(x), tmpl, true);
}

std::string FormatEx(std::string_view text, std::string_view tmpl, bool commaToPeriod) {
  const auto w = static_cast<std::int64_t>(CharCount(tmpl));
  const auto d = w - static_cast<std::int64_t>(CharCount(text));
  std::string result;
  if (!tmpl.empty() && tmpl.front() == '!') {
    result.assign(text);
    if (d - 1 > 0) result.append(static_cast<std::size_t>(d - 1), ' ');
  } else {
    if (d > 0) result.assign(static_cast<std::size_t>(d), ' ');
    result.append(text);
  }
  if (commaToPeriod) FirstCommaToPeriod(result);
  return result;
}

std::string FormatEx(std::string_view text, std::string_view tmpl) {
  return FormatEx(text, tmpl, true);
}

std::string FormatEx(std::string_view text) {
  std::string result(text);
  FirstCommaToPeriod(result);
  return result;
}

void DecimalCommaToPeriod(std::string& text) {
  const auto pos = text.find(',');
  if (pos != std::string::npos && text.find(',', pos + 1) == std::string::npos) text[pos] = '.';
}

std::string DoubleToString(double x) {
  std::string t = Str(x);
  if (t.find_first_of("eE") == std::string::npos) return t;
  // Fixed-point, rounded to six decimals, trailing zeros after the first
  // decimal dropped; at least one digit before the period.
  char buf[400];
  auto r = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::fixed, 6);
  std::string s(buf, r.ptr);
  auto dot = s.find('.');
  if (dot != std::string::npos) {
    std::size_t keep = s.size();
    while (keep > dot + 2 && s[keep - 1] == '0') --keep;
    s.resize(keep);
  }
  // A negative number that rounds to zero is written without its sign.
  if (s.size() > 1 && s[0] == '-' && s.find_first_of("123456789") == std::string::npos)
    s.erase(0, 1);
  return s;
}

int Bool2Int(bool value) { return value ? 1 : 0; }

std::size_t CharCount(std::string_view text) {
  std::size_t n = 0;
  for (char c : text)
    if (StartsChar(c)) ++n;
  return n;
}

std::size_t CharOffset(std::string_view text, std::size_t index) {
  std::size_t count = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (StartsChar(text[i])) {
      if (count == index) return i;
      ++count;
    }
  }
  return text.size();
}

std::string_view TrimWhiteSpace(std::string_view text) {
  std::size_t b = 0, e = text.size();
  while (b < e && IsWhiteSpace(text[b])) ++b;
  while (e > b && IsWhiteSpace(text[e - 1])) --e;
  return text.substr(b, e - b);
}

}  // namespace utility

namespace mSubRoutines {

std::string FormatColumn(double x, int width) {
  if (width <= 0) return {};
  const auto cut = [width](std::string s) {
    return std::string(LeftChars(s, static_cast<std::size_t>(width)));
  };
  if (!std::isfinite(x)) return cut(Str(x));

  const double a = std::fabs(x);
  // The whole part is held in single precision.
  float whole = static_cast<float>(std::floor(a));
  auto prefixOf = [x](float w) {
    return std::string(x < 0 ? "-" : "") + WholeDigits(static_cast<double>(w)) + ".";
  };
  // A negative number that shows no digit but 0 in the field is written as
  // 0, without its sign: "-0.0000000" would read back as -0 and be written
  // "0.00000000" the next time.
  auto signedZeroAsZero = [x, width](std::string text) {
    if (x < 0 && text.find_first_of("123456789") == std::string::npos) return FormatColumn(0.0, width);
    return text;
  };
  std::string prefix = prefixOf(whole);
  const auto n = static_cast<std::int64_t>(width) - static_cast<std::int64_t>(prefix.size());
  if (n < 1) return signedZeroAsZero(cut(prefix));

  // The decimals come from a 64-bit integer: at most 18 digits, the rest of
  // a wider field is filled with zeros.
  const int digits = static_cast<int>(n < 18 ? n : 18);
  const double scale = std::pow(10.0, digits);
  const auto limit = static_cast<std::int64_t>(scale);
  double frac = (a - static_cast<double>(whole)) * scale;
  std::int64_t dec = 0;
  if (frac > 0) dec = static_cast<std::int64_t>(std::round(frac));  // halves away from zero
  if (dec >= limit) {
    whole += 1.0f;
    dec = 0;
    prefix = prefixOf(whole);
  } else if (dec < 0) {
    dec = 0;
  }
  std::string decimals = std::to_string(dec);
  std::string text = prefix;
  text.append(static_cast<std::size_t>(digits) - decimals.size(), '0');
  text += decimals;
  if (n > digits) text.append(static_cast<std::size_t>(n - digits), '0');
  return signedZeroAsZero(cut(std::move(text)));
}

std::string FormatColumnToRight(std::string_view text, int width) {
  std::string_view trimmed = utility::TrimWhiteSpace(text);
  const std::size_t w = width > 0 ? static_cast<std::size_t>(width) : 0;
  trimmed = LeftChars(trimmed, w);
  const std::size_t len = CharCount(trimmed);
  std::string result;
  if (len < w) result.assign(w - len, ' ');
  result.append(trimmed);
  utility::DecimalCommaToPeriod(result);
  return result;
}

bool IntToBool(std::int64_t value) { return value != 0; }

std::string FormatTicks(float elapsedTicks, float fractionDone) {
  if (!(fractionDone != 0.0f) || !std::isfinite(fractionDone) || !std::isfinite(elapsedTicks))
    return kUnknownRemainingTime;
  // Remaining time in seconds; each step rounded to single precision as the
  // progress sheet has always shown it.
  const double e = elapsedTicks;
  const float diff = static_cast<float>(e / static_cast<double>(fractionDone) - e);
  const float m = static_cast<float>(static_cast<double>(diff) / 60.0);
  if (!std::isfinite(m)) return kUnknownRemainingTime;

  double n;
  const char* unit;
  if (m <= 10.0f) {
    n = std::ceil(static_cast<double>(m / 2.0f)) * 2.0;
    unit = "sec";
  } else if (m <= 60.0f) {
    n = std::ceil(static_cast<double>(m) / 10.0) * 10.0;
    unit = "sec";
  } else {
    n = std::ceil(static_cast<double>(static_cast<float>(static_cast<double>(m) / 60.0)));
    unit = "min";
  }
  if (n == 0.0) n = 0.0;  // no "-0"
  return "Remaining time : " + Str(n) + " " + unit;
}

bool isCntrl(std::string_view text) {
  if (text.empty()) return false;
  const auto c = static_cast<unsigned char>(text.front());
  return c < 32 || c == 127;
}

bool isDigit(std::string_view text) {
  if (text.empty()) return false;
  const auto c = static_cast<unsigned char>(text.front());
  return c >= '0' && c <= '9';
}

bool isAlpha(std::string_view text) {
  if (text.empty()) return false;
  const auto c = static_cast<unsigned char>(text.front());
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

float ONE(float x) {
  const float fl = static_cast<float>(std::floor(static_cast<double>(x)));
  return static_cast<float>(static_cast<double>(x) - static_cast<double>(fl));
}

float Rad(float degrees) {
  constexpr float kDegToRad = 0.017453292f;
  return degrees * kDegToRad;
}

}  // namespace mSubRoutines

namespace mStrings {

void ArrayStr(std::vector<std::string>& fields, std::string_view text, std::string_view delimiter) {
  fields.clear();
  if (text.empty()) return;
  if (delimiter.empty()) {
    fields.emplace_back(text);
    return;
  }
  // Fields are split as the framework does it: the delimiter matches
  // without regard to ASCII letter case.
  auto find = [&](std::size_t from) -> std::size_t {
    for (std::size_t i = from; i + delimiter.size() <= text.size(); ++i) {
      std::size_t k = 0;
      while (k < delimiter.size() && platform::AsciiLower(text[i + k]) == platform::AsciiLower(delimiter[k])) ++k;
      if (k == delimiter.size()) return i;
    }
    return std::string_view::npos;
  };
  std::size_t start = 0;
  for (;;) {
    auto pos = find(start);
    if (pos == std::string_view::npos) {
      fields.emplace_back(text.substr(start));
      break;
    }
    fields.emplace_back(text.substr(start, pos - start));
    start = pos + delimiter.size();
  }
}

std::string TrimAlpha(std::string_view text) {
  std::string result;
  result.reserve(text.size());
  for (char c : text)
    if (mSubRoutines::isAlpha(std::string_view(&c, 1))) result.push_back(c);
  return result;
}

}  // namespace mStrings
