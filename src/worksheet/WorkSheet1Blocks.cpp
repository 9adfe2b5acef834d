// The keyword blocks that follow the 16 header lines: which line opens which
// block, the order and conditions in which the writer puts them out, and one
// reader and one writer per block.
//
// A reader is entered after its keyword line and reads its further lines
// from the same LineReader; the reading loop goes on after them.  A line that
// no reader takes is skipped by the loop.  A writer appends whole lines, each
// ended by LF.
//
// The block bodies below are still empty: until they are filled in, the
// loop skips the lines of every block and the writer puts out no block.
#include "worksheet/WorkSheet1.h"

#include "worksheet/WorkSheetLines.h"

#include <array>
#include <utility>

using worksheet::LineReader;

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
    if (worksheet::EqualsIgnoreCase(line, keyword)) return block;
  return std::nullopt;
}

void WorkSheet1::pReadBlock(Block block, LineReader& in, ReadState& state) {
  switch (block) {
    case Block::Symmetry: pReadSymmetryBlock(in, state); break;
    case Block::PhaseGratingSequence: pReadPhaseGratingSequenceBlock(in); break;
    case Block::ExWorksheet: pReadExWorksheetBlock(in); break;
    case Block::ATOM: pReadATOMBlock(in); break;
    case Block::CBED: pReadCBEDBlock(in); break;
    case Block::ExCBED: pReadExCBEDBlock(in); break;
    case Block::STEM: pReadSTEMBlock(in); break;
    case Block::ExSTEM: pReadExSTEMBlock(in); break;
    case Block::ADT2: pReadADT2Block(in); break;
    case Block::DIF: pReadDIFBlock(in); break;
    case Block::NonCrystal: pReadNonCrystalBlock(in); break;
    case Block::ModelView: pReadModelViewBlock(in); break;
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

// ---- Readers ------------------------------------------------------------------------

void WorkSheet1::pReadSymmetryBlock(LineReader&, ReadState&) {}
void WorkSheet1::pReadPhaseGratingSequenceBlock(LineReader&) {}
void WorkSheet1::pReadExWorksheetBlock(LineReader&) {}
void WorkSheet1::pReadATOMBlock(LineReader&) {}
void WorkSheet1::pReadCBEDBlock(LineReader&) {}
void WorkSheet1::pReadExCBEDBlock(LineReader&) {}
void WorkSheet1::pReadSTEMBlock(LineReader&) {}
void WorkSheet1::pReadExSTEMBlock(LineReader&) {}
void WorkSheet1::pReadADT2Block(LineReader&) {}
void WorkSheet1::pReadDIFBlock(LineReader&) {}
void WorkSheet1::pReadNonCrystalBlock(LineReader&) {}
void WorkSheet1::pReadModelViewBlock(LineReader&) {}

// ---- Writers ------------------------------------------------------------------------

void WorkSheet1::pWriteSymmetryBlock(std::string&) const {}
void WorkSheet1::pWritePhaseGratingSequenceBlock(std::string&) const {}
void WorkSheet1::pWriteExWorksheetBlock(std::string&) const {}
void WorkSheet1::pWriteATOMBlock(std::string&) const {}
void WorkSheet1::pWriteCBEDBlocks(std::string&) const {}
void WorkSheet1::pWriteSTEMBlocks(std::string&) const {}
void WorkSheet1::pWriteDIFBlock(std::string&) const {}
void WorkSheet1::pWriteNonCrystalBlock(std::string&) const {}
void WorkSheet1::pWriteModelViewBlock(std::string&) const {}
void WorkSheet1::pWriteModelViewState(std::string&) const {}
