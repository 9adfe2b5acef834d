// Reading and writing the worksheet file: the header lines, the frame, the
// line ends, and every failure path.
#include "worksheet/WorkSheet1.h"
#include "worksheet/WorkSheetFileWriting.h"

#include "ChildDeadline.h"
#include "FakeMessages.h"
#include "FileSizeLimit.h"
#include "WorkSheetTestSupport.h"
#include "platform/RuntimeException.h"
#include "platform/Process.h"
#include "util/FileHelpers.h"
#include "util/NumberText.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <csignal>
#include <functional>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace wstest;
using State = WorkSheet1::eMODELVIEW_STATE;
using Unit = WorkSheet1::eImportConvToFracUnit;

namespace {

// Message box shown when LoadFromFile or LoadCrystalSettings gets an empty path; the worksheet is
// left as it was.
constexpr const char* kNotAccepted = "Selected file can't be accepted.";
// Message box shown when the file cannot be opened: a missing file, a folder, a pipe, a missing
// parent folder, or a new file in a folder that refuses new files.
constexpr const char* kOpenFailed = "Exception when opening the WorkSheet file";
// Message box shown when a save meets a file without write permission or an immutable file;
// SaveToFile then returns false.
constexpr const char* kReadOnly =
    "Original file is READ only. Please save the current file with a new name using \"Save As...\" command.";

// The 16 header lines of a new worksheet, field by field from the column rules.
std::vector<std::string> DefaultHeaderLines() {
  return {
      "v4.0",
      std::string(73, ' '),
      R("1", 12) + R("1", 12) + R("1", 12) + R("90", 12) + R("90", 12) + R("90", 12) + "   Cells",
      R("999: Special", 30) + R("1", 4) + " Symmetry_Operation",
      R("", 46) + R("0", 5) + R("0", 8) + " Atom_Parameters",
      std::string("1") + "1" + R("1", 4) + R("20", 4) + "0" + " Selection_Control1",
      R("100", 8) + R("0", 12) + R("0", 12) + R("1", 12) + R("0.99", 4) + R("10", 4) + "Control2",
      R("1", 4) + R("0.5", 8) + R("1", 6) + R("10", 4) + "0" + "1" + "0" + "1" + " OutPut_Control",
      R("0", 4) + R("1", 4) + R("1", 4) + R("0", 4) + R("1", 4) + R("1", 4) + " Numerical_Map_Range",
      R("0", 4) + R("1", 4) + R("0", 4) + R("1", 4) + " Half_Tone_Range",
      "Preference",
      "0000000",
      "0",
      "0" + R("0.55", 9) + R("1.3", 9) + R("0.8", 6) + R("0.7", 6) + R("0.6", 6) + R("0.5", 6) +
          R("0.45", 6) + R("0.4", 6) + R("0.35", 6) + R("0.2", 6) + R("0.15", 6) + R("0.1", 6) +
          "  Half_Tone",
      R("1.5", 10) + R("1", 10) + " Dynamical_Calculation",
      R("4", 10) + R("0", 10) + " Numeric_Output_Format",
  };
}

// The lines the block writers add for a new worksheet: the Symmetry,
// PhaseGratingSequence and ExWorksheet blocks.
std::vector<std::string> DefaultBlockLines() {
  // A saved file is the 16 header lines followed by these block lines in this order, each block
  // closed by END. NewWorksheetIsSavedAsTheDefaultFile compares the whole file against header plus
  // blocks.
  return {"Symmetry", "0", "0", "", "END", "PhaseGratingSequence", "", "END", "ExWorksheet", "1 0 0 0 0", "END"};
}

// A worksheet whose header fields all differ from the defaults and fit their columns.
void FillHeader(WorkSheet1& ws) {
  // Each value fits its column; the failure cases show where the limits lie: UTLIM 0.995 is wider
  // than its 4 columns and Opt8 10 is wider than its 1 column, so 0.9 and 2 are chosen here.
  ws.Title = "Silicon <110> slab";
  ws.Cell = {5.431, 5.4312, 12.75, 90, 95.5, 120};
  ws.FNAME = "atoms.dat";
  ws.nAtoms = 1234;
  ws.BOVER = 0.25;
  ws.PhaseGratingSetup = false;
  ws.MultisliceCalculation = true;
  ws.nSlice = 12;
  ws.MMAX = 64;
  ws.MultisliceIsAppending = true;
  ws.VOLT = 200;
  ws.TILT0 = {1, -1.5, 2.5};
  ws.UTLIM = 0.9;
  ws.NSTAT = 25;
  ws.NDSF = 2;
  ws.SMAX = 1.25;
  ws.HSCALE = 0.75;
  ws.NWF = 8;
  ws.PotentialNumericalMap = true;
  ws.PotentialGrayScaleMap = false;
  ws.WaveFunctionNumericalMap = true;
  ws.WaveFunctionGrayScaleMap = false;
  ws.FMIN1 = -1;
  ws.FMAX1 = 2;
  ws.FMD1 = 2;
  ws.FMIN2 = 0.5;
  ws.FMAX2 = 4;
  ws.FMD2 = 8;
  ws.XMIN = 0.1;
  ws.XMAX = 0.9;
  ws.YMIN = 0.2;
  ws.YMAX = 0.8;
  ws.Opt1 = 1;
  ws.Opt2 = 1;
  ws.Opt3 = 2;
  ws.Opt4 = 1;
  ws.Opt5 = 1;
  ws.Ch1 = 1;
  // The thickness unit and execution mode go through setters and are compared through the getters.
  // With Opt1..Opt4 = 1,1,2,1 and the pair Opt5 = 1, Ch1 = 1 written as '2', they give preference
  // line "1121211".
  ws.SetThicknessUnit(1);
  ws.SetExecutionMode(1);
  ws.Opt8 = 2;
  ws.Opt10 = 3;
  ws.Xbrightness = 0.6f;
  ws.Xcontrast = 1.75f;
  ws.Text = {"1", "0.9", "0.85", "0.5", "0.4", "0.3", "0.25", "0.2", "0.05", "0"};
  ws.Xrange = 2.5f;
  ws.Xslice = 0.5f;
  ws.XIFM2 = 6;
  ws.XIFM3 = 2;
}

// Compares every header field against a freshly filled worksheet with exact equality. A round trip
// through the file must therefore give back the same doubles, which the short decimal values in
// FillHeader allow.
void ExpectHeaderAsFilled(const WorkSheet1& ws) {
  WorkSheet1 want;
  FillHeader(want);
  EXPECT_EQ(ws.Title, want.Title);
  // Reported with the index so that a failing element can be told apart.
  for (int i = 0; i < 6; ++i) EXPECT_EQ(ws.Cell[i], want.Cell[i]) << i;
  EXPECT_EQ(ws.FNAME, want.FNAME);
  EXPECT_EQ(ws.nAtoms, want.nAtoms);
  EXPECT_EQ(ws.BOVER, want.BOVER);
  EXPECT_EQ(ws.PhaseGratingSetup, want.PhaseGratingSetup);
  EXPECT_EQ(ws.MultisliceCalculation, want.MultisliceCalculation);
  EXPECT_EQ(ws.nSlice, want.nSlice);
  EXPECT_EQ(ws.MMAX, want.MMAX);
  EXPECT_EQ(ws.MultisliceIsAppending, want.MultisliceIsAppending);
  EXPECT_EQ(ws.VOLT, want.VOLT);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(ws.TILT0[i], want.TILT0[i]) << i;
  EXPECT_EQ(ws.UTLIM, want.UTLIM);
  EXPECT_EQ(ws.NSTAT, want.NSTAT);
  EXPECT_EQ(ws.NDSF, want.NDSF);
  EXPECT_EQ(ws.SMAX, want.SMAX);
  EXPECT_EQ(ws.HSCALE, want.HSCALE);
  EXPECT_EQ(ws.NWF, want.NWF);
  EXPECT_EQ(ws.PotentialNumericalMap, want.PotentialNumericalMap);
  EXPECT_EQ(ws.PotentialGrayScaleMap, want.PotentialGrayScaleMap);
  EXPECT_EQ(ws.WaveFunctionNumericalMap, want.WaveFunctionNumericalMap);
  EXPECT_EQ(ws.WaveFunctionGrayScaleMap, want.WaveFunctionGrayScaleMap);
  EXPECT_EQ(ws.FMIN1, want.FMIN1);
  EXPECT_EQ(ws.FMAX1, want.FMAX1);
  EXPECT_EQ(ws.FMD1, want.FMD1);
  EXPECT_EQ(ws.FMIN2, want.FMIN2);
  EXPECT_EQ(ws.FMAX2, want.FMAX2);
  EXPECT_EQ(ws.FMD2, want.FMD2);
  EXPECT_EQ(ws.XMIN, want.XMIN);
  EXPECT_EQ(ws.XMAX, want.XMAX);
  EXPECT_EQ(ws.YMIN, want.YMIN);
  EXPECT_EQ(ws.YMAX, want.YMAX);
  EXPECT_EQ(ws.Opt1, want.Opt1);
  EXPECT_EQ(ws.Opt2, want.Opt2);
  EXPECT_EQ(ws.Opt3, want.Opt3);
  EXPECT_EQ(ws.Opt4, want.Opt4);
  EXPECT_EQ(ws.Opt5, want.Opt5);
  EXPECT_EQ(ws.Ch1, want.Ch1);
  EXPECT_EQ(ws.GetThicknessUnit(), want.GetThicknessUnit());
  EXPECT_EQ(ws.GetExecutionMode(), want.GetExecutionMode());
  EXPECT_EQ(ws.Opt8, want.Opt8);
  EXPECT_EQ(ws.Opt10, want.Opt10);
  EXPECT_EQ(ws.Xbrightness, want.Xbrightness);
  EXPECT_EQ(ws.Xcontrast, want.Xcontrast);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(ws.Text[i], want.Text[i]) << i;
  EXPECT_EQ(ws.Xrange, want.Xrange);
  EXPECT_EQ(ws.Xslice, want.Xslice);
  EXPECT_EQ(ws.XIFM2, want.XIFM2);
  EXPECT_EQ(ws.XIFM3, want.XIFM3);
}

// The 16 header lines with `line` (1-based) replaced.
std::string HeaderWith(int line, const std::string& text) {
  auto lines = DefaultHeaderLines();
  lines[static_cast<std::size_t>(line - 1)] = text;
  return JoinLines(lines);
}

// The file's inode number: the same after writing in place, new after a rename.
ino_t FileId(const fs::path& p) {
  // Zero-filled, so a failed stat (already reported by the EXPECT) returns inode 0.
  struct stat st {};
  EXPECT_EQ(::stat(p.c_str(), &st), 0) << p;
  return st.st_ino;
}

// Each test gets a scratch folder `dir`. Message boxes raised by the worksheet code are read back
// through `messages.shown`.
class WorkSheetFile : public ScratchFolder {
protected:
  // Loads `text` (as file bytes) into `ws`.
  void Load(WorkSheet1& ws, const std::string& text) {
    // Always the same name, so a second Load in one test overwrites the first input file.
    const fs::path p = dir / "in.WS1";
    WriteBytes(p, text);
    ws.LoadFromFile(p);
  }
  FakeMessages messages;
};

}  // namespace

