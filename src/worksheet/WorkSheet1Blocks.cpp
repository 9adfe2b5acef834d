// The keyword blocks that follow the 16 header lines: which line opens which
// block, the order and conditions in which the writer puts them out, and the
// readers and writers of the Symmetry, PhaseGratingSequence, ExWorksheet,
// ATOM and Non-Crystal blocks.  The ModelView block is in
// WorkSheet1ModelView.cpp, the CBED, STEM and DIF blocks in
// WorkSheet1CbedStemDif.cpp.
//
// A reader is entered after its keyword line and reads its further lines
// from the same LineReader; the reading loop goes on after them.  A line that
// no reader takes is skipped by the loop.  A writer appends whole lines, each
// ended by LF.  Text blocks keep their lines joined by LF.
#include "worksheet/WorkSheet1.h"

#include "platform/FileTypes.h"
#include "platform/MsgBox.h"
#include "platform/RuntimeException.h"
#include "util/Formatting.h"
#include "util/NumberText.h"
#include "worksheet/WorkSheetBlockLines.h"
#include "worksheet/WorkSheetBlockText.h"
#include "worksheet/WorkSheetLines.h"

#include <array>
#include <cfloat>
#include <cmath>
#include <utility>

using worksheet::BlockLines;
using worksheet::LineReader;
using worksheet::Trim;

namespace {

// The line end that joins the lines of a text block.
constexpr const char* kLineEnd = "\n";

bool IsEndLine(std::string_view line) { return platform::EqualsIgnoringCase(line, "END"); }

}  // namespace

// ---- Block lines ----------------------------------------------------------------------

namespace worksheet {

std::string Quote(std::string_view text) {
  std::string t(text);
  if (CharCount(t) > 40) t = Mid(t, 1, 40) + "...";
  return "\"" + t + "\"";
}

void BlockLines::Problem(const std::string& text) {
  if (noted_) return;
  noted_ = true;
  problems_.push_back(text);
}

std::string BlockLines::Next() {
  if (ended_) return {};
  if (in_.AtEnd()) {
    ended_ = true;
    Problem("the file ends inside the \"" + name_ + "\" block");
    return {};
  }
  std::string line = in_.ReadLine();
  if (const auto block = WorkSheet1::BlockOfKeywordLine(line)) {
    ended_ = true;
    next_ = block;
    Problem("the \"" + name_ + "\" block is cut short by the line " + Quote(line));
    return {};
  }
  if (platform::EqualsIgnoringCase(line, "END")) {
    ended_ = true;
    Problem("the \"" + name_ + "\" block ends before all its lines");
    return {};
  }
  return line;
}

void BlockLines::Expect(std::string_view keyword) {
  const std::string line = Next();
  if (!ended_ && !platform::EqualsIgnoringCase(line, keyword))
    Problem("the \"" + name_ + "\" block holds " + Quote(line) + " where \"" + std::string(keyword) +
            "\" should be");
}

void BlockLines::End() {
  if (ended_) return;
  ended_ = true;
  if (in_.AtEnd()) {
    Problem("the \"" + name_ + "\" block has no \"END\" line");
    return;
  }
  const std::string line = in_.ReadLine();
  if (platform::EqualsIgnoringCase(line, "END")) return;
  if (const auto block = WorkSheet1::BlockOfKeywordLine(line)) {
    next_ = block;
    Problem("the \"" + name_ + "\" block has no \"END\" line before the line " + Quote(line));
    return;
  }
  Problem("the \"" + name_ + "\" block holds " + Quote(line) + " where its \"END\" line should be");
}

std::vector<double> BlockLines::Values(std::string_view line, std::size_t count) {
  const std::vector<std::string> fields = BlankFields(line);
  std::vector<double> values(count, 0.0);
  std::size_t present = 0;
  for (const auto& f : fields)
    if (!Trim(f).empty()) ++present;
  auto valueAfter = [&](std::size_t k) {
    for (std::size_t j = k + 1; j <= fields.size(); ++j)
      if (!Field(fields, j).empty()) return true;
    return false;
  };
  for (std::size_t k = 1; k <= count; ++k) {
    const std::string f = Field(fields, k);
    values[k - 1] = Val(f);
    if (ended_) continue;
    if (f.empty()) {
      if (valueAfter(k))
        Problem("a values line of the \"" + name_ + "\" block has two blanks in a row: " + Quote(line));
      else
        Problem("a values line of the \"" + name_ + "\" block holds " + Str(static_cast<std::int64_t>(present)) +
                (present == 1 ? " value" : " values") + " where " + Str(static_cast<std::int64_t>(count)) +
                " are expected: " + Quote(line));
    } else if (!IsNumberText(f)) {
      Problem("the \"" + name_ + "\" block holds " + Quote(f) + " where a number should be");
    }
  }
  return values;
}

double BlockLines::Number(std::string_view field) {
  const std::string f = Trim(field);
  if (!f.empty() && !IsNumberText(f))
    Problem("the \"" + name_ + "\" block holds " + Quote(f) + " where a number should be");
  return Val(f);
}

float BlockLines::Single(double value) {
  if (!std::isfinite(value) || std::fabs(value) > static_cast<double>(FLT_MAX)) {
    Problem("the \"" + name_ + "\" block holds a value too large to be kept: " + Str(value));
    return 0.0f;
  }
  return static_cast<float>(value);
}

}  // namespace worksheet

