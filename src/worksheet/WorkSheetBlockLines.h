#pragma once
// The lines of one keyword block that is read by position, with the checks
// that tell the user about an incomplete or badly formed block.
//
// A block ends early at the end of the file, at a line "END" or at the
// keyword line of another block; every further line of the block then reads
// as the empty line (so its numbers are 0), and that keyword line is handed
// back to the reading loop instead of being lost.  Each block records its
// first problem only.
#include "worksheet/WorkSheet1.h"
#include "worksheet/WorkSheetLines.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace worksheet {

class BlockLines {
public:
  BlockLines(LineReader& in, std::vector<std::string>& problems, std::string_view name)
      : in_(in), problems_(problems), name_(name) {}

  // The next line of the block; the empty line once the block has ended.
  std::string Next();
  // Reads a line that should be the keyword `keyword` and notes a problem
  // when it is not (the line is not used otherwise).
  void Expect(std::string_view keyword);
  // Reads the block's last line, which should be "END".  A keyword line
  // there is handed back; any other text is dropped with a problem.
  void End();

  // The block whose keyword line ended this block early, if any.
  std::optional<WorkSheet1::Block> NextBlock() const { return next_; }
  bool Ended() const { return ended_; }

  // Notes a problem of this block (only the first one is kept).
  void Problem(const std::string& text);

  // The `count` values of a blank-separated values line (missing ones 0),
  // noting too few values, doubled blanks and texts that are not numbers.
  std::vector<double> Values(std::string_view line, std::size_t count);
  // The number in a fixed-column field (trimmed), noting a text that is not a number.
  double Number(std::string_view field);
  // The number in the `width` columns of `line` that start at `column` (see Mid).
  double Number(std::string_view line, int column, int width) { return Number(Mid(line, column, width)); }
  // That number as an Integer (ToInteger).
  std::int32_t Integer(std::string_view line, int column, int width) {
    return ToInteger(Number(line, column, width));
  }
  // The number as a float; a value beyond the float range is noted and gives 0.
  float Single(double value);

private:
  LineReader& in_;
  std::vector<std::string>& problems_;
  std::string name_;
  bool ended_ = false;
  bool noted_ = false;
  std::optional<WorkSheet1::Block> next_;
};

// Up to 40 characters of a line, for a message.
std::string Quote(std::string_view text);

}  // namespace worksheet
