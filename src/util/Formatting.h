#pragma once
// Number and text formatting for the worksheet's fixed-width fields, the
// remaining-time text of the progress sheet, character tests and two small
// numeric conversions.  Nothing here keeps state; every function may be
// called from any thread.
//
// Text lengths, cuts and fills count characters (UTF-8 code points); the
// character tests and TrimAlpha look at bytes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace utility {

// The message of the exception FormatEx raises for a number it cannot write.
inline constexpr const char* kTooLargeMessage = "Some input value(s) is larger than 999999.";

// The number as a field as wide as the template (see the text overload).
// |x| < 0.000001 is written as 0.  Throws RuntimeException with
// kTooLargeMessage when |x| >= 1000000 or x is not a number.
std::string FormatEx(double x, std::string_view tmpl);

// The text as a field as wide as the template (its length in characters):
// right-aligned, or, when the template starts with "!", left-aligned in one
// column less.  The text is never cut.  With the flag, the first comma of the
// result becomes a period.
std::string FormatEx(std::string_view text, std::string_view tmpl, bool commaToPeriod);
// The same with the flag True.
std::string FormatEx(std::string_view text, std::string_view tmpl);
// The text with its first comma replaced by a period.
std::string FormatEx(std::string_view text);

// The decimal comma of a worksheet text field: the comma of a text that holds
// exactly one becomes a period ("0,5" -> "0.5").  A text with two or more
// commas is a list, not a number, and is kept as it is, so that a field read
// back and written again does not change on every save.
void DecimalCommaToPeriod(std::string& text);

// The number as decimal text, never in exponent form: the default text (Str)
// when it has no exponent, otherwise fixed-point with one to six decimals.
std::string DoubleToString(double x);

// 1 for true, 0 for false.
int Bool2Int(bool value);

// Blank, tab, line feed, carriage return, vertical tab or form feed.
constexpr bool IsWhiteSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}
// The text without its leading and trailing white space (IsWhiteSpace).
std::string_view TrimWhiteSpace(std::string_view text);

// The number of characters (UTF-8 code points) of the text: every byte but
// the continuation bytes.
std::size_t CharCount(std::string_view text);
// The byte offset of character `index` (from 0) of the text, or the text's
// size when it has no such character.
std::size_t CharOffset(std::string_view text, std::size_t index);

}  // namespace utility

namespace mSubRoutines {

// The number with as many decimals as fit in `width` characters, cut to
// `width` (the worksheet's ExSTEM block uses width 10).  A negative number
// whose text has no digit but 0 is written as 0 is, without its sign.
std::string FormatColumn(double x, int width);

// The trimmed text, cut to `width` characters and right-aligned in them, with
// its decimal comma made a period (utility::DecimalCommaToPeriod).
std::string FormatColumnToRight(std::string_view text, int width);

// True when the value is not 0.
bool IntToBool(std::int64_t value);

// The text shown while no estimate can be made (nothing done yet, or a time
// that is not a finite number).
inline constexpr const char* kUnknownRemainingTime = "Remaining time : -- sec";

// The remaining-time text "Remaining time : N sec" / "Remaining time : N min"
// from the elapsed time in ticks of 1/60 s and the share of work done (0..1).
// A share of 0, or any input that gives no finite estimate, yields
// kUnknownRemainingTime.
std::string FormatTicks(float elapsedTicks, float fractionDone);

// Tests of the first byte of the text; an empty text gives false.
bool isCntrl(std::string_view text);  // below 32, or 127
bool isDigit(std::string_view text);  // '0' to '9'
bool isAlpha(std::string_view text);  // 'A' to 'Z', 'a' to 'z'

// The fractional part x - floor(x), in single precision; in [0, 1] (exactly
// 1.0 for tiny negative x).
float ONE(float x);

// Degrees to radians in single precision (x * 0.017453292f).
float Rad(float degrees);

}  // namespace mSubRoutines

namespace mStrings {

// Splits the text at every occurrence of the delimiter into `fields`, which is
// resized to the field count.  An empty text has no fields; an empty
// delimiter gives the whole text as one field.  Letters of the delimiter
// match in either case.
void ArrayStr(std::vector<std::string>& fields, std::string_view text, std::string_view delimiter);

// Only the ASCII letters of the text, in order ("Fe3+" -> "Fe").
std::string TrimAlpha(std::string_view text);

}  // namespace mStrings