// ---- The written file ---------------------------------------------------------

TEST_F(WorkSheetFile, NewWorksheetIsSavedAsTheDefaultFile) {
  // A default-constructed worksheet, saved with no changes.
  WorkSheet1 ws;
  const fs::path p = dir / "default.WS1";
  ASSERT_TRUE(ws.SaveToFile(p));
  auto lines = DefaultHeaderLines();
  // The expected file is the header lines followed by the default block lines.
  for (auto& l : DefaultBlockLines()) lines.push_back(l);
  const std::string bytes = ReadBytes(p);
  EXPECT_EQ(bytes, JoinLines(lines));
  // A few lines spelled out in full, to guard the helpers above.
  EXPECT_NE(bytes.find("\n11   1  200 Selection_Control1\n"), std::string::npos);
  EXPECT_NE(bytes.find("\n     100           0           0           10.99  10Control2\n"), std::string::npos);
  EXPECT_NE(bytes.find("\n   1     0.5     1  100101 OutPut_Control\n"), std::string::npos);
  EXPECT_NE(bytes.find("\n   0   1   0   1 Half_Tone_Range\nPreference\n0000000\n0\n"), std::string::npos);
  // The last line ends with a line end too.
  EXPECT_EQ(bytes.back(), '\n');
  // The writer uses LF alone, whatever line ends the file was read with.
  EXPECT_EQ(bytes.find('\r'), std::string::npos);
  EXPECT_TRUE(messages.shown.empty());
  // Saving leaves only the file itself in the folder (no temporary file).
  EXPECT_EQ(Names(dir), std::vector<std::string>{"default.WS1"});
}

TEST_F(WorkSheetFile, FilledHeaderIsWrittenInItsColumns) {
  WorkSheet1 ws;
  FillHeader(ws);
  // ComposeFileText builds the file text without touching the disk, so the columns can be checked
  // without a save.
  std::string text = ws.ComposeFileText();
  std::vector<std::string> lines;
  std::istringstream in(text);
  // lines[0] is the version, so lines[n] holds file line n + 1.
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  ASSERT_GE(lines.size(), 16u);
  EXPECT_EQ(lines[1], R("Silicon <110> slab", 72) + " Title");
  EXPECT_EQ(lines[2], R("5.431", 12) + R("5.4312", 12) + R("12.75", 12) + R("90", 12) + R("95.5", 12) +
                          R("120", 12) + "   Cells");
  EXPECT_EQ(lines[4], R("atoms.dat", 46) + R("1234", 5) + R("0.25", 8) + " Atom_Parameters");
  // PhaseGratingSetup false gives '0', MultisliceCalculation true gives '1', then nSlice 12 and
  // MMAX 64 each in 4 columns, then '1' for appending. The default "11   1  20" + "0" is the same
  // layout.
  EXPECT_EQ(lines[5], "01  12  641 Selection_Control1");
  // VOLT in 8 columns, the three tilts in 12 each, UTLIM 0.9 as " 0.9" and NSTAT 25 as "  25" in 4
  // each, and no blank before "Control2".
  EXPECT_EQ(lines[6], R("200", 8) + R("1", 12) + R("-1.5", 12) + R("2.5", 12) + " 0.9  25Control2");
  // NDSF, SMAX, HSCALE and NWF, then the four map flags as single digits: true, false, true, false
  // gives "1010".
  EXPECT_EQ(lines[7], R("2", 4) + R("1.25", 8) + R("0.75", 6) + R("8", 4) + "1010 OutPut_Control");
  // FMIN1 -1, FMAX1 2, FMD1 2, FMIN2 0.5, FMAX2 4 and FMD2 8, each right-aligned in 4 columns.
  EXPECT_EQ(lines[8], "  -1   2   2 0.5   4   8 Numerical_Map_Range");
  EXPECT_EQ(lines[9], " 0.1 0.9 0.2 0.8 Half_Tone_Range");
  // The fifth digit '2' is the scattering pair with both Opt5 and Ch1 set; the last two are
  // thickness unit 1 and execution mode 1.
  EXPECT_EQ(lines[11], "1121211");
  EXPECT_EQ(lines[12], "2");
  EXPECT_EQ(lines[13], "3" + R("0.6", 9) + R("1.75", 9) + R("1", 6) + R("0.9", 6) + R("0.85", 6) + R("0.5", 6) +
                           R("0.4", 6) + R("0.3", 6) + R("0.25", 6) + R("0.2", 6) + R("0.05", 6) + R("0", 6) +
                           "  Half_Tone");
  EXPECT_EQ(lines[14], R("2.5", 10) + R("0.5", 10) + " Dynamical_Calculation");
  EXPECT_EQ(lines[15], R("6", 10) + R("2", 10) + " Numeric_Output_Format");
}

