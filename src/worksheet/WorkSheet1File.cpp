// The worksheet file as a whole: reading and writing, and the 16 header
// lines in fixed columns.  The keyword blocks after the header are read and
// written in WorkSheet1Blocks.cpp.
#include "worksheet/WorkSheet1.h"

#include "crystal/mSymmetry.h"
#include "platform/FileTypes.h"
#include "platform/MsgBox.h"
#include "platform/RuntimeException.h"
#include "util/FileHelpers.h"
#include "util/Formatting.h"
#include "util/NumberText.h"
#include "worksheet/WorkSheetBlockText.h"
#include "worksheet/WorkSheetFileWriting.h"
#include "worksheet/WorkSheetLines.h"

#include <system_error>

namespace fs = std::filesystem;
using worksheet::IntegerOf;
using worksheet::Mid;
using worksheet::Trim;

namespace {

constexpr const char* kOpenFailed = "Exception when opening the WorkSheet file";
constexpr const char* kReadOnly =
    "Original file is READ only. Please save the current file with a new name using \"Save As...\" command.";
constexpr const char* kWriteFailed = "Writing to a file was failed.";

// ---- Reading ------------------------------------------------------------------

// The number in a field, its blanks removed first.
double Number(std::string_view field) { return Val(Trim(field)); }

// FMD1 and FMD2 store 0 as 1 and 3 as 8.
double MapFMD(double v) {
  if (v == 0) return 1.0;
  if (v == 3) return 8.0;
  return v;
}

// ---- Writing ------------------------------------------------------------------

// A numeric field: blanks and the number's text, right-aligned (see NumField).
std::string NumberField(double x, int width, std::string_view name) { return worksheet::NumField(x, width, name); }

// A text field of the header: right-aligned, without the comma change.
std::string TextField(std::string_view s, int width, std::string_view name) {
  return worksheet::TextField(s, width, name, false);
}

std::string BoolField(bool b) { return Str(utility::Bool2Int(b)); }

// A one-column Integer field (lines 12, 13 and 14): the values 0 to 9.
std::string DigitField(std::int32_t v, std::string_view name) { return TextField(Str(v), 1, name); }

// Whether the file may be replaced.  An existing file must be writable and
// not marked read-only (no write permission at all), which holds for every
// user, the superuser included.  A file that does not exist yet is written
// when its folder lets it be created.
bool IsWritable(const fs::path& f) {
  const bool writeOK = mFiles::IsWriteOK(f);  // throws NilObjectException for no file
  std::error_code ec;
  const fs::file_status st = fs::status(f, ec);
  if (!fs::exists(st)) return true;
  if (fs::is_directory(st)) return false;
  const auto writeBits = fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;
  return writeOK && (st.permissions() & writeBits) != fs::perms::none;
}

}  // namespace

// ---- Reading --------------------------------------------------------------------

void WorkSheet1::LoadFromFile(const fs::path& f, bool showProblems, std::string* bytesRead) {
  m_readProblems.clear();
  if (!worksheet::FileChosen(f)) return;
  std::string text;
  if (!worksheet::ReadFileText(f, text)) {
    MsgBox(kOpenFailed);
    return;
  }
  if (bytesRead != nullptr) *bytesRead = text;
  // Every line the writer puts out ends with a line end: a last line
  // without one was cut in the middle, unless it is a block's whole "END".
  bool lastLineCut = false;
  if (!text.empty() && text.back() != '\n' && text.back() != '\r') {
    const std::size_t start = text.find_last_of("\r\n");
    const std::string_view last = std::string_view(text).substr(start == std::string::npos ? 0 : start + 1);
    lastLineCut = !platform::EqualsIgnoringCase(last, "END");
  }

  m_isCrystal = true;
  hasCBED = false;
  hasSTEM = false;
  hasMW = false;
  IsPhysicalScale = false;
  m_eImportConvToFracUnit = eImportConvToFracUnit::Fractional;
  m_mbMatrix = std::make_shared<MatrixBlock>();
  m_mbTranslation = std::make_shared<CoordBlock>();
  m_dModelViewProjectionControl = 0;
  m_mbRotMatrixForLastView = std::make_shared<MatrixBlock>();
  m_mbTranslationForLastView = std::make_shared<CoordBlock>();
  m_dProjectionForLastView = 0;
  m_iViewAxisForLastView = 0;

  worksheet::LineReader in(std::move(text));
  ReadState state;
  pReadHeader(in, state);

  std::string line;
  bool lineInHand = false;
  while (lineInHand || !in.AtEnd()) {
    if (!lineInHand) line = in.ReadLine();
    lineInHand = false;
    if (const auto block = BlockOfKeywordLine(line)) {
      pReadBlock(*block, in, state);
    } else if (platform::EqualsIgnoringCase(line, "ModelViewState")) {
      // The state's value line must follow; a keyword line there is read
      // as the block it opens.
      const bool ended = in.AtEnd();
      line = in.ReadLine();
      if (ended || Trim(line).empty() || BlockOfKeywordLine(line))
        state.problems.push_back("the \"ModelViewState\" line has no value after it");
      lineInHand = !ended && BlockOfKeywordLine(line).has_value();
    }
  }
  if (lastLineCut) state.problems.push_back("the file's last line has no line end: the file was cut short");
  m_readProblems = state.problems;
  if (showProblems) pReportReadProblems(f, state);
}

