// The settings of the suite's CBED, STEM and DIF calculations: the "CBED",
// "ExCBED", "STEM", "ExSTEM", "ADT2" and "DIF" blocks, each a keyword line,
// data lines in fixed columns and "END"; and the checks of the STEM scan
// settings.
//
// Every value must fit its columns: a value too wide for its field would
// shift the rest of its line, so the writer refuses it (and the file is not
// saved) instead of writing a line that reads back wrongly.
#include "worksheet/WorkSheet1.h"

#include "platform/RuntimeException.h"
#include "util/Formatting.h"
#include "util/NumberText.h"
#include "worksheet/WorkSheetBlockLines.h"
#include "worksheet/WorkSheetBlockText.h"
#include "worksheet/WorkSheetLines.h"

#include <cmath>
#include <limits>

using worksheet::BlockLines;
using worksheet::LineReader;
using worksheet::Mid;
using worksheet::NumField;
using worksheet::ToInteger;
using worksheet::Trim;

namespace {

// CbedVersion and StemVersion keep only the versions the suite knows.
std::int32_t KnownVersion(std::int32_t v) {
  // Any version other than 32, 64, 128 or 256 becomes 32, so a field that reads as 100, or as an
  // empty 0, loads as 32.
  return (v == 32 || v == 64 || v == 128 || v == 256) ? v : 32;
}

// Eleven pairs of amplitude and angle, each value in 10 columns, taken from
// the front of the line; a shorter line leaves the later pairs as they were.
void ReadPairs(BlockLines& b, std::string_view line, std::array<double, 11>& amp, std::array<double, 11>& ang) {
  std::string rest(line);
  // Each pass uses 20 columns: the amplitude from columns 1-10 and the angle from 11-20. The line
  // is then cut past column 20. A 40-column line therefore sets pairs 0 and 1 only, and pairs 2 to
  // 10 keep their earlier values.
  for (std::size_t i = 0; !rest.empty() && i <= 10; ++i) {
    amp[i] = b.Number(rest, 1, 10);
    ang[i] = b.Number(rest, 11, 10);
    rest = Mid(rest, 21, std::numeric_limits<int>::max());
  }
}

}  // namespace

// ---- CBED and ExCBED ------------------------------------------------------------------

WorkSheet1::NextBlock WorkSheet1::pReadCBEDBlock(LineReader& in, ReadState& state) {
  BlockLines b(in, state.problems, "CBED");
  const std::string line = b.Next();
  // The read columns must match the writer's widths: CbedRes is 1 column, CbedDia is columns 2-11,
  // and each later field is 10 columns. A field that starts at 12 + 10n is data field n + 1 of the
  // 10-wide run.
  CbedRes = b.Integer(line, 1, 1);
  CbedDia = Trim(Mid(line, 2, 10));
  CbedC1 = b.Integer(line, 12, 10);
  CbedC2 = b.Integer(line, 22, 10);
  CbedType = b.Integer(line, 32, 10);
  CbedCyM = Trim(Mid(line, 42, 10));
  CbedCyN = Trim(Mid(line, 52, 10));
  CbedPX = b.Number(line, 62, 10);
  CbedPY = b.Number(line, 72, 10);
  CbedSABB = b.Number(line, 82, 10);
  CbedDef = b.Number(line, 92, 10);
  // A version the suite does not know is replaced here. It is then written back as the replaced
  // value, not as the value in the file.
  CbedVersion = KnownVersion(b.Integer(line, 102, 10));
  CbedEachPG = b.Integer(line, 112, 10);
  CbedProbePositionType = b.Integer(line, 122, 10);
  CbedLineSX = b.Number(line, 132, 10);
  CbedLineSY = b.Number(line, 142, 10);
  CbedLineEX = b.Number(line, 152, 10);
  CbedLineEY = b.Number(line, 162, 10);
  CbedLinePointNum = b.Integer(line, 172, 10);
  // This is set before End, so the settings count as present even if End finds a problem with the
  // block's end.
  hasCBED = true;
  b.End();
  return b.NextBlock();
}

WorkSheet1::NextBlock WorkSheet1::pReadExCBEDBlock(LineReader& in, ReadState& state) {
  BlockLines b(in, state.problems, "ExCBED");
  // The block's first data line is CbedCs5 alone, and its second is the eleven pairs in ReadPairs'
  // layout.
  CbedCs5 = b.Number(b.Next());
  ReadPairs(b, b.Next(), CbedAmp, CbedAng);
  b.End();
  return b.NextBlock();
}

