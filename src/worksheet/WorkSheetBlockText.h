#pragma once
// Number and field texts of the worksheet file (header lines and keyword
// blocks), and the checks the block readers make on what they read.
//
// Block values are written in plain decimal notation, never with an
// exponent, so that every reader of the file (the suite's among them, which
// knows no exponents) takes back the number that was meant.
#include <string>
#include <string_view>
#include <vector>

namespace worksheet {

// The default number text (Str) of a Double, 7 significant digits; where Str
// would show an exponent, the same digits in plain decimal notation
// (1.5e-05 -> "0.000015", 1.234568e+20 -> "123456800000000000000").
// Throws RuntimeException naming `what` for infinity and NaN.
std::string PlainNumberText(double x, std::string_view what);

// The shortest plain decimal text that reads back (Val, then narrowed to
// single precision) as exactly the float f; whole values as plain digits,
// negative zero as "0".  Throws RuntimeException naming `what` for infinity
// and NaN.
std::string SingleText(float f, std::string_view what);

// A numeric field of `width` columns (utility::FormatEx): |x| < 0.000001 is
// written as 0; |x| >= 1000000 throws the FormatEx exception; a text wider
// than the field, which would shift the rest of its line, is refused with a
// RuntimeException naming `what`.
std::string NumField(double x, int width, std::string_view what);

// A value of the ExSTEM pairs line: fixed point in exactly 10 columns, as
// many decimals as fit (mSubRoutines::FormatColumn).  Values of magnitude
// 1e9 and more, and infinity and NaN, are refused with a RuntimeException
// naming `what`.
std::string PairsColumn(double x, std::string_view what);

// A text field of `width` columns, right-aligned, its decimal comma made a
// period when `decimalComma` (utility::DecimalCommaToPeriod: a text with two
// or more commas is written as it is).  A text wider than the field, or
// holding a line break, is refused with a RuntimeException naming `what`.
std::string TextField(std::string_view text, int width, std::string_view what, bool decimalComma);

// Throws RuntimeException naming `what` when `text` holds a line break,
// which would end its line early in the file.
void RefuseLineBreaks(std::string_view text, std::string_view what);

// Throws RuntimeException naming `what` when `text` holds a line that reads
// as the end of a block ("END", letter case ignored), which would cut the
// text short when the file is read back.
void RefuseEndLines(std::string_view text, std::string_view what);

// The fields of a blank-separated line: field k (from 1) is the text between
// the (k-1)-th and the k-th blank, so two blanks in a row enclose an empty
// field.  Fields beyond the last read as empty (see Field).
std::vector<std::string> BlankFields(std::string_view line);
// Field k (from 1) of the fields, trimmed; empty beyond the last one.
std::string Field(const std::vector<std::string>& fields, std::size_t k);

// True when the text, trimmed, is a number and nothing else: sign, digits,
// ".", digits (at least one digit), and an exponent if one follows.
bool IsNumberText(std::string_view text);

}  // namespace worksheet