// ---- Dispatch ---------------------------------------------------------------------------

std::optional<WorkSheet1::Block> WorkSheet1::BlockOfKeywordLine(std::string_view line) {
  // Compared in this order; the first match wins.
  static constexpr std::array<std::pair<std::string_view, Block>, 13> kKeywords{{
      {"Symmetry", Block::Symmetry},
      {"::Resources:Symmetry", Block::Symmetry},
      {"PhaseGratingSequence", Block::PhaseGratingSequence},
      {"ExWorksheet", Block::ExWorksheet},
      {"ATOM", Block::ATOM},
      {"CBED", Block::CBED},
      {"ExCBED", Block::ExCBED},
      {"STEM", Block::STEM},
      {"ExSTEM", Block::ExSTEM},
      {"ADT2", Block::ADT2},
      {"DIF", Block::DIF},
      {"Non-Crystal", Block::NonCrystal},
      {"ModelView", Block::ModelView},
  }};
  for (const auto& [keyword, block] : kKeywords)
    if (platform::EqualsIgnoringCase(line, keyword)) return block;
  return std::nullopt;
}

void WorkSheet1::pReadBlock(Block block, LineReader& in, ReadState& state) {
  // A block cut short by another block's keyword line hands that block on.
  NextBlock next = block;
  while (next) {
    switch (*next) {
      case Block::Symmetry: next = pReadSymmetryBlock(in, state); break;
      case Block::PhaseGratingSequence: next = pReadPhaseGratingSequenceBlock(in, state); break;
      case Block::ExWorksheet: next = pReadExWorksheetBlock(in, state); break;
      case Block::ATOM: next = pReadATOMBlock(in, state); break;
      case Block::CBED: next = pReadCBEDBlock(in, state); break;
      case Block::ExCBED: next = pReadExCBEDBlock(in, state); break;
      case Block::STEM: next = pReadSTEMBlock(in, state); break;
      case Block::ExSTEM: next = pReadExSTEMBlock(in, state); break;
      case Block::ADT2: next = pReadADT2Block(in, state); break;
      case Block::DIF: next = pReadDIFBlock(in, state); break;
      case Block::NonCrystal: next = pReadNonCrystalBlock(in, state); break;
      case Block::ModelView: next = pReadModelViewBlock(in, state); break;
    }
  }
}

void WorkSheet1::pComposeBlocks(std::string& out) const {
  pWriteSymmetryBlock(out);
  pWritePhaseGratingSequenceBlock(out);
  pWriteExWorksheetBlock(out);
  if (!ModelView.empty()) pWriteATOMBlock(out);
  if (hasCBED) pWriteCBEDBlocks(out);
  if (hasSTEM) pWriteSTEMBlocks(out);
  if (hasDIF) pWriteDIFBlock(out);
  if (!m_isCrystal) pWriteNonCrystalBlock(out);
  if (hasMW) pWriteModelViewBlock(out);
  pWriteModelViewState(out);  // writes only for the states OPENED and CHANGED
}

void WorkSheet1::pReportReadProblems(const std::filesystem::path& f, const ReadState& state) {
  if (state.problems.empty()) return;
  constexpr std::size_t kListed = 10;
  std::string text = "The WorkSheet file \"" + f.filename().string() +
                     "\" is incomplete or not well formed; what could be read was taken, and values that "
                     "are missing or unreadable were taken as 0:";
  for (std::size_t i = 0; i < state.problems.size() && i < kListed; ++i) text += "\n- " + state.problems[i];
  if (state.problems.size() > kListed)
    text += "\n- and " + Str(static_cast<std::int64_t>(state.problems.size() - kListed)) + " more";
  MsgBox(text);
}

// ---- Symmetry ---------------------------------------------------------------------------