void WorkSheet1::pWriteCBEDBlocks(std::string& out) const {
  std::string line;
  // 181 columns is one for CbedRes plus eighteen 10-column fields.
  line.reserve(181);
  line += worksheet::TextField(Str(CbedRes), 1, "CbedRes", true);
  line += worksheet::TextField(CbedDia, 10, "CbedDia", true);
  line += NumField(CbedC1, 10, "CbedC1");
  line += NumField(CbedC2, 10, "CbedC2");
  line += NumField(CbedType, 10, "CbedType");
  line += worksheet::TextField(CbedCyM, 10, "CbedCyM", true);
  line += worksheet::TextField(CbedCyN, 10, "CbedCyN", true);
  line += NumField(CbedPX, 10, "CbedPX");
  line += NumField(CbedPY, 10, "CbedPY");
  line += NumField(CbedSABB, 10, "CbedSABB");
  line += NumField(CbedDef, 10, "CbedDef");
  line += NumField(CbedVersion, 10, "CbedVersion");
  line += NumField(CbedEachPG, 10, "CbedEachPG");
  line += NumField(CbedProbePositionType, 10, "CbedProbePositionType");
  line += NumField(CbedLineSX, 10, "CbedLineSX");
  line += NumField(CbedLineSY, 10, "CbedLineSY");
  line += NumField(CbedLineEX, 10, "CbedLineEX");
  line += NumField(CbedLineEY, 10, "CbedLineEY");
  line += NumField(CbedLinePointNum, 10, "CbedLinePointNum");

  std::string pairs;
  // 220 columns is 11 pairs of two 10-column values.
  pairs.reserve(220);
  for (std::size_t i = 0; i <= 10; ++i) {
    pairs += NumField(CbedAmp[i], 10, "CbedAmp(" + Str(static_cast<std::int64_t>(i)) + ")");
    pairs += NumField(CbedAng[i], 10, "CbedAng(" + Str(static_cast<std::int64_t>(i)) + ")");
  }

  // Both blocks are appended whatever hasCBED is. Any value that NumField or TextField refuses
  // stops the writing before anything is appended.
  out += "CBED\n" + line + "\nEND\n";
  out += "ExCBED\n" + NumField(CbedCs5, 10, "CbedCs5") + "\n" + pairs + "\nEND\n";
}

// ---- STEM, ExSTEM and ADT2 ----------------------------------------------------------------

WorkSheet1::NextBlock WorkSheet1::pReadSTEMBlock(LineReader& in, ReadState& state) {
  BlockLines b(in, state.problems, "STEM");
  const std::string line = b.Next();
  // Field k covers columns 10k-9 to 10k. For example, k = 8 reads StemMScan from columns 71-80.
  auto number = [&](int k) { return b.Number(line, 10 * k - 9, 10); };  // data field k
  StemRDisk = number(1);
  StemSABB = number(2);
  StemDef = number(3);
  StemCs5 = number(4);
  StemBFMax = number(5);
  StemDFMin = number(6);
  StemDFMax = number(7);
  // StemMScan, StemRes and StemVersion are read as numbers and rounded by ToInteger. The writer
  // writes them as doubles in the same 10 columns.
  StemMScan = ToInteger(number(8));
  StemProbeX = number(9);
  StemProbeY = number(10);
  StemS12 = number(11);
  StemS22 = number(12);
  StemS13 = number(13);
  StemS23 = number(14);
  StemMed = number(15);
  StemRes = ToInteger(number(16));
  StemVersion = KnownVersion(ToInteger(number(17)));
  hasSTEM = true;
  b.End();
  return b.NextBlock();
}

WorkSheet1::NextBlock WorkSheet1::pReadExSTEMBlock(LineReader& in, ReadState& state) {
  BlockLines b(in, state.problems, "ExSTEM");
  // Unlike ExCBED, this block holds only the pairs line. The STEM Cs5 value is field 4 of the STEM
  // line.
  ReadPairs(b, b.Next(), StemAmp, StemAng);
  b.End();
  return b.NextBlock();
}

WorkSheet1::NextBlock WorkSheet1::pReadADT2Block(LineReader& in, ReadState& state) {
  BlockLines b(in, state.problems, "ADT2");
  const std::string line = b.Next();
  // The flag takes column 1, and the two limits take columns 2-11 and 12-21, matching the widths
  // 1, 10 and 10 in pWriteSTEMBlocks.
  StemIsUseADFABF = int2bool(b.Integer(line, 1, 1));
  StemDFMin2 = b.Number(line, 2, 10);
  StemDFMax2 = b.Number(line, 12, 10);
  b.End();
  return b.NextBlock();
}