TEST_F(WorkSheetFile, LineFourNamesTheSpaceGroupFromTheSymmetryFile) {
  WriteSymmetryFile({"  14         P21/c      monoclinic", "  62         Pnma       orthorhombic"});
  WorkSheet1 ws;
  ws.m_sSymNo = "62";
  ws.Symmetry = "x,y,z;-x,-y,-z";
  // Composes afresh on each call, so every check below sees the worksheet's current members.
  auto line4 = [&] {
    std::istringstream in(ws.ComposeFileText());
    std::string l;
    for (int i = 0; i < 4; ++i) std::getline(in, l);
    return l;
  };
  // "x,y,z;-x,-y,-z" counts as 2 operations.
  EXPECT_EQ(line4(), R("62: Pnma", 30) + R("2", 4) + " Symmetry_Operation");
  // The CIF flag changes the prefix from "62: " to "cif (62): ".
  ws.isSymNoCIFSpecial = true;
  // A trailing ';' raises the count from 2 to 3.
  ws.Symmetry = "x,y,z;-x,-y,-z;";
  EXPECT_EQ(line4(), R("cif (62): Pnma", 30) + R("3", 4) + " Symmetry_Operation");
  ws.m_sSymNo = "230";  // not in the file: an empty name
  EXPECT_EQ(line4(), R("", 30) + R("3", 4) + " Symmetry_Operation");
}

// Values too small to show as a decimal become "0", and "-0" never appears. Larger ones are
// written as plain decimals, never in exponent form.
TEST_F(WorkSheetFile, SmallValuesAreWrittenAsZeroAndNoFieldHoldsAnExponent) {
  WorkSheet1 ws;
  // 0.0000004 and -0.0000009 round to "0"; 0.00001234 keeps six decimals as "0.000012"; 1e-5 is
  // written "0.00001"; 999999.9 still fits 12 columns.
  ws.Cell = {0.0000004, -0.0000009, 0.00001234, 0.000123, 1e-5, 999999.9};
  ws.VOLT = 0.00005;
  std::istringstream in(ws.ComposeFileText());
  std::string l;
  std::getline(in, l);
  std::getline(in, l);
  std::getline(in, l);
  EXPECT_EQ(l, R("0", 12) + R("0", 12) + R("0.000012", 12) + R("0.000123", 12) + R("0.00001", 12) +
                   R("999999.9", 12) + "   Cells");
  std::getline(in, l);
  std::getline(in, l);
  std::getline(in, l);
  std::getline(in, l);
  EXPECT_EQ(l.substr(0, 8), R("0.00005", 8));
}

TEST_F(WorkSheetFile, WrittenValuesReadBackToTheDigitsWritten) {
  // Repeating fractions, values close to the 999999 limit, and two values below 1e-4 that take the
  // six-decimal path.
  const double values[] = {1.0 / 3, -2.0 / 3, 12.34567, 123456.7, -99999.99, 0.1, 7.0 / 11, 1e-3, 4.2e-5};
  for (double x : values) {
    WorkSheet1 out;
    out.Cell[0] = x;
    out.TILT0[1] = x;
    const fs::path p = dir / "digits.WS1";
    ASSERT_TRUE(out.SaveToFile(p));
    WorkSheet1 in;
    in.LoadFromFile(p);
    // Below 1e-4 the file holds x rounded to six decimals, so 4.2e-5 reads back as 0.000042. Any
    // other value reads back as the text Str gives for it, parsed with Val.
    const double written = std::fabs(x) < 1e-4 ? std::round(x * 1e6) / 1e6 : Val(Str(x));
    EXPECT_EQ(in.Cell[0], written) << Str(x);
    // Whatever the form, the value read stays within a relative 5e-7 plus an absolute 5e-7 of x.
    EXPECT_NEAR(in.Cell[0], x, std::fabs(x) * 5e-7 + 5e-7) << Str(x);
    // TILT0 is written in the same 12-column form as Cell, so both read back the same double.
    EXPECT_EQ(in.TILT0[1], in.Cell[0]) << Str(x);
  }
}

// ---- Round trips ----------------------------------------------------------------

TEST_F(WorkSheetFile, ReadThenWriteGivesTheSameBytesForEveryLineEnd) {
  WorkSheet1 source;
  FillHeader(source);
  // The LF text of a filled worksheet is the reference that every variant must save back to.
  const std::string lf = source.ComposeFileText();
  struct Case {
    const char* name;
    std::string eol;
  };
  for (const Case& c : {Case{"LF", "\n"}, Case{"CR", "\r"}, Case{"CR LF", "\r\n"}}) {
    SCOPED_TRACE(c.name);
    WorkSheet1 ws;
    // The same text with LF, CR or CR LF line ends must read to the same fields and save as the LF
    // reference.
    Load(ws, WithLineEnds(lf, c.eol));
    ExpectHeaderAsFilled(ws);
    const fs::path out = dir / "out.WS1";
    ASSERT_TRUE(ws.SaveToFile(out));
    EXPECT_EQ(ReadBytes(out), lf);
  }
  // The defaults as well.
  WorkSheet1 fresh;
  // The default header and blocks survive the three line-end forms as well.
  const std::string def = fresh.ComposeFileText();
  for (const char* eol : {"\n", "\r", "\r\n"}) {
    WorkSheet1 ws;
    Load(ws, WithLineEnds(def, eol));
    EXPECT_EQ(ws.ComposeFileText(), def) << eol;
  }
}

TEST_F(WorkSheetFile, NonAsciiTitleKeepsItsColumns) {
  WorkSheet1 out;
  out.Title = "\xC3\x85ngstr\xC3\xB6m phase";  // "Ångström phase": 14 characters
  out.FNAME = "\xC3\xA9t\xC3\xA9.dat";
  out.nAtoms = 7;
  const std::string text = out.ComposeFileText();
  // Padding counts characters, not bytes: the title is 16 bytes but 14 characters, so 72 - 14 = 58
  // blanks precede it.
  EXPECT_NE(text.find("\n" + std::string(72 - 14, ' ') + out.Title + " Title\n"), std::string::npos);
  WorkSheet1 in;
  // The multi-byte file name and the atom count in the same line must read back unshifted.
  Load(in, text);
  EXPECT_EQ(in.Title, out.Title);
  EXPECT_EQ(in.FNAME, out.FNAME);
  EXPECT_EQ(in.nAtoms, 7);
}

// ---- Reading --------------------------------------------------------------------

TEST_F(WorkSheetFile, NoFileIsNotAcceptedAndChangesNothing) {
  WorkSheet1 ws;
  FillHeader(ws);
  // hasMW is one of the members a load resets; it stays set here because the load never starts.
  ws.hasMW = true;
  const std::string before = ws.ComposeFileText();
  // An empty path is refused before any reading, with kNotAccepted.
  ws.LoadFromFile({});
  EXPECT_EQ(messages.shown, std::vector<std::string>{kNotAccepted});
  EXPECT_EQ(ws.ComposeFileText(), before);
  EXPECT_TRUE(ws.hasMW);
}

TEST_F(WorkSheetFile, EmptyFileGivesResetAndBlankFieldValues) {
  WorkSheet1 ws;
  ws.Opt5 = 1;
  ws.Ch1 = 1;
  ws.m_sVersion = "old";
  // An empty file still resets the members a load resets and reads every header field as blank.
  Load(ws, "");
  for (int i = 0; i < 6; ++i) EXPECT_EQ(ws.Cell[i], 0.0);
  // A blank map-range line gives FMD1 and FMD2 of 1, as MapRangeTurnsZeroAndThreeIntoOneAndEight
  // shows.
  EXPECT_EQ(ws.FMD1, 1.0);
  EXPECT_EQ(ws.FMD2, 1.0);
  // A blank preference line gives thickness unit 1 and execution mode 0 (the "" case of
  // PreferenceLineColumns).
  EXPECT_EQ(ws.GetThicknessUnit(), 1);
  EXPECT_EQ(ws.GetExecutionMode(), 0);
  EXPECT_TRUE(ws.m_isCrystal);
  EXPECT_FALSE(ws.hasCBED || ws.hasSTEM || ws.hasMW);
  EXPECT_EQ(ws.m_sVersion, "");
  EXPECT_EQ(ws.Title, "");
  EXPECT_EQ(ws.FNAME, "");
  EXPECT_EQ(ws.Text[0], "");
  EXPECT_EQ(ws.VOLT, 0.0);
  EXPECT_EQ(ws.MMAX, 0);
  EXPECT_FALSE(ws.PhaseGratingSetup);
  EXPECT_FALSE(ws.WaveFunctionGrayScaleMap);
  EXPECT_EQ(ws.Xbrightness, 0.0f);
  // The scattering pair keeps its values when its column is blank.
  EXPECT_EQ(ws.Opt5, 1);
  EXPECT_EQ(ws.Ch1, 1);
  // An empty file lacks every header line: read only in part.
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_NE(messages.shown[0].find("- the file ends inside its 16 header lines"), std::string::npos) << messages.shown[0];
  EXPECT_FALSE(ws.ReadWhole());
}