WorkSheet1::NextBlock WorkSheet1::pReadSymmetryBlock(LineReader& in, ReadState& state) {
  BlockLines b(in, state.problems, "Symmetry");

  // Line 2: the space-group number, plain or as cif (n).
  const std::string d = Trim(b.Next());
  isSymNoCIFSpecial = d.rfind("cif ", 0) == 0;
  if (d.empty()) {
    m_sSymNo = "1";
  } else if (isSymNoCIFSpecial) {
    const std::size_t close = d.find(')');
    if (close == std::string::npos) {
      m_sSymNo = worksheet::Mid(d, 6, static_cast<int>(worksheet::CharCount(d)));
    } else {
      const auto p = static_cast<int>(worksheet::CharCount(std::string_view(d).substr(0, close))) + 1;
      if (p >= 7) m_sSymNo = worksheet::Mid(d, 6, p - 6);
    }
  } else {
    m_sSymNo = d;
  }

  // Line 3: the centre of symmetry, from its first character.
  IsCenterOfSymmetry = int2bool(worksheet::IntegerOf(worksheet::Mid(b.Next(), 1, 1)));

  // Lines 4 to "END": the operations, added to what earlier Symmetry blocks
  // gave.  The text is gathered in Symmetry itself, which the first
  // Symmetry block of the file empties.
  if (!state.symmetryGathered) {
    Symmetry.clear();
    state.symmetryGathered = true;
  }
  if (!b.Ended()) {
    bool ended = false;
    while (!in.AtEnd()) {
      std::string line = in.ReadLine();
      if (IsEndLine(line)) {
        ended = true;
        break;
      }
      if (!Symmetry.empty()) Symmetry += kLineEnd;
      Symmetry += line;
    }
    if (!ended) b.Problem("the \"Symmetry\" block has no \"END\" line; the rest of the file was taken as its text");
  }
  return b.NextBlock();
}

namespace {

// The line that reads back as the plain space-group number `number`.  The
// reader trims the line, so a number that reads as a keyword line ("END",
// "Non-Crystal", ...) gets a blank in front: alone on its line it would end
// the block.  A number that no line reads back as is refused.
std::string PlainSymNoLine(const std::string& number) {
  if (number.empty() || Trim(number) != number || number.rfind("cif ", 0) == 0)
    throw RuntimeException("The space-group number " + worksheet::Quote(number) +
                           " would read back as another number (it is empty, begins or ends with a blank, or "
                           "begins with \"cif \"); the file was not saved.");
  if (IsEndLine(number) || WorkSheet1::BlockOfKeywordLine(number)) return " " + number;
  return number;
}

}  // namespace

void WorkSheet1::pWriteSymmetryBlock(std::string& out) const {
  worksheet::RefuseLineBreaks(m_sSymNo, "the space-group number");
  worksheet::RefuseEndLines(Symmetry, "the symmetry operations");
  // The number line: the number in the form cif (n) or plain, so that the
  // reader takes back the same number and flag.
  std::string number;
  if (!isSymNoCIFSpecial) {
    number = PlainSymNoLine(m_sSymNo);
  } else if (m_sSymNo.empty()) {
    number = "cif (";  // "cif ()" would keep the number read before
  } else if (m_sSymNo.find(')') == std::string::npos) {
    number = DisplaySymNo();
  } else {
    // A number holding ")" cannot stand inside cif (...).  A line "cif ()"
    // keeps the number an earlier block gave, so a block without operations
    // that gives it comes first.
    out += "Symmetry\n" + PlainSymNoLine(m_sSymNo) + "\n0\n\nEND\n";
    number = "cif ()";
  }
  out += "Symmetry\n";
  out += number + "\n";
  out += Str(utility::Bool2Int(IsCenterOfSymmetry)) + "\n";
  out += Symmetry + "\n";
  out += "END\n";
}

// ---- PhaseGratingSequence ----------------------------------------------------------------

WorkSheet1::NextBlock WorkSheet1::pReadPhaseGratingSequenceBlock(LineReader& in, ReadState& state) {
  // The end of the file is tested before the line in hand is added, so a
  // block that the file cuts off loses its last line (the line end added
  // in front of it stays).
  PhaseGratingSequence.clear();
  std::string d = in.ReadLine();
  for (;;) {
    if (IsEndLine(d)) return std::nullopt;
    if (in.AtEnd()) break;
    PhaseGratingSequence += d;
    d = in.ReadLine();
    if (!IsEndLine(d)) PhaseGratingSequence += kLineEnd;
  }
  state.problems.push_back(
      "the \"PhaseGratingSequence\" block has no \"END\" line; the text was taken up to its last line");
  return std::nullopt;
}

void WorkSheet1::pWritePhaseGratingSequenceBlock(std::string& out) const {
  worksheet::RefuseEndLines(PhaseGratingSequence, "the phase-grating sequence");
  out += "PhaseGratingSequence\n";
  out += PhaseGratingSequence + "\n";
  out += "END\n";
}

// ---- ExWorksheet --------------------------------------------------------------------------