void WorkSheet1::pWriteSTEMBlocks(std::string& out) const {
  // The order of the values here must follow pReadSTEMBlock's field numbers 1-17 and the order of
  // kNames. Swapping two entries would swap those values on the next load.
  const double fields[17] = {StemRDisk,  StemSABB,   StemDef, StemCs5, StemBFMax, StemDFMin,
                             StemDFMax,  static_cast<double>(StemMScan), StemProbeX, StemProbeY,
                             StemS12,    StemS22,    StemS13, StemS23, StemMed,
                             static_cast<double>(StemRes), static_cast<double>(StemVersion)};
  static constexpr const char* kNames[17] = {
      "StemRDisk", "StemSABB",   "StemDef",    "StemCs5", "StemBFMax", "StemDFMin", "StemDFMax", "StemMScan", "StemProbeX",
      "StemProbeY", "StemS12",   "StemS22",    "StemS13", "StemS23",   "StemMed",   "StemRes",   "StemVersion"};
  std::string line;
  // 170 columns is seventeen 10-column fields.
  line.reserve(170);
  for (int k = 0; k < 17; ++k) line += NumField(fields[k], 10, kNames[k]);

  std::string pairs;
  pairs.reserve(220);
  for (std::size_t i = 0; i <= 10; ++i) {
    // ReadPairs takes each value from a 10-column slot, so each PairsColumn result has to fill
    // exactly 10 columns to read back in place.
    pairs += worksheet::PairsColumn(StemAmp[i], "StemAmp(" + Str(static_cast<std::int64_t>(i)) + ")");
    pairs += worksheet::PairsColumn(StemAng[i], "StemAng(" + Str(static_cast<std::int64_t>(i)) + ")");
  }

  const std::string adt2 = NumField(utility::Bool2Int(StemIsUseADFABF), 1, "StemIsUseADFABF") +
                           NumField(StemDFMin2, 10, "StemDFMin2") + NumField(StemDFMax2, 10, "StemDFMax2");

  out += "STEM\n" + line + "\nEND\n";
  out += "ExSTEM\n" + pairs + "\nEND\n";
  out += "ADT2\n" + adt2 + "\nEND\n";
}

// ---- DIF ----------------------------------------------------------------------------------------

WorkSheet1::NextBlock WorkSheet1::pReadDIFBlock(LineReader& in, ReadState& state) {
  BlockLines b(in, state.problems, "DIF");
  const std::string line = b.Next();
  // The column starts 1, 2, 6, 10 and 11 follow from the writer's widths 1, 4, 4, 1 and 1.
  DifNType = b.Integer(line, 1, 1);
  DifNDif = b.Integer(line, 2, 4);
  DifMDif = b.Integer(line, 6, 4);
  DifCNDif = b.Integer(line, 10, 1);
  DifCMDif = b.Integer(line, 11, 1);
  hasDIF = true;
  b.End();
  return b.NextBlock();
}

void WorkSheet1::pWriteDIFBlock(std::string& out) const {
  auto field = [](std::int32_t v, int width, std::string_view what) {
    // Each value is written as integer text through TextField, so a DifNDif of 10000 is too wide
    // for its 4 columns and is refused.
    return worksheet::TextField(Trim(Str(v)), width, what, true);
  };
  out += "DIF\n" + field(DifNType, 1, "DifNType") + field(DifNDif, 4, "DifNDif") + field(DifMDif, 4, "DifMDif") +
         field(DifCNDif, 1, "DifCNDif") + field(DifCMDif, 1, "DifCMDif") + "\nEND\n";
}

// ---- Checks of the STEM scan settings ----------------------------------------------------------

void WorkSheet1::Validate() const {
  // Only settings from a file that held a STEM block are checked; otherwise nothing is thrown.
  if (hasSTEM) ValidateSTEMParameters();
}

void WorkSheet1::ValidateSTEMParameters() const {
  constexpr const char* kPoint = "X and Y range are zero. You should use the POINT mode.";
  constexpr const char* kLine = "X or Y range is zero. You should use the LINE mode.";
  constexpr const char* kCount = "Specified number of point along X or Y is zero.";
  // A range is empty when its end equals the probe start. For example, StemProbeX = StemS12 = 2.5
  // gives noX.
  const bool noX = StemS12 == StemProbeX;
  const bool noY = StemS22 == StemProbeY;
  // The order of these checks decides the message. With both ranges empty the POINT message wins,
  // with one range empty the LINE message follows, and the point counts are checked only when both
  // ranges are set.
  if (StemMScan == 0) {
    if (noX && noY) throw RuntimeException(kPoint);
    if (noX || noY) throw RuntimeException(kLine);
    if (StemS13 == 0 || StemS23 == 0) throw RuntimeException(kCount);
  } else if (StemMScan == 1) {
    if (noX && noY) throw RuntimeException(kPoint);
    if (StemS23 == 0) throw RuntimeException(kCount);
  }
}
