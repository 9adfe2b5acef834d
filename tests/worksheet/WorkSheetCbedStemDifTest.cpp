// The CBED, ExCBED, STEM, ExSTEM, ADT2 and DIF blocks and the checks of the
// STEM scan settings.
#include "WorkSheetBlocksSupport.h"

#include "platform/RuntimeException.h"
#include "worksheet/WorkSheetLines.h"

#include <gtest/gtest.h>

using namespace wsblocks;

namespace {

// The data line written after `keyword`.
std::string DataLine(const WorkSheet1& ws, const std::string& keyword) {
  // Splits the composed block text into lines and returns the one after the first line equal to
  // `keyword`. The bound i + 1 < size means a keyword on the last line counts as not found. On a
  // miss the test is marked failed but goes on with an empty line, on which Mid and substr also
  // give empty text.
  const auto lines = SplitLines(BlockText(ws));
  for (std::size_t i = 0; i + 1 < lines.size(); ++i)
    if (lines[i] == keyword) return lines[i + 1];
  ADD_FAILURE() << "no " << keyword;
  return {};
}

// Passes only when composing throws a RuntimeException whose message is exactly `message`; a
// compose that returns normally is recorded as a failure.
void ExpectRefused(WorkSheet1& ws, const std::string& message) {
  try {
    (void)ws.ComposeFileText();
    ADD_FAILURE() << "not refused: " << message;
  } catch (const RuntimeException& e) {
    EXPECT_EQ(e.Message, message);
  }
}

}  // namespace

TEST_F(BlockFile, VersionsOutsideTheKnownOnesReadAs32) {
  WorkSheet1 ws;
  // Both flags are set so that the CBED and the STEM data lines are both written.
  ws.hasCBED = ws.hasSTEM = true;
  ws.CbedVersion = 64;
  ws.StemVersion = 256;
  // Mid counts from 1, so column 102 is string index 101, the index that replace uses below. The
  // values 64 and 256 are written right-aligned in ten columns and read back unchanged.
  EXPECT_EQ(worksheet::Mid(DataLine(ws, "CBED"), 102, 10), R("64", 10));
  EXPECT_EQ(worksheet::Mid(DataLine(ws, "STEM"), 161, 10), R("256", 10));
  WorkSheet1 back;
  back.LoadFromFile(Write(ws.ComposeFileText()));
  EXPECT_EQ(back.CbedVersion, 64);
  EXPECT_EQ(back.StemVersion, 256);

  // 100 and 0, written into the same version fields, read back as 32.
  std::string cbed = DataLine(ws, "CBED"), stem = DataLine(ws, "STEM");
  cbed.replace(101, 10, R("100", 10));
  stem.replace(160, 10, R("0", 10));
  LoadBlocks(back, "CBED\n" + cbed + "\nEND\nSTEM\n" + stem + "\nEND\n");
  EXPECT_EQ(back.CbedVersion, 32);
  EXPECT_EQ(back.StemVersion, 32);
  // Lines that end before the version (an older layout).
  LoadBlocks(back, "CBED\n" + cbed.substr(0, 101) + "\nEND\nSTEM\n" + stem.substr(0, 160) + "\nEND\n");
  EXPECT_EQ(back.CbedVersion, 32);
  EXPECT_EQ(back.StemVersion, 32);
  // None of these loads shows a message, the cut lines included.
  EXPECT_TRUE(messages.shown.empty());
}

TEST_F(BlockFile, CbedResolutionIsOneColumn) {
  WorkSheet1 ws;
  ws.hasCBED = true;
  ws.CbedRes = 5;
  // CbedRes is the first character of the CBED data line.
  EXPECT_EQ(DataLine(ws, "CBED").substr(0, 1), "5");
  WorkSheet1 back;
  back.LoadFromFile(Write(ws.ComposeFileText()));
  EXPECT_EQ(back.CbedRes, 5);
  // A value that does not fit one column is refused, not cut.
  ws.CbedRes = 12;
  ExpectRefused(ws, "The value 12 of CbedRes is wider than its 1 column in the WorkSheet file; the file was not saved.");
  ws.CbedRes = -1;
  ExpectRefused(ws, "The value -1 of CbedRes is wider than its 1 column in the WorkSheet file; the file was not saved.");
}