WorkSheet1::NextBlock WorkSheet1::pReadExWorksheetBlock(LineReader& in, ReadState& state) {
  BlockLines b(in, state.problems, "ExWorksheet");
  if (in.AtEnd()) {
    b.Problem("the file ends inside the \"ExWorksheet\" block");
    return std::nullopt;
  }
  std::string last = in.ReadLine();
  if (const auto block = BlockOfKeywordLine(last)) {
    b.Problem("the \"ExWorksheet\" block is cut short by the line " + worksheet::Quote(last));
    return block;
  }
  if (IsEndLine(last)) {
    b.Problem("the \"ExWorksheet\" block has no values line");
    return std::nullopt;
  }
  // Five blank-separated fields; an older file may hold fewer.
  const std::vector<std::string> fields = worksheet::BlankFields(last);
  auto number = [&](std::size_t k) { return b.Number(worksheet::Field(fields, k)); };
  IsOutputHalftone = int2bool(worksheet::ToInteger(number(1)));
  ListMode = worksheet::ToInteger(number(2));
  const std::int32_t unit = worksheet::ToInteger(number(3));
  m_eImportConvToFracUnit = static_cast<eImportConvToFracUnit>(unit);
  IsPhysicalScale = mSubRoutines::IntToBool(unit);
  StemNumFocuses = worksheet::ToInteger(number(4));
  StemDefocusStep = number(5);

  // Lines of later versions before "END" are skipped.
  while (!IsEndLine(last)) {
    if (in.AtEnd()) {
      b.Problem("the \"ExWorksheet\" block has no \"END\" line");
      return std::nullopt;
    }
    last = in.ReadLine();
    if (const auto block = BlockOfKeywordLine(last)) {
      b.Problem("the \"ExWorksheet\" block has no \"END\" line before the line " + worksheet::Quote(last));
      return block;
    }
  }
  return std::nullopt;
}

void WorkSheet1::pWriteExWorksheetBlock(std::string& out) const {
  out += "ExWorksheet\n";
  out += Str(utility::Bool2Int(IsOutputHalftone)) + " " + Str(ListMode) + " " +
         Str(static_cast<std::int32_t>(m_eImportConvToFracUnit)) + " " + Str(StemNumFocuses) + " " +
         worksheet::PlainNumberText(StemDefocusStep, "StemDefocusStep") + "\n";
  out += "END\n";
}

// ---- ATOM ------------------------------------------------------------------------------------

WorkSheet1::NextBlock WorkSheet1::pReadATOMBlock(LineReader& in, ReadState& state) {
  ModelView.clear();
  while (!in.AtEnd()) {
    std::string line = in.ReadLine();
    if (IsEndLine(line)) return std::nullopt;
    if (ModelView.empty())
      ModelView = std::move(line);
    else
      ModelView += kLineEnd + line;
  }
  state.problems.push_back("the \"ATOM\" block has no \"END\" line; the rest of the file was taken as its text");
  return std::nullopt;
}

void WorkSheet1::pWriteATOMBlock(std::string& out) const {
  worksheet::RefuseEndLines(ModelView, "the ATOM block");
  out += "ATOM\n";
  out += ModelView + "\n";
  out += "END\n";
}

// ---- Non-Crystal -------------------------------------------------------------------------------

WorkSheet1::NextBlock WorkSheet1::pReadNonCrystalBlock(LineReader& in, ReadState& state) {
  if (state.setCrystalFlag) m_isCrystal = false;
  BlockLines b(in, state.problems, "Non-Crystal");
  {
    const std::vector<double> v = b.Values(b.Next(), 6);
    for (std::size_t i = 0; i < 6; ++i) m_dAtomParamBox[i] = v[i];
  }
  {
    const std::vector<double> v = b.Values(b.Next(), 3);
    for (std::size_t i = 0; i < 3; ++i) m_dAtomParamLen[i] = v[i];
  }
  b.End();
  return b.NextBlock();
}

void WorkSheet1::pWriteNonCrystalBlock(std::string& out) const {
  out += "Non-Crystal\n";
  for (std::size_t i = 0; i < 6; ++i)
    out += Trim(worksheet::PlainNumberText(m_dAtomParamBox[i], "the non-crystal box")) + " ";
  out += "\n";
  for (std::size_t i = 0; i < 3; ++i)
    out += Trim(worksheet::PlainNumberText(m_dAtomParamLen[i], "the non-crystal lengths")) + " ";
  out += "\n";
  out += "END\n";
}

void WorkSheet1::LoadNonCrystal(const std::filesystem::path& f) {
  if (!worksheet::FileChosen(f)) return;
  std::string text;
  if (!worksheet::ReadFileText(f, text)) return;
  LineReader in(std::move(text));
  ReadState state;
  state.setCrystalFlag = false;
  while (!in.AtEnd()) {
    const std::string line = in.ReadLine();
    if (!platform::EqualsIgnoringCase(line, "Non-Crystal")) continue;
    NextBlock next = Block::NonCrystal;
    while (next == Block::NonCrystal) next = pReadNonCrystalBlock(in, state);
  }
  pReportReadProblems(f, state);
}