TEST_F(WorkSheetFile, ReadingResetsTheListedMembersOnly) {
  WorkSheet1 ws;
  // Every member the load is expected to reset is set away from its reset value first.
  ws.m_isCrystal = false;
  ws.hasCBED = ws.hasSTEM = ws.hasMW = ws.hasDIF = true;
  ws.IsPhysicalScale = true;
  ws.SetImportConvToFracUnit(Unit::Angstrom);
  ws.GetMatrix()[0] = 1;
  ws.GetModelViewTranslation().x = 2;
  ws.GetModelViewRotMatrixForLastView()[5] = 3;
  ws.GetModelViewTranslationForLastView().z = 4;
  ws.GetModelViewTranslation_model().y = 5;
  ws.GetModelViewTranslation_modelview().y = 6;
  ws.GetRotatedUnit()[1] = 7;
  ws.SetModelViewProjectionControl(8);
  ws.SetModelViewProjectionForLastView(9);
  ws.SetModelViewViewAxisForLastView(2);
  ws.SetModelViewState(State::CHANGED);
  ws.Symmetry = "x,y,z";
  ws.m_sSymNo = "14";
  ws.IsTranslate_modelview(true);
  // Addresses are kept so that the test can tell a block replaced by a new object from one kept in
  // place.
  MatrixBlock* oldMatrix = &ws.GetMatrix();
  CoordBlock* oldModel = &ws.GetModelViewTranslation_model();

  // Header only: no block follows, so whatever stays set afterwards was left by the reset, not by
  // a block.
  Load(ws, JoinLines(DefaultHeaderLines()));

  EXPECT_TRUE(ws.m_isCrystal);
  EXPECT_FALSE(ws.hasCBED || ws.hasSTEM || ws.hasMW || ws.IsPhysicalScale);
  EXPECT_EQ(ws.GetImportConvToFracUnit(), Unit::Fractional);
  EXPECT_EQ(ws.GetMatrix()[0], 0.0f);
  EXPECT_NE(&ws.GetMatrix(), oldMatrix);  // a new block
  EXPECT_EQ(ws.GetModelViewTranslation().x, 0.0f);
  EXPECT_EQ(ws.GetModelViewRotMatrixForLastView()[5], 0.0f);
  EXPECT_EQ(ws.GetModelViewTranslationForLastView().z, 0.0f);
  EXPECT_EQ(ws.GetModelViewProjectionControl(), 0.0);
  EXPECT_EQ(ws.GetModelViewProjectionForLastView(), 0.0);
  EXPECT_EQ(ws.GetModelViewViewAxisForLastView(), 0);
  // Not reset: what no header field or block of the file sets.
  EXPECT_TRUE(ws.hasDIF);
  EXPECT_EQ(&ws.GetModelViewTranslation_model(), oldModel);
  EXPECT_EQ(ws.GetModelViewTranslation_model().y, 5.0f);
  EXPECT_EQ(ws.GetModelViewTranslation_modelview().y, 6.0f);
  EXPECT_EQ(ws.GetRotatedUnit()[1], 7.0f);
  EXPECT_EQ(ws.GetModelViewState(), State::CHANGED);
  EXPECT_EQ(ws.Symmetry, "x,y,z");
  EXPECT_EQ(ws.m_sSymNo, "14");
  EXPECT_TRUE(ws.IsTranslate_modelview());
}

TEST_F(WorkSheetFile, VersionLine) {
  const std::pair<const char*, const char*> cases[] = {
      {"  form1  ", "v3.6"}, {"FORM1", "v3.6"}, {"v4.0", "v4.0"}, {"v3.9 beta", "v3.9"}, {"   ", ""},
  };
  for (const auto& [line, version] : cases) {
    WorkSheet1 ws;
    Load(ws, HeaderWith(1, line));
    EXPECT_EQ(ws.m_sVersion, version) << line;
    // The writer always writes the current version.
    EXPECT_EQ(ws.ComposeFileText().substr(0, 5), "v4.0\n");
  }
}

TEST_F(WorkSheetFile, TitleIsReadFromItsFirst72Columns) {
  // 80 characters: 70 'a' then "bcdefghijk".
  const std::string title80 = std::string(70, 'a') + "bcdefghijk";
  WorkSheet1 ws;
  Load(ws, HeaderWith(2, title80 + " Title"));
  // Columns 1..72 hold 70 'a' plus "bc"; columns 73 onwards are dropped.
  EXPECT_EQ(ws.Title, std::string(70, 'a') + "bc");
  // A line of blanks, as a new worksheet writes it, reads as an empty title.
  Load(ws, HeaderWith(2, std::string(73, ' ')));
  EXPECT_EQ(ws.Title, "");
}

TEST_F(WorkSheetFile, MapRangeTurnsZeroAndThreeIntoOneAndEight) {
  struct Case {
    std::string line;
    double fmd1, fmd2;
  };
  // FMD1 and FMD2 are the third and sixth fields: 0 reads as 1, 3 reads as 8, 2 stays 2, and a
  // blank line gives 1 and 1.
  const Case cases[] = {
      {"   0   1   0   0   1   3 Numerical_Map_Range", 1.0, 8.0},
      {"   0   1   2   0   1   2 Numerical_Map_Range", 2.0, 2.0},
      {"   0   1   3   0   1   0 Numerical_Map_Range", 8.0, 1.0},
      {"", 1.0, 1.0},
  };
  for (const auto& c : cases) {
    WorkSheet1 ws;
    Load(ws, HeaderWith(9, c.line));
    EXPECT_EQ(ws.FMD1, c.fmd1) << c.line;
    EXPECT_EQ(ws.FMD2, c.fmd2) << c.line;
  }
}

TEST_F(WorkSheetFile, PreferenceLineColumns) {
  struct Case {
    std::string line;
    int opt1, opt2, opt3, opt4, opt5, ch1, thickness, execution;
  };
  // Opt5 and Ch1 start at 7 and 8 so an unchanged pair shows.
  const Case cases[] = {
      {"0012110", 0, 0, 1, 2, 1, 0, 1, 0},
      {"0000000", 0, 0, 0, 0, 0, 0, 0, 0},
      {"1102201", 1, 1, 0, 2, 1, 1, 0, 1},
      {"0000900", 0, 0, 0, 0, 7, 8, 0, 0},
      {"0000050", 0, 0, 0, 0, 0, 0, 1, 0},
      {"000000x", 0, 0, 0, 0, 0, 0, 0, 0},
      {"", 0, 0, 0, 0, 7, 8, 1, 0},
  };
  for (const auto& c : cases) {
    WorkSheet1 ws;
    ws.Opt5 = 7;
    ws.Ch1 = 8;
    Load(ws, HeaderWith(12, c.line));
    SCOPED_TRACE(c.line);
    EXPECT_EQ(ws.Opt1, c.opt1);
    EXPECT_EQ(ws.Opt2, c.opt2);
    EXPECT_EQ(ws.Opt3, c.opt3);
    EXPECT_EQ(ws.Opt4, c.opt4);
    EXPECT_EQ(ws.Opt5, c.opt5);
    EXPECT_EQ(ws.Ch1, c.ch1);
    EXPECT_EQ(ws.GetThicknessUnit(), c.thickness);
    EXPECT_EQ(ws.GetExecutionMode(), c.execution);
  }
}