TEST_F(BlockFile, CbedTextFieldsTurnTheirCommaIntoAPeriod) {
  WorkSheet1 ws;
  ws.hasCBED = true;
  ws.CbedDia = "1,5";
  ws.CbedCyM = "a b";
  // CbedDia takes columns 2 to 11, right after the one-column CbedRes. "1,5" is written as "1.5"
  // and reads back that way, while the blank in "a b" is kept.
  EXPECT_EQ(worksheet::Mid(DataLine(ws, "CBED"), 2, 10), R("1.5", 10));
  WorkSheet1 back;
  back.LoadFromFile(Write(ws.ComposeFileText()));
  EXPECT_EQ(back.CbedDia, "1.5");
  EXPECT_EQ(back.CbedCyM, "a b");
  // Eleven characters against ten columns.
  ws.CbedCyN = "0123456789A";
  ExpectRefused(ws,
                "The value 0123456789A of CbedCyN is wider than its 10 columns in the WorkSheet file; the file was not saved.");
}

// The half-tone texts of the header and the CBED texts: a single comma is a
// decimal comma and becomes a period; a text with more commas is written as
// it is, so that reading and saving again changes nothing.
TEST_F(BlockFile, TextFieldsWithSeveralCommasAreStableAcrossSaves) {
  struct Case { const char* text; const char* readBack; };
  // readBack is what each of the five fields holds after one load. "1.2,3" has a single comma, so
  // that comma still becomes a period next to the existing one.
  const Case cases[] = {
      {"0,5", "0.5"}, {"1,2,3", "1,2,3"}, {",,", ",,"}, {"a,,b", "a,,b"}, {"1.2,3", "1.2.3"}, {"x", "x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    WorkSheet1 ws;
    ws.hasCBED = true;
    ws.CbedVersion = 32;  // a version that reads back as itself
    ws.Text[0] = ws.Text[9] = ws.CbedDia = ws.CbedCyM = ws.CbedCyN = c.text;
    // The text is composed, read, composed again and read a third time; both later compositions
    // must equal the first byte for byte.
    const std::string first = ws.ComposeFileText();
    WorkSheet1 back;
    back.LoadFromFile(Write(first));
    for (const std::string* field : {&back.Text[0], &back.Text[9], &back.CbedDia, &back.CbedCyM, &back.CbedCyN})
      EXPECT_EQ(*field, c.readBack);
    const std::string second = back.ComposeFileText();
    EXPECT_EQ(second, first);
    WorkSheet1 again;
    again.LoadFromFile(Write(second));
    EXPECT_EQ(again.ComposeFileText(), second);
  }
  EXPECT_TRUE(messages.shown.empty());
}

TEST_F(BlockFile, CbedBlocksAreWrittenOnlyWithTheirFlag) {
  WorkSheet1 ws;
  EXPECT_EQ(BlockText(ws).find("CBED"), std::string::npos);
  // ExCBED alone sets its values but not the flag, so neither is written back.
  LoadBlocks(ws, "ExCBED\n       2.5\n       1.5        30\nEND\n");
  EXPECT_FALSE(ws.hasCBED);
  EXPECT_EQ(ws.CbedCs5, 2.5);
  EXPECT_EQ(ws.CbedAmp[0], 1.5);
  EXPECT_EQ(ws.CbedAng[0], 30.0);
  // The loaded values stay in the worksheet, but with hasCBED false no CBED or ExCBED text is
  // composed.
  EXPECT_EQ(BlockText(ws).find("CBED"), std::string::npos);
  EXPECT_TRUE(messages.shown.empty());
}

TEST_F(BlockFile, PairsLines) {
  // Builds n pairs of ten-column fields holding i + 1 and -(i + 1), so pairs(2) gives the fields
  // 1, -1, 2, -2.
  auto pairs = [](int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += R(std::to_string(i + 1), 10) + R(std::to_string(-(i + 1)), 10);
    return s;
  };
  // ExCBED carries a CbedCs5 line ("0") before its pairs line, and ExSTEM does not. The third
  // character, 'C' or 'S', tells the two apart.
  for (const char* block : {"ExCBED\n0\n", "ExSTEM\n"}) {
    SCOPED_TRACE(block);
    const bool cbed = block[2] == 'C';
    WorkSheet1 ws;
    auto amp = [&](int i) { return cbed ? ws.CbedAmp[i] : ws.StemAmp[i]; };
    auto ang = [&](int i) { return cbed ? ws.CbedAng[i] : ws.StemAng[i]; };
    // Indices 0 to 10 are set to 99 so that any entry no load touched stands out.
    for (int i = 0; i <= 10; ++i) (cbed ? ws.CbedAmp : ws.StemAmp)[i] = 99;
    LoadBlocks(ws, std::string(block) + pairs(3) + "\nEND\n");
    EXPECT_EQ(amp(2), 3.0);
    EXPECT_EQ(ang(2), -3.0);
    // Three pairs fill indices 0 to 2. Index 3 keeps 99, so a shorter line leaves the later
    // entries as they were.
    EXPECT_EQ(amp(3), 99.0);
    LoadBlocks(ws, std::string(block) + pairs(15) + "\nEND\n");
    // Of fifteen pairs, index 10 holds the eleventh one, 11 and -11; the test checks no further.
    EXPECT_EQ(amp(10), 11.0);
    EXPECT_EQ(ang(10), -11.0);
    // A line that ends after an amplitude.
    LoadBlocks(ws, std::string(block) + pairs(1) + R("7", 10) + "\nEND\n");
    EXPECT_EQ(amp(1), 7.0);
    EXPECT_EQ(ang(1), 0.0);
  }
  EXPECT_TRUE(messages.shown.empty());
}

TEST_F(BlockFile, ExStemPairsAreFixedPointInTenColumns) {
  WorkSheet1 ws;
  ws.hasSTEM = true;
  ws.StemAmp[0] = 0.5;
  ws.StemAng[0] = -2.25;
  ws.StemAmp[1] = 123456.75;
  ws.StemAng[1] = 1e-9;
  const std::string line = DataLine(ws, "ExSTEM");
  // Eleven pairs of two ten-column fields make the 220 characters.
  EXPECT_EQ(line.size(), 220u);
  // Each value gets as many decimals as fit in ten columns: 0.5 gives "0.50000000", -2.25 gives
  // "-2.2500000", 123456.75 gives "123456.750", and 1e-9 rounds to "0.00000000".
  EXPECT_EQ(line.substr(0, 40), "0.50000000-2.2500000123456.7500.00000000");
}

// The columns hold every value below 1e9: the suite writes such values (its
// whole part in single precision), and they are written back as they were.
TEST_F(BlockFile, ExStemPairsUpTo999999999AreKept) {
  const struct {
    const char* column;  // as the suite wrote it
    double value;
  } cases[] = {
      {"1000000.00", 1000000},      {"1234567.50", 1234567.5},  {"-1234567.5", -1234567.5},
      {"16777215.0", 16777215},     {"16777216.0", 16777216},    {"12345678.5", 12345678.5},
      {"-12345678.", -12345678},    {"123456792.", 123456792},   {"999999999.", 999999999},
      {"-99999999.", -99999999},    {"-999999999", -999999999},  {"99999999.9", 99999999.9},
  };
  std::string pairs;
  for (const auto& c : cases) pairs += c.column;
  // The twelve columns are padded with 100 blanks to make the 22 fields of a full line.
  pairs += std::string(10 * (22 - std::size(cases)), ' ');
  WorkSheet1 ws;
  // The STEM block ahead, though its data line is empty, is what lets ExSTEM be composed again
  // below.
  LoadBlocks(ws, "STEM\n\nEND\nExSTEM\n" + pairs + "\nEND\n");
  for (std::size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(i % 2 ? ws.StemAng[i / 2] : ws.StemAmp[i / 2], cases[i].value) << cases[i].column;
  EXPECT_EQ(DataLine(ws, "ExSTEM").substr(0, 10 * std::size(cases)), pairs.substr(0, 10 * std::size(cases)));

  // Rounding to the one decimal that fits carries into the whole part.
  ws.StemAmp[0] = 99999999.97;
  ws.StemAng[0] = 17000000.96;
  // 99999999.97 rounds to 100000000.0, which is eleven characters, so it is written "100000000."
  // without the decimal. 17000000.96 rounds to "17000001.0".
  EXPECT_EQ(DataLine(ws, "ExSTEM").substr(0, 20), "100000000.17000001.0");

  // Ten digits do not fit.
  ws.StemAng[5] = 1e9;
  ExpectRefused(ws, "The value 1000000000 of StemAng(5) does not fit its 10 columns in the WorkSheet file (at most "
                    "999999999); the file was not saved.");
  // The message shows -1234567890.5 with seven significant digits, as -1234568000.
  ws.StemAng[5] = -1234567890.5;
  ExpectRefused(ws, "The value -1234568000 of StemAng(5) does not fit its 10 columns in the WorkSheet file (at most "
                    "999999999); the file was not saved.");
}

TEST_F(BlockFile, DifLine) {
  WorkSheet1 ws;
  ws.hasDIF = true;
  ws.DifNType = 1;
  ws.DifNDif = 64;
  ws.DifMDif = 32;
  ws.DifCNDif = 1;
  ws.DifCMDif = 0;
  // The DIF line is NType in one column, NDif and MDif right-aligned in four columns each, then
  // CNDif and CMDif in one column each: "1", "  64", "  32", "1", "0".
  EXPECT_EQ(DataLine(ws, "DIF"), "1  64  3210");
  WorkSheet1 back;
  LoadBlocks(back, "DIF\n1  64  3210\nEND\n");
  EXPECT_TRUE(back.hasDIF);
  EXPECT_EQ(back.DifNType, 1);
  EXPECT_EQ(back.DifNDif, 64);
  EXPECT_EQ(back.DifMDif, 32);
  EXPECT_EQ(back.DifCNDif, 1);
  EXPECT_EQ(back.DifCMDif, 0);
  // hasDIF is not reset by a load.
  LoadBlocks(back, "");
  EXPECT_TRUE(back.hasDIF);
  // Five digits against four columns.
  ws.DifNDif = 12345;
  ExpectRefused(ws, "The value 12345 of DifNDif is wider than its 4 columns in the WorkSheet file; the file was not saved.");
  // NDif is put back so that the next refusal can only come from CMDif.
  ws.DifNDif = 64;
  ws.DifCMDif = 10;
  ExpectRefused(ws, "The value 10 of DifCMDif is wider than its 1 column in the WorkSheet file; the file was not saved.");
}

TEST_F(BlockFile, Adt2Line) {
  WorkSheet1 ws;
  ws.hasSTEM = true;
  ws.StemIsUseADFABF = true;
  ws.StemDFMin2 = 40;
  ws.StemDFMax2 = 160;
  // The flag takes one column and the two limits take ten right-aligned columns each. The ADT2
  // block is written here with only hasSTEM set.
  EXPECT_EQ(DataLine(ws, "ADT2"), "1" + R("40", 10) + R("160", 10));
  WorkSheet1 back;
  back.LoadFromFile(Write(ws.ComposeFileText()));
  EXPECT_TRUE(back.StemIsUseADFABF);
  EXPECT_EQ(back.StemDFMin2, 40.0);
  EXPECT_EQ(back.StemDFMax2, 160.0);
}

TEST_F(BlockFile, NumberFieldsWriteTinyValuesAsZeroAndRefuseLargeOnes) {
  WorkSheet1 ws;
  ws.hasSTEM = true;
  ws.StemDef = 0.0000005;
  // StemDef is the third ten-column field, starting at column 21; 0.0000005 is written as a bare
  // "0".
  EXPECT_EQ(worksheet::Mid(DataLine(ws, "STEM"), 21, 10), R("0", 10));
  ws.StemProbeX = 2000000;
  // Above 999999 the refusal uses the range message, not the column-width one.
  ExpectRefused(ws, "Some input value(s) is larger than 999999.");
  // A value that fits the range but not the ten columns.
  ws.StemProbeX = -0.0001234567;
  // -0.0001234567 lies within the range but takes 13 characters.
  ExpectRefused(ws,
                "The value -0.0001234567 of StemProbeX is wider than its 10 columns in the WorkSheet file; the file was "
                "not saved.");
}

TEST_F(BlockFile, CbedBlockWithoutItsDataLineKeepsTheNextBlock) {
  WorkSheet1 ws;
  // The CBED data line is missing, so its fields stay empty or at their defaults (version 32).
  // hasCBED is still set, and the ExCBED block after it is read as its own block.
  LoadBlocks(ws, "CBED\nEND\nExCBED\n       1.5\n       2.5        45\nEND\n");
  EXPECT_TRUE(ws.hasCBED);
  EXPECT_EQ(ws.CbedDia, "");
  EXPECT_EQ(ws.CbedVersion, 32);
  EXPECT_EQ(ws.CbedCs5, 1.5);
  EXPECT_EQ(ws.CbedAmp[0], 2.5);
  EXPECT_NE(Message().find("the \"CBED\" block ends before all its lines"), std::string::npos);
}

// For each case, Validate must pass while hasSTEM is false; with hasSTEM true, Validate and
// ValidateSTEMParameters must give the same outcome. In the scan-1 row whose probe and end are
// both 1 and both 2, the two ranges count as zero. Scan 0 needs both ranges and both point counts
// non-zero. Scan 1 with X range 5 and Y range 0 passes with StemS13 zero but not with StemS23
// zero. Scan 2 passes with everything zero.
TEST(WorkSheetStemChecks, ScanSettings) {
  struct Case {
    std::int32_t scan;
    double probeX, s12, probeY, s22, s13, s23;
    const char* message;  // nullptr: no exception
  };
  const Case cases[] = {
      {0, 0, 0, 0, 0, 1, 1, "X and Y range are zero. You should use the POINT mode."},
      {0, 0, 0, 0, 5, 1, 1, "X or Y range is zero. You should use the LINE mode."},
      {0, 0, 5, 0, 0, 1, 1, "X or Y range is zero. You should use the LINE mode."},
      {0, 0, 5, 0, 5, 0, 1, "Specified number of point along X or Y is zero."},
      {0, 0, 5, 0, 5, 10, 0, "Specified number of point along X or Y is zero."},
      {0, 0, 5, 0, 5, 10, 10, nullptr},
      {1, 0, 5, 0, 0, 0, 10, nullptr},
      {1, 1, 1, 2, 2, 10, 10, "X and Y range are zero. You should use the POINT mode."},
      {1, 0, 5, 0, 0, 10, 0, "Specified number of point along X or Y is zero."},
      {2, 0, 0, 0, 0, 0, 0, nullptr},
  };
  for (const auto& c : cases) {
    WorkSheet1 ws;
    ws.StemMScan = c.scan;
    ws.StemProbeX = c.probeX;
    ws.StemS12 = c.s12;
    ws.StemProbeY = c.probeY;
    ws.StemS22 = c.s22;
    ws.StemS13 = c.s13;
    ws.StemS23 = c.s23;
    EXPECT_NO_THROW(ws.Validate());  // hasSTEM is False
    ws.hasSTEM = true;
    // Pointers to member functions let one loop run both checks on the same worksheet.
    for (auto check : {&WorkSheet1::Validate, &WorkSheet1::ValidateSTEMParameters}) {
      if (!c.message) {
        EXPECT_NO_THROW((ws.*check)());
        continue;
      }
      try {
        (ws.*check)();
        ADD_FAILURE() << "no exception: " << c.message;
      } catch (const RuntimeException& e) {
        EXPECT_EQ(e.Message, c.message);
      }
    }
  }
}