void WorkSheet1::pReadHeader(worksheet::LineReader& in, ReadState& state) {
  // Every header line must be there: a file that ends among them was cut
  // short, and the lines it lacks would read as zeros.
  auto nextLine = [&in, &state]() {
    if (in.AtEnd() && !state.headerCut) {
      state.headerCut = true;
      state.problems.push_back("the file ends inside its 16 header lines");
    }
    return in.ReadLine();
  };
  // Line 1: the version.
  {
    const std::string v = Trim(nextLine());
    if (platform::EqualsIgnoringCase(v, "form1"))
      m_sVersion = "v3.6";
    else
      m_sVersion = v.substr(0, v.find(' '));
  }
  // Line 2: the title.
  Title = Trim(Mid(nextLine(), 1, 72));
  // Line 3: the cell.
  {
    const std::string line = nextLine();
    for (int i = 0; i < 6; ++i) Cell[i] = Number(Mid(line, 12 * i + 1, 12));
  }
  // Line 4: the symmetry name and operation count are not read back.
  nextLine();
  // Line 5: the atom parameters.
  {
    const std::string line = nextLine();
    FNAME = Trim(Mid(line, 1, 46));
    nAtoms = worksheet::ToInteger(Number(Mid(line, 47, 5)));
    BOVER = Number(Mid(line, 52, 8));
  }
  // Line 6: selection control.
  {
    const std::string line = nextLine();
    PhaseGratingSetup = int2bool(IntegerOf(Mid(line, 1, 1)));
    MultisliceCalculation = int2bool(IntegerOf(Mid(line, 2, 1)));
    nSlice = IntegerOf(Mid(line, 3, 4));
    MMAX = worksheet::ToInteger(Number(Mid(line, 7, 4)));
    MultisliceIsAppending = int2bool(IntegerOf(Mid(line, 11, 1)));
  }
  // Line 7: voltage, tilt and control.
  {
    const std::string line = nextLine();
    VOLT = Number(Mid(line, 1, 8));
    for (int i = 0; i < 3; ++i) TILT0[i] = Number(Mid(line, 12 * i + 9, 12));
    UTLIM = Number(Mid(line, 45, 4));
    NSTAT = worksheet::ToInteger(Number(Mid(line, 49, 4)));
  }
  // Line 8: output control.
  {
    const std::string line = nextLine();
    NDSF = Number(Mid(line, 1, 4));
    SMAX = Number(Mid(line, 5, 8));
    HSCALE = Number(Mid(line, 13, 6));
    NWF = worksheet::ToInteger(Number(Mid(line, 19, 4)));
    PotentialNumericalMap = int2bool(IntegerOf(Mid(line, 23, 1)));
    PotentialGrayScaleMap = int2bool(IntegerOf(Mid(line, 24, 1)));
    WaveFunctionNumericalMap = int2bool(IntegerOf(Mid(line, 25, 1)));
    WaveFunctionGrayScaleMap = int2bool(IntegerOf(Mid(line, 26, 1)));
  }
  // Line 9: numerical map range.
  {
    const std::string line = nextLine();
    FMIN1 = Number(Mid(line, 1, 4));
    FMAX1 = Number(Mid(line, 5, 4));
    FMD1 = MapFMD(Val(Mid(line, 9, 4)));
    FMIN2 = Number(Mid(line, 13, 4));
    FMAX2 = Number(Mid(line, 17, 4));
    FMD2 = MapFMD(Number(Mid(line, 21, 4)));
  }
  // Line 10: half-tone range.
  {
    const std::string line = nextLine();
    XMIN = Number(Mid(line, 1, 4));
    XMAX = Number(Mid(line, 5, 4));
    YMIN = Number(Mid(line, 9, 4));
    YMAX = Number(Mid(line, 13, 4));
  }
  // Line 11: "Preference", not read back.
  nextLine();
  // Line 12: units, scattering, thickness unit, execution mode; one column each.
  {
    const std::string line = nextLine();
    Opt1 = IntegerOf(Mid(line, 1, 1));
    Opt2 = IntegerOf(Mid(line, 2, 1));
    Opt3 = IntegerOf(Mid(line, 3, 1));
    Opt4 = IntegerOf(Mid(line, 4, 1));
    const std::string scattering = Mid(line, 5, 1);
    if (scattering == "0") {
      Opt5 = 0;
      Ch1 = 0;
    } else if (scattering == "1") {
      Opt5 = 1;
      Ch1 = 0;
    } else if (scattering == "2") {
      Opt5 = 1;
      Ch1 = 1;
    }
    m_iThicknessUnit = Mid(line, 6, 1) == "0" ? 0 : 1;
    m_iExecutionMode = Mid(line, 7, 1) == "1" ? 1 : 0;
  }
  // Line 13: the crystal setting.
  Opt8 = IntegerOf(Mid(nextLine(), 1, 1));
  // Line 14: half tone.
  {
    const std::string line = nextLine();
    Opt10 = IntegerOf(Mid(line, 1, 1));
    Xbrightness = static_cast<float>(Number(Mid(line, 2, 9)));
    Xcontrast = static_cast<float>(Number(Mid(line, 11, 9)));
    for (int i = 0; i < 10; ++i) Text[i] = Trim(Mid(line, 6 * i + 20, 6));
  }
  // Line 15: dynamical calculation.
  {
    const std::string line = nextLine();
    Xrange = static_cast<float>(Number(Mid(line, 1, 10)));
    Xslice = static_cast<float>(Number(Mid(line, 11, 10)));
  }
  // Line 16: numeric output format.
  {
    const std::string line = nextLine();
    XIFM2 = worksheet::ToInteger(Number(Mid(line, 1, 10)));
    XIFM3 = worksheet::ToInteger(Number(Mid(line, 11, 10)));
  }
}