TEST_F(WorkSheetFile, ScatteringPairIsWrittenAsOneDigit) {
  struct Case {
    int opt5, ch1;
    char digit;
    int readOpt5, readCh1;
  };
  // Opt5 0 writes '0' whatever Ch1 is; Opt5 nonzero writes '1' with Ch1 0 and '2' otherwise.
  // Reading maps the digit back to 0/1 flags, so Opt5 4 returns as 1 and Ch1 3 as 1.
  const Case cases[] = {{0, 0, '0', 0, 0}, {0, 1, '0', 0, 0}, {1, 0, '1', 1, 0}, {4, 0, '1', 1, 0}, {1, 3, '2', 1, 1}};
  for (const auto& c : cases) {
    WorkSheet1 out;
    out.Opt5 = c.opt5;
    out.Ch1 = c.ch1;
    const std::string text = out.ComposeFileText();
    EXPECT_EQ(text[text.find("Preference\n") + 11 + 4], c.digit);
    WorkSheet1 in;
    Load(in, text);
    EXPECT_EQ(in.Opt5, c.readOpt5);
    EXPECT_EQ(in.Ch1, c.readCh1);
  }
}

TEST_F(WorkSheetFile, ShortFileAndHeaderOnlyFile) {
  WorkSheet1 ws;
  ws.hasMW = true;
  // Two lines only: the title loses its trailing blanks, the missing lines read as blank, and the
  // reset still clears hasMW.
  Load(ws, "v4.0\nSample   \n");
  EXPECT_EQ(ws.Title, "Sample");
  EXPECT_EQ(ws.VOLT, 0.0);
  EXPECT_FALSE(ws.hasMW);

  WorkSheet1 full;
  Load(full, JoinLines(DefaultHeaderLines()));
  EXPECT_TRUE(full.m_isCrystal);
  EXPECT_FALSE(full.hasCBED || full.hasSTEM || full.hasMW);
  // A file of the 16 default header lines reads back to a worksheet that composes the same text as
  // a new one, blocks included.
  EXPECT_EQ(full.ComposeFileText(), WorkSheet1().ComposeFileText());
}

TEST_F(WorkSheetFile, ReaderAcceptsExponentsAndSurroundingBlanks) {
  WorkSheet1 ws;
  // Fields are parsed as numbers within their 12 columns, so exponents and blanks on both sides
  // are accepted.
  Load(ws, HeaderWith(3, R("1.5e2", 12) + R("2E-1", 12) + R(" 3 ", 12) + R("90", 12) + R("90", 12) +
                             R("90", 12)));
  EXPECT_EQ(ws.Cell[0], 150.0);
  EXPECT_EQ(ws.Cell[1], 0.2);
  EXPECT_EQ(ws.Cell[2], 3.0);
}

TEST_F(WorkSheetFile, LinesAfterTheHeaderThatOpenNoBlockAreSkipped) {
  WorkSheet1 ws;
  // "ModelViewState" is no keyword and "Symmetry " with a trailing blank is none either, so their
  // lines, the text and the END are all skipped.
  Load(ws, JoinLines(DefaultHeaderLines()) + "\n\nModelViewState\n2\nSymmetry \nsome text\nEND\n");
  // Skipped lines set nothing: the state stays NOT_CHANGED.
  EXPECT_EQ(ws.GetModelViewState(), State::NOT_CHANGED);
  EXPECT_TRUE(ws.m_isCrystal);
  EXPECT_TRUE(messages.shown.empty());
}

TEST(WorkSheetKeywords, KeywordLinesOpenTheirBlocks) {
  using B = WorkSheet1::Block;
  // Keywords match whole lines in any letter case; a "::Resources:" prefix still opens the block.
  // A blank before or after, a longer word such as ModelViewState, END or an empty line open none.
  const std::pair<const char*, std::optional<B>> cases[] = {
      {"Symmetry", B::Symmetry},
      {"symmetry", B::Symmetry},
      {"::Resources:Symmetry", B::Symmetry},
      {"Symmetry ", std::nullopt},
      {" Symmetry", std::nullopt},
      {"PhaseGratingSequence", B::PhaseGratingSequence},
      {"EXWORKSHEET", B::ExWorksheet},
      {"ATOM", B::ATOM},
      {"CBED", B::CBED},
      {"ExCBED", B::ExCBED},
      {"STEM", B::STEM},
      {"ExSTEM", B::ExSTEM},
      {"adt2", B::ADT2},
      {"DIF", B::DIF},
      {"Non-Crystal", B::NonCrystal},
      {"ModelView", B::ModelView},
      {"ModelViewState", std::nullopt},
      {"END", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& [line, block] : cases) EXPECT_EQ(WorkSheet1::BlockOfKeywordLine(line), block) << line;
}

TEST_F(WorkSheetFile, CrystalSettingAloneIsReadFromLineThirteen) {
  WorkSheet1 ws;
  FillHeader(ws);
  const std::string before = ws.ComposeFileText();
  const fs::path p = dir / "setting.WS1";
  WriteBytes(p, HeaderWith(13, "2 trailing text"));
  // Opt8 is changed so that the load has something to put back.
  ws.Opt8 = 0;
  ws.LoadCrystalSettings(p);
  EXPECT_EQ(ws.Opt8, 2);
  // Restored so that the compare shows whether the load touched any member other than Opt8.
  ws.Opt8 = 2;
  EXPECT_EQ(ws.ComposeFileText(), before);  // nothing else changed

  // An empty path is refused with kNotAccepted, as in LoadFromFile.
  ws.LoadCrystalSettings({});
  EXPECT_EQ(messages.shown, std::vector<std::string>{kNotAccepted});
  // A missing file throws IOException here, whereas LoadFromFile shows kOpenFailed for one.
  EXPECT_THROW(ws.LoadCrystalSettings(dir / "missing.WS1"), IOException);
}

// ---- Failures ---------------------------------------------------------------------

TEST_F(WorkSheetFile, NoFileToSaveToRaisesTheNilObjectError) {
  WorkSheet1 ws;
  // An empty path on save throws rather than showing a message box.
  EXPECT_THROW(ws.SaveToFile({}), NilObjectException);
}

TEST_F(WorkSheetFile, FailureMatrixLeavesTheOldFileAsItWas) {
  // The mix of LF and CR LF shows that a failed save leaves the raw bytes untouched.
  const std::string oldBytes = "v4.0\nthe old worksheet\r\nkept byte for byte\n";
  struct Case {
    const char* name;
    // Prepares the worksheet and the folder.
    std::function<bool(WorkSheet1&, const fs::path& target)> prepare;
    // Only the first three cases load; all the others save.
    bool load;            // LoadFromFile instead of SaveToFile
    bool oldFileExists;   // an old file lies at the target
    std::string message;  // the message box shown, or the exception's message
    bool thrown;
  };
  // Load failures and file-system save failures show one message box; value problems throw
  // RuntimeException with the message as its text.
  const std::vector<Case> cases = {
      {"missing file", [](WorkSheet1&, const fs::path&) { return true; }, true, false, kOpenFailed, false},
      {"file is a folder", [](WorkSheet1&, const fs::path& t) { return fs::create_directory(t); }, true, false,
       kOpenFailed, false},
      {"file is a pipe", [](WorkSheet1&, const fs::path& t) { return ::mkfifo(t.c_str(), 0600) == 0; }, true, false,
       kOpenFailed, false},
      {"read-only file",
       [](WorkSheet1&, const fs::path& t) {
         // Read permission only: the save must stop with kReadOnly and keep the old bytes.
         fs::permissions(t, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
         return true;
       },
       false, true, kReadOnly, false},
      {"missing folder", [](WorkSheet1&, const fs::path&) { return true; }, false, false, kOpenFailed, false},
      {"huge value",
       [](WorkSheet1& ws, const fs::path&) {
         // One above the largest value the writer takes.
         ws.VOLT = 1000000;
         return true;
       },
       false, true, "Some input value(s) is larger than 999999.", true},
      {"huge negative value in the last line",
       [](WorkSheet1& ws, const fs::path&) {
         // The limit applies to the size of negative values too, and is checked even in the last
         // header line.
         ws.XIFM3 = -1000000;
         return true;
       },
       false, true, "Some input value(s) is larger than 999999.", true},
      {"missing Symmetry file",
       [](WorkSheet1& ws, const fs::path&) {
         // A space-group number needs the symmetry file to name it; none was written in this
         // folder.
         ws.m_sSymNo = "62";
         return true;
       },
       false, true, "Symmetry file not found.", true},
      {"value wider than its columns",
       [](WorkSheet1& ws, const fs::path&) {
         // "0.995" needs 5 columns; UTLIM has 4.
         ws.UTLIM = 0.995;
         return true;
       },
       false, true,
       "The value 0.995 of UTLIM is wider than its 4 columns in the WorkSheet file; the file was not saved.", true},
      {"crystal setting of two digits",
       [](WorkSheet1& ws, const fs::path&) {
         // Opt8 has a single column, so 10 does not fit.
         ws.Opt8 = 10;
         return true;
       },
       false, true, "The value 10 of Opt8 is wider than its 1 column in the WorkSheet file; the file was not saved.",
       true},
      {"title wider than its columns",
       [](WorkSheet1& ws, const fs::path&) {
         // One character over Title's 72 columns.
         ws.Title = std::string(73, 'T');
         return true;
       },
       false, true,
       "The value " + std::string(73, 'T') +
           " of Title is wider than its 72 columns in the WorkSheet file; the file was not saved.",
       true},
      {"title with a line break",
       [](WorkSheet1& ws, const fs::path&) {
         // A line break inside a field would shift every later line of the file.
         ws.Title = "two\nlines";
         return true;
       },
       false, true,
       "The text of Title holds a line break, which the WorkSheet file cannot keep; the file was not saved.", true},
      {"half-tone text with a line break",
       [](WorkSheet1& ws, const fs::path&) {
         // A CR counts as a line break too, since the reader accepts CR line ends.
         ws.Text[3] = "0\r5";
         return true;
       },
       false, true,
       "The text of Text(3) holds a line break, which the WorkSheet file cannot keep; the file was not saved.", true},
  };

  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case has its own folder, so a leftover of one case cannot meet the next.
    const fs::path folder = dir / c.name;
    fs::create_directories(folder);
    // For "missing folder" the parent folder does not exist, so no file can be created there at
    // all.
    const fs::path target = std::string(c.name) == "missing folder" ? folder / "no such folder" / "ws.WS1"
                                                                    : folder / "ws.WS1";
    if (c.oldFileExists) WriteBytes(target, oldBytes);
    WorkSheet1 ws;
    FillHeader(ws);
    // Members that reading resets first, and blocks: a failed load keeps them too.
    ws.hasMW = ws.hasCBED = ws.hasSTEM = true;
    ws.m_isCrystal = false;
    ws.SetModelViewProjectionControl(0.5);
    ASSERT_TRUE(c.prepare(ws, target));
    // Needed only for the load cases, where a failed load must leave the worksheet's text
    // unchanged. The thrown cases hold values the writer refuses, so they skip it.
    const std::string before = c.thrown ? std::string() : ws.ComposeFileText();
    messages.shown.clear();
    std::string thrownMessage;
    bool result = true;
    // Exceptions of every case are caught as RuntimeException so that their Message can be
    // compared.
    try {
      if (c.load) {
        ws.LoadFromFile(target);
      } else {
        result = ws.SaveToFile(target);
      }
    } catch (const RuntimeException& e) {
      thrownMessage = e.Message;
    }
    // A thrown failure shows no message box; every other failure shows exactly its one message.
    if (c.thrown) {
      EXPECT_EQ(thrownMessage, c.message);
      EXPECT_TRUE(messages.shown.empty());
    } else {
      EXPECT_EQ(thrownMessage, "");
      EXPECT_EQ(messages.shown, std::vector<std::string>{c.message});
      // A save that shows a message also reports failure through its result.
      if (!c.load) {
        EXPECT_FALSE(result);
      }
    }
    // Byte-for-byte equality, and no second name in the folder, not even a temporary one.
    if (c.oldFileExists) {
      EXPECT_EQ(ReadBytes(target), oldBytes);
      EXPECT_EQ(Names(folder), std::vector<std::string>{"ws.WS1"});  // no temporary file left
    } else if (c.load) {
      // The header, the block members and the reset members set above must all be as they were.
      EXPECT_EQ(ws.ComposeFileText(), before);  // the object is unchanged, header and blocks
      EXPECT_FALSE(fs::is_regular_file(target));
    } else {
      // A failed save where no file lay creates none.
      EXPECT_FALSE(fs::exists(target));
    }
  }
}

// A folder that refuses new files needs its permissions (or, for the
// superuser, the immutable attribute, which not every file system offers).
// The worksheet in it is still writable and is written in place; a new
// worksheet cannot be created there.
TEST_F(WorkSheetFile, FolderThatRefusesNewFilesGetsTheWorksheetWrittenInPlace) {
  const fs::path folder = dir / "locked";
  fs::create_directories(folder);
  const fs::path target = folder / "ws.WS1";
  // The old text is longer than the new one, so writing in place must also shorten the file.
  WriteBytes(target, "v4.0\nthe old worksheet\n" + std::string(5000, 'x') + "\n");  // longer than the new text
  const auto inode = FileId(target);
  // Skipped where neither permissions nor the immutable attribute can stop new files.
  if (!MakeFolderUnwritable(folder)) GTEST_SKIP() << "no way to make a folder refuse new files here";
  WorkSheet1 ws;
  FillHeader(ws);
  EXPECT_TRUE(ws.SaveToFile(target));
  EXPECT_TRUE(messages.shown.empty());
  EXPECT_EQ(ReadBytes(target), ws.ComposeFileText());
  // The same inode shows the file was rewritten, not replaced through a new file.
  EXPECT_EQ(FileId(target), inode);
  EXPECT_EQ(Names(folder), std::vector<std::string>{"ws.WS1"});  // no temporary file left

  // A new worksheet in this folder cannot be created, and nothing else is left behind.
  EXPECT_FALSE(ws.SaveToFile(folder / "new.WS1"));
  EXPECT_EQ(messages.shown, std::vector<std::string>{kOpenFailed});
  EXPECT_EQ(Names(folder), std::vector<std::string>{"ws.WS1"});
}

// Where no file can be created beside the worksheet, whatever the reason
// (the folder's permissions do not stop the superuser), the text is
// written into the existing file.
TEST_F(WorkSheetFile, NoFileBesideTheWorksheetMeansWritingInPlace) {
  // Passed to WriteWholeFile as the way to create a file beside the worksheet. It fails every time
  // with EACCES, so no new file can be made and only the existing file can be written.
  const auto refuse = [](const char*) {
    errno = EACCES;
    return -1;
  };
  const fs::path target = dir / "ws.WS1";
  const std::string oldBytes = "v4.0\n" + std::string(3000, 'o') + "\n";
  const std::string newText = "v4.0\nthe new worksheet\n";
  WriteBytes(target, oldBytes);
  // Unusual permissions, so that the check below shows the in-place write kept them.
  fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  const auto inode = FileId(target);
  // WriteWholeFile reports Done after writing in place, and the 3000-byte old text is cut to the
  // new length.
  EXPECT_EQ(worksheet::WriteWholeFile(target, newText, refuse), worksheet::WriteResult::Done);
  EXPECT_EQ(ReadBytes(target), newText);
  EXPECT_EQ(FileId(target), inode);
  EXPECT_EQ(fs::status(target).permissions(), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  EXPECT_EQ(Names(dir), std::vector<std::string>{"ws.WS1"});
  // An empty text empties the file.
  EXPECT_EQ(worksheet::WriteWholeFile(target, "", refuse), worksheet::WriteResult::Done);
  EXPECT_EQ(fs::file_size(target), 0u);

  // Without an existing file there is nothing to write into.
  EXPECT_EQ(worksheet::WriteWholeFile(dir / "new.WS1", newText, refuse), worksheet::WriteResult::NotCreated);
  EXPECT_EQ(Names(dir), std::vector<std::string>{"ws.WS1"});
  // A file that can be created beside it is renamed over the worksheet.
  EXPECT_EQ(worksheet::WriteWholeFile(target, newText), worksheet::WriteResult::Done);
  EXPECT_EQ(ReadBytes(target), newText);
  EXPECT_NE(FileId(target), inode);
}

TEST_F(WorkSheetFile, ALeftoverOfAStoppedSaveIsRemovedAtTheNextSave) {
  // A save stopped part way (the process killed by a file-size limit)
  // leaves its file beside the worksheet: the next save removes it, and
  // nothing that may belong to a running program or to anyone else.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) ::_exit(0);
  ASSERT_TRUE(childdeadline::Wait(child).waited);  // its number now names no process
  // Leftover names are the prefix, a process id, '-' and a number. This one names the reaped
  // child, so its file must go.
  const std::string dead = ".lumivane-saving-" + std::to_string(child) + "-7";
  // The parent of this test process is running, so its leftover must stay.
  const std::string running = ".lumivane-saving-" + std::to_string(::getppid()) + "-0";
  const std::string ours = ".lumivane-saving-" + std::to_string(::getpid()) + "-5";
  // Kept: the bare prefix, a non-numeric id, a dead id with no trailing number, the running
  // parent's name and this process's own.
  const std::vector<std::string> kept = {".lumivane-saving-", ".lumivane-saving-x-1",
                                         ".lumivane-saving-" + std::to_string(child) + "-", running, ours};
  const fs::path target = dir / "ws.WS1";
  WriteBytes(target, "v4.0\n");
  WriteBytes(dir / dead, "v4.0\npart of a");
  for (const std::string& name : kept) WriteBytes(dir / name, "other");
  // A folder under a dead id's name is not a file and must stay.
  fs::create_directory(dir / (".lumivane-saving-" + std::to_string(child) + "-8"));  // not a file
  EXPECT_EQ(worksheet::WriteWholeFile(target, "v4.0\nnew\n"), worksheet::WriteResult::Done);
  EXPECT_FALSE(fs::exists(dir / dead));
  for (const std::string& name : kept) EXPECT_TRUE(fs::exists(dir / name)) << name;
  EXPECT_TRUE(fs::is_directory(dir / (".lumivane-saving-" + std::to_string(child) + "-8")));
  EXPECT_EQ(ReadBytes(target), "v4.0\nnew\n");
}

// A rename would leave the other names of a hard-linked worksheet on the old
// text: such a worksheet is written in place, under every name.
TEST_F(WorkSheetFile, HardLinkedWorksheetIsWrittenInPlace) {
  const fs::path target = dir / "ws.WS1";
  const fs::path other = dir / "other name.WS1";
  const fs::path link = dir / "link.WS1";
  WriteBytes(target, "v4.0\n" + std::string(4000, 'o') + "\n");
  // other is a second hard link to the same file, and link is a symbolic link to that second name.
  fs::create_hard_link(target, other);
  fs::create_symlink(other, link);
  const auto inode = FileId(target);
  WorkSheet1 ws;
  FillHeader(ws);
  for (const fs::path& saved : {target, link}) {
    SCOPED_TRACE(saved.filename().string());
    // Each save changes the text, so a save that did not land shows.
    ws.nAtoms += 1;
    ASSERT_TRUE(ws.SaveToFile(saved));
    EXPECT_TRUE(messages.shown.empty());
    EXPECT_EQ(ReadBytes(target), ws.ComposeFileText());
    EXPECT_EQ(ReadBytes(other), ws.ComposeFileText());
    // Both names still share the original inode, so the file was written in place rather than
    // renamed.
    EXPECT_EQ(FileId(target), inode);
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(Names(dir), (std::vector<std::string>{"link.WS1", "other name.WS1", "ws.WS1"}));
  }
}

// ---- Saves cut short -------------------------------------------------------------

namespace {

using testsupport::UnderFileSizeLimit;

// `size` bytes of numbered lines starting with `tag`, each line end included
// where it fits, so that any mix of two such texts shows.
std::string NumberedText(const std::string& tag, std::size_t size) {
  // Grows by whole numbered lines until the text reaches `size`, then cuts it to exactly `size`,
  // so the last line may lose its end.
  std::string text;
  for (int i = 0; text.size() < size; ++i) text += tag + " line " + std::to_string(i) + "\n";
  text.resize(size);
  return text;
}

}  // namespace

// Saves stopped by the file-size limit (a full disk stops them the same
// way): through a new file the worksheet stays as it was and the new file
// goes at once; written in place (a second hard link, or no new file
// possible beside it) the old bytes, length and modification time are put
// back.  Within the limit the saves go through as ever.
TEST_F(WorkSheetFile, SavesCutShortByTheFileSizeLimitLeaveTheWorksheetAsItWas) {
  // 2048-byte file-size limit applied while WriteWholeFile runs.
  constexpr rlim_t kLimit = 2048;
  enum How { Beside, SecondLink, NoNewFile };
  struct Case {
    const char* name;
    std::size_t oldSize;
    std::size_t newSize;
    How how;
    worksheet::WriteResult result;
  };
  using worksheet::WriteResult;
  const Case cases[] = {
      {"through a new file", 500, 6000, Beside, WriteResult::NotWritten},
      {"through a new file, the old one already past the limit", 3000, 2500, Beside, WriteResult::NotWritten},
      {"in place, a second hard link", 2048 + 181, 6000, SecondLink, WriteResult::NotWritten},
      {"in place, no new file beside it", 1000, 6000, NoNewFile, WriteResult::NotWritten},
      {"in place, the old file past the limit, a shorter text", 3000, 2500, SecondLink, WriteResult::NotWritten},
      {"in place, a shorter text within the limit", 1800, 1000, SecondLink, WriteResult::Done},
      // The old tail past the limit cannot be covered before the file is cut.
      {"in place, the old file past the limit, a text within it", 3000, 1000, SecondLink, WriteResult::NotWritten},
      {"in place, a longer text within the limit", 1000, 2000, NoNewFile, WriteResult::Done},
      {"through a new file within the limit", 500, 2000, Beside, WriteResult::Done},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path folder = dir / c.name;
    fs::create_directories(folder);
    const fs::path target = folder / "ws.WS1";
    const fs::path other = folder / "other.WS1";
    // Old and new texts carry different tags, so any mix of the two bytes would show.
    const std::string oldBytes = NumberedText("v4.0 old", c.oldSize);
    const std::string newText = NumberedText("v4.0 new", c.newSize);
    WriteBytes(target, oldBytes);
    if (c.how == SecondLink) fs::create_hard_link(target, other);
    // File identity before the save: inode, sizes and times, compared again after a failed save.
    const auto before = mFiles::GetFileIdentity(target);
    ASSERT_TRUE(before);

    const int code = UnderFileSizeLimit(kLimit, [&] {
      const auto refuse = [](const char*) {
        errno = EACCES;
        return -1;
      };
      // NoNewFile uses the refusing creator and so forces the in-place path.
      return static_cast<int>(c.how == NoNewFile ? worksheet::WriteWholeFile(target, newText, refuse)
                                                 : worksheet::WriteWholeFile(target, newText));
    });
    ASSERT_EQ(code, static_cast<int>(c.result)) << "-1: ended by a signal";

    // A failed save must leave the old bytes; a successful one the whole new text.
    const std::string expected = c.result == WriteResult::Done ? newText : oldBytes;
    EXPECT_EQ(ReadBytes(target), expected);
    if (c.how == SecondLink) {
      EXPECT_EQ(ReadBytes(other), expected);
    }
    if (c.result != WriteResult::Done) {
      // The change time of a file written in place cannot be put back.
      auto now = mFiles::GetFileIdentity(target);
      ASSERT_TRUE(now);
      now->changedSeconds = before->changedSeconds;
      now->changedNanoseconds = before->changedNanoseconds;
      EXPECT_EQ(now, before);
    }
    // Cases that write in place keep the inode whatever the result.
    if (c.how != Beside) {
      EXPECT_EQ(FileId(target), before->inode);
    }
    // No new file is left beside the worksheet.
    EXPECT_EQ(Names(folder), c.how == SecondLink ? (std::vector<std::string>{"other.WS1", "ws.WS1"})
                                                 : std::vector<std::string>{"ws.WS1"});
  }
}

// A save cut short is reported as every failed write is, and the worksheet
// document can be saved again once there is room.
TEST_F(WorkSheetFile, ASaveCutShortIsReportedAsAFailedWrite) {
  WorkSheet1 ws;
  FillHeader(ws);
  // About 6000 bytes of model-view text make the saved file larger than the 2048-byte limit.
  ws.ModelView = NumberedText("Si 0.125 0.25 0.5", 6000);
  for (const bool secondLink : {false, true}) {
    SCOPED_TRACE(secondLink ? "in place" : "through a new file");
    const fs::path folder = dir / (secondLink ? "linked" : "single");
    fs::create_directories(folder);
    const fs::path target = folder / "ws.WS1";
    const std::string oldBytes = NumberedText("v4.0 old", 1500);
    WriteBytes(target, oldBytes);
    if (secondLink) fs::create_hard_link(target, folder / "other.WS1");
    // 0 means the save failed with the write-failure message alone; 10 and 11 are the wrong
    // outcomes listed in the assertion below.
    const int code = UnderFileSizeLimit(2048, [&] {
      if (ws.SaveToFile(target)) return 10;
      return messages.shown == std::vector<std::string>{"Writing to a file was failed."} ? 0 : 11;
    });
    EXPECT_EQ(code, 0) << "10: reported as saved, 11: another message, -1: ended by a signal";
    EXPECT_EQ(ReadBytes(target), oldBytes);
    // No leftover file beside the worksheet, only the worksheet and its second link where there is
    // one.
    EXPECT_EQ(Names(folder).size(), secondLink ? 2u : 1u);
    // Outside the limit the same worksheet saves normally.
    ASSERT_TRUE(ws.SaveToFile(target));
    EXPECT_EQ(ReadBytes(target), ws.ComposeFileText());
  }
}

// A save in place (a second hard link, or no new file beside it) stopped
// at each moment that matters, as a kill there would stop it: before its
// write the file reads as the old worksheet; between its write and the cut
// to a shorter length, as the whole new one, never as the new text followed
// by the old tail.  Killed there, the file stays so.
TEST_F(WorkSheetFile, AnInPlaceSaveStoppedAtAnyMomentLeavesTheOldOrTheWholeNewWorksheet) {
  using worksheet::SaveMoment;
  WorkSheet1 older;
  FillHeader(older);
  // These extra settings make the older text longer than the newer; the title does not, since its
  // column is padded to 72.
  older.hasMW = true;
  older.SetModelViewState(State::CHANGED);
  WorkSheet1 newer;
  FillHeader(newer);
  newer.Title = "Silicon";
  const std::string oldText = older.ComposeFileText();
  const std::string newText = newer.ComposeFileText();
  // The new text must be shorter, or no cut to a shorter length would occur.
  ASSERT_LT(newText.size(), oldText.size());

  struct Case {
    const char* name;
    bool secondLink;  // else no new file can be made beside it
    SaveMoment moment;
    // Refers to oldText or newText, which outlive the cases.
    const std::string& reads;
  };
  const Case cases[] = {
      {"a second link, before the write", true, SaveMoment::BeforeReplacing, oldText},
      {"a second link, between the write and the cut", true, SaveMoment::WrittenInPlace, newText},
      {"no new file, before the write", false, SaveMoment::BeforeReplacing, oldText},
      {"no new file, between the write and the cut", false, SaveMoment::WrittenInPlace, newText},
  };
  // What the worksheet reader makes of a file: the text it would write.
  const auto readBack = [](const fs::path& f) {
    // The file must read completely (ReadWhole); otherwise the first read problem is reported.
    WorkSheet1 ws;
    ws.LoadFromFile(f);
    EXPECT_TRUE(ws.ReadWhole()) << (ws.ReadProblems().empty() ? "" : ws.ReadProblems().front());
    return ws.ComposeFileText();
  };
  // The expected text goes through the same reader, so both sides compare what the reader makes of
  // them.
  const auto readBackText = [&](const std::string& text) {
    WriteBytes(dir / "as written.WS1", text);
    return readBack(dir / "as written.WS1");
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path folder = dir / c.name;
    fs::create_directories(folder);
    const fs::path target = folder / "ws.WS1";
    WriteBytes(target, oldText);
    if (c.secondLink) fs::create_hard_link(target, folder / "other.WS1");

    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // The child stops itself with SIGSTOP at the chosen moment of its own save.
      worksheet::SetSaveMomentHook([&c](SaveMoment m) {
        if (m == c.moment) ::raise(SIGSTOP);
      });
      const auto refuse = [](const char*) {
        errno = EACCES;
        return -1;
      };
      // The second-link case goes through SaveToFile; the other forces writing in place with the
      // refusing creator.
      const bool saved = c.secondLink ? newer.SaveToFile(target)
                                      : worksheet::WriteWholeFile(target, newText, refuse) == worksheet::WriteResult::Done;
      ::_exit(saved ? 0 : 1);
    }
    // WUNTRACED lets the wait return when the child stops instead of when it ends.
    const childdeadline::Ended stopped = childdeadline::Wait(child, -1, WUNTRACED);
    ASSERT_TRUE(stopped.waited);
    ASSERT_TRUE(WIFSTOPPED(stopped.status)) << "the save ended without reaching the moment";
    // Read while the child is stopped at the moment.
    const std::string reads = readBackText(c.reads);
    EXPECT_EQ(readBack(target), reads);
    ::kill(child, SIGKILL);
    ASSERT_TRUE(childdeadline::Wait(child).waited);
    // After the kill the file must read the same as while stopped.
    EXPECT_EQ(readBack(target), reads);
    // Only the prefix is compared: before the cut the file can still be longer than the text.
    EXPECT_EQ(ReadBytes(target).substr(0, c.reads.size()), c.reads);
    // No leftover next to the worksheet.
    EXPECT_EQ(Names(folder).size(), c.secondLink ? 2u : 1u);
  }
  EXPECT_TRUE(messages.shown.empty()) << messages.shown.front();
}

// An immutable file cannot be replaced, not even by the superuser.
TEST_F(WorkSheetFile, ImmutableFileIsReadOnly) {
  const std::string oldBytes = "v4.0\nthe old worksheet\n";
  const fs::path target = dir / "locked.WS1";
  WriteBytes(target, oldBytes);
  // Skipped where the file system or permissions give no immutable attribute.
  if (!MakeImmutable(target)) GTEST_SKIP() << "no immutable attribute here";
  WorkSheet1 ws;
  // An immutable file is reported as read-only, and nothing is written or left beside it.
  EXPECT_FALSE(ws.SaveToFile(target));
  EXPECT_EQ(messages.shown, std::vector<std::string>{kReadOnly});
  EXPECT_EQ(ReadBytes(target), oldBytes);
  EXPECT_EQ(Names(dir), std::vector<std::string>{"locked.WS1"});
}

TEST_F(WorkSheetFile, SavingKeepsTheOldFilesPermissionsAndFollowsALink) {
  const fs::path target = dir / "kept.WS1";
  WriteBytes(target, "old\n");
  fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  const fs::path link = dir / "link.WS1";
  // The save goes through this symbolic link to the file it points at.
  fs::create_symlink(target, link);
  WorkSheet1 ws;
  ASSERT_TRUE(ws.SaveToFile(link));
  // The link stays a link; the new text lands in its target.
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(ReadBytes(target), ws.ComposeFileText());
  // The target keeps the owner read-write, group read permissions it had before the save.
  EXPECT_EQ(fs::status(target).permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}