void WorkSheet1::LoadCrystalSettings(const fs::path& f) {
  if (!worksheet::FileChosen(f)) return;
  std::string text;
  if (!worksheet::ReadFileText(f, text)) throw IOException("The WorkSheet file could not be opened: " + f.string());
  worksheet::LineReader in(std::move(text));
  for (int i = 1; i < 13; ++i) in.ReadLine();
  Opt8 = IntegerOf(Mid(in.ReadLine(), 1, 1));
}

// ---- Writing ----------------------------------------------------------------------

std::string WorkSheet1::pComposeHeader() const {
  std::string out;
  out.reserve(1200);
  auto line = [&out](const std::string& s) {
    out += s;
    out += '\n';
  };

  line("v4.0");
  if (Title.empty())
    line(std::string(73, ' '));
  else
    line(TextField(Title, 72, "Title") + " Title");

  {
    std::string s;
    for (int i = 0; i < 6; ++i) s += NumberField(Cell[i], 12, "Cell(" + Str(i) + ")");
    line(s + "   Cells");
  }
  // Line 4 is never read back: an operation count wider than its four
  // columns (10,000 operations and more) is written whole.
  line(TextField(DisplaySymName(), 30, "the space-group name") +
       utility::FormatEx(static_cast<double>(mSymmetry::Data_No(Symmetry)), "@@@@") + " Symmetry_Operation");
  line(TextField(FNAME, 46, "FNAME") + NumberField(nAtoms, 5, "nAtoms") + NumberField(BOVER, 8, "BOVER") +
       " Atom_Parameters");
  line(BoolField(PhaseGratingSetup) + BoolField(MultisliceCalculation) + NumberField(nSlice, 4, "nSlice") +
       NumberField(MMAX, 4, "MMAX") + BoolField(MultisliceIsAppending) + " Selection_Control1");
  {
    std::string s = NumberField(VOLT, 8, "VOLT");
    for (int i = 0; i < 3; ++i) s += NumberField(TILT0[i], 12, "TILT0(" + Str(i) + ")");
    line(s + NumberField(UTLIM, 4, "UTLIM") + NumberField(NSTAT, 4, "NSTAT") + "Control2");
  }
  line(NumberField(NDSF, 4, "NDSF") + NumberField(SMAX, 8, "SMAX") + NumberField(HSCALE, 6, "HSCALE") +
       NumberField(NWF, 4, "NWF") + BoolField(PotentialNumericalMap) + BoolField(PotentialGrayScaleMap) +
       BoolField(WaveFunctionNumericalMap) + BoolField(WaveFunctionGrayScaleMap) + " OutPut_Control");
  line(NumberField(FMIN1, 4, "FMIN1") + NumberField(FMAX1, 4, "FMAX1") + NumberField(FMD1, 4, "FMD1") +
       NumberField(FMIN2, 4, "FMIN2") + NumberField(FMAX2, 4, "FMAX2") + NumberField(FMD2, 4, "FMD2") +
       " Numerical_Map_Range");
  line(NumberField(XMIN, 4, "XMIN") + NumberField(XMAX, 4, "XMAX") + NumberField(YMIN, 4, "YMIN") +
       NumberField(YMAX, 4, "YMAX") + " Half_Tone_Range");
  line("Preference");
  {
    const char scattering = Opt5 == 0 ? '0' : (Ch1 == 0 ? '1' : '2');
    line(DigitField(Opt1, "Opt1") + DigitField(Opt2, "Opt2") + DigitField(Opt3, "Opt3") +
         DigitField(Opt4, "Opt4") + scattering + DigitField(m_iThicknessUnit, "the thickness unit") +
         DigitField(m_iExecutionMode, "the execution mode"));
  }
  line(DigitField(Opt8, "Opt8"));
  {
    std::string s = DigitField(Opt10, "Opt10") + NumberField(static_cast<double>(Xbrightness), 9, "Xbrightness") +
                    NumberField(static_cast<double>(Xcontrast), 9, "Xcontrast");
    for (int i = 0; i < 10; ++i) {
      const std::string what = "Text(" + Str(i) + ")";
      worksheet::RefuseLineBreaks(Text[i], what);
      s += mSubRoutines::FormatColumnToRight(Text[i], 6);
    }
    line(s + "  Half_Tone");
  }
  line(NumberField(static_cast<double>(Xrange), 10, "Xrange") +
       NumberField(static_cast<double>(Xslice), 10, "Xslice") + " Dynamical_Calculation");
  line(NumberField(XIFM2, 10, "XIFM2") + NumberField(XIFM3, 10, "XIFM3") + " Numeric_Output_Format");
  return out;
}

std::string WorkSheet1::ComposeFileText() const {
  std::string out = pComposeHeader();
  pComposeBlocks(out);
  return out;
}

bool WorkSheet1::SaveToFile(const fs::path& f) {
  std::string written;
  return SaveToFile(f, {}, written);
}

bool WorkSheet1::SaveToFile(const fs::path& f, const std::function<bool()>& stillUnchanged, std::string& written) {
  if (!IsWritable(f)) {
    MsgBox(kReadOnly);
    return false;
  }
  // Everything is composed before the file is touched, so a value that does
  // not fit, or a missing Symmetry file, leaves the old file as it was.
  const std::string text = ComposeFileText();
  switch (worksheet::WriteWholeFile(f, text, worksheet::CreateNewFileForWriting, stillUnchanged)) {
    case worksheet::WriteResult::Changed:
      return false;
    case worksheet::WriteResult::NotCreated:
      MsgBox(kOpenFailed);
      return false;
    case worksheet::WriteResult::NotWritten:
      MsgBox(kWriteFailed);
      return false;
    case worksheet::WriteResult::Done:
      break;
  }
  platform::SetMacTypeCreator(f.string(), "*WS1", "EM*1");
  written = text;
  return true;
}
