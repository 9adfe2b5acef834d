// The "ModelView" block, which carries an orientation of the specimen
// between the suite and this program, and the "ModelViewState" lines after
// it; the partial reader LoadModelView, the state scanner
// CheckModelViewState and the starting orientation InitModelViewSection.
//
// The block's lines, after its keyword line:
//    2  useRotation, 1 or 0 right-aligned in four columns
//    3  "Box"                 4  the rotated unit: six values
//    5  "Matrix"              6-9  the rotation, one matrix column per line
//   10  "Translation" (six values: translation, then model translation) or
//       "Translation_modelview" (three values)      11  those values
//   12  "Projection Control"  13  the projection
//   14  "LastView"  15 "Matrix"  16-19  the last view's rotation
//   20  "Translation"         21  three values
//   22  "Projection Control"  23  the last view's projection
//   24  "ViewAxis"            25  the last view's axis
//   26  "END"
// Values lines hold each value followed by one blank.  The floats of the
// blocks are written with as many digits as make them read back as the same
// float, never with an exponent.
#include "worksheet/WorkSheet1.h"

#include "platform/FileTypes.h"
#include "platform/RuntimeException.h"
#include "util/Formatting.h"
#include "util/NumberText.h"
#include "worksheet/WorkSheetBlockLines.h"
#include "worksheet/WorkSheetBlockText.h"
#include "worksheet/WorkSheetLines.h"

using worksheet::BlockLines;
using worksheet::LineReader;

namespace {

void AppendValue(std::string& line, float v, std::string_view what) {
  line += worksheet::Trim(worksheet::SingleText(v, what));
  line += ' ';
}

// Four lines, one per matrix column (rows 0 to 3).
void AppendMatrix(std::string& out, const MatrixBlock& m, std::string_view what) {
  for (int col = 0; col < 4; ++col) {
    std::string line;
    for (int row = 0; row < 4; ++row) AppendValue(line, m(row, col), what);
    out += line + "\n";
  }
}

}  // namespace

// ---- Reading ----------------------------------------------------------------------------

WorkSheet1::NextBlock WorkSheet1::pReadModelViewBlock(LineReader& in, ReadState& state) {
  BlockLines b(in, state.problems, "ModelView");

  // Four matrix lines, one column each.  The non-zero flag follows the
  // values as kept: a value too small for a float is kept as 0 and so is one
  // too large (with a message), and neither sets the flag, so the flag and
  // the matrix agree, also after the worksheet is written and read again.
  auto readMatrix = [&](MatrixBlock& m, bool trim, bool setNonZeroFlag) {
    for (int col = 0; col < 4; ++col) {
      std::string line = b.Next();
      if (trim) line = worksheet::Trim(line);
      const std::vector<double> v = b.Values(line, 4);
      for (int row = 0; row < 4; ++row) {
        m(row, col) = b.Single(v[static_cast<std::size_t>(row)]);
        if (setNonZeroFlag && m(row, col) != 0.0f) IsNonZeroMatrix3x3 = true;
      }
    }
  };
  auto readCoord = [&](CoordBlock& c, const std::vector<double>& v, std::size_t from) {
    for (int i = 0; i < 3; ++i) c[i] = b.Single(v[from + static_cast<std::size_t>(i)]);
  };

  // Line 2: the rotation switch.
  useRotation = worksheet::IntegerOf(worksheet::Trim(worksheet::Mid(b.Next(), 1, 4))) != 0;

  // Lines 3 and 4: the rotated unit.
  b.Expect("Box");
  {
    const std::vector<double> v = b.Values(b.Next(), 6);
    for (std::size_t i = 0; i < 6; ++i) (*m_mbRotatedUnit)[i] = b.Single(v[i]);
  }

  // Lines 5 to 9: the rotation.
  b.Expect("Matrix");
  if (state.touchNonZeroFlag) IsNonZeroMatrix3x3 = false;
  readMatrix(*m_mbMatrix, state.trimModelViewMatrix, state.touchNonZeroFlag);

  // Lines 10 and 11: the translation, in one of its two forms.  Any other
  // line there leaves the translations as they were, and every later value
  // is taken one line early.
  {
    const std::string keyword = b.Next();
    if (platform::EqualsIgnoringCase(keyword, "Translation")) {
      const std::vector<double> v = b.Values(b.Next(), 6);
      readCoord(*m_mbTranslation, v, 0);
      readCoord(*m_mbTranslation_model, v, 3);
      m_IsTranslate_modelview = false;
    } else if (platform::EqualsIgnoringCase(keyword, "Translation_modelview")) {
      const std::vector<double> v = b.Values(b.Next(), 3);
      readCoord(*m_mbTranslation_modelview, v, 0);
      m_IsTranslate_modelview = true;
    } else if (!b.Ended()) {
      b.Problem("the \"ModelView\" block holds " + worksheet::Quote(keyword) +
                " where \"Translation\" or \"Translation_modelview\" should be");
    }
  }

  // Lines 12 and 13: the projection.
  b.Expect("Projection Control");
  m_dModelViewProjectionControl = b.Number(b.Next());

  // Lines 14 to 25: the last view.
  b.Expect("LastView");
  b.Expect("Matrix");
  readMatrix(*m_mbRotMatrixForLastView, false, false);
  b.Expect("Translation");
  readCoord(*m_mbTranslationForLastView, b.Values(b.Next(), 3), 0);
  b.Expect("Projection Control");
  m_dProjectionForLastView = b.Number(b.Next());
  b.Expect("ViewAxis");
  m_iViewAxisForLastView = worksheet::ToInteger(b.Number(b.Next()));
  hasMW = true;

  b.End();
  return b.NextBlock();
}

void WorkSheet1::LoadModelView(const std::filesystem::path& f) {
  if (!worksheet::FileChosen(f)) return;
  std::string text;
  if (!worksheet::ReadFileText(f, text)) return;
  LineReader in(std::move(text));
  while (!in.AtEnd()) {
    if (!platform::EqualsIgnoringCase(in.ReadLine(), "ModelView")) continue;
    ReadState state;
    state.trimModelViewMatrix = true;
    state.touchNonZeroFlag = false;
    pReadModelViewBlock(in, state);
    pReportReadProblems(f, state);
    return;
  }
}

WorkSheet1::eMODELVIEW_STATE WorkSheet1::CheckModelViewState(const std::filesystem::path& f) const {
  eMODELVIEW_STATE state = eMODELVIEW_STATE::NOT_CHANGED;
  std::string text;
  if (!worksheet::ReadFileText(f, text)) return state;
  LineReader in(std::move(text));
  while (!in.AtEnd()) {
    if (!platform::EqualsIgnoringCase(in.ReadLine(), "ModelViewState")) continue;
    switch (worksheet::IntegerOf(in.ReadLine())) {
      case 1: state = eMODELVIEW_STATE::OPENED; break;
      case 2: state = eMODELVIEW_STATE::CHANGED; break;
      default: break;  // another number leaves the state as it is
    }
  }
  return state;
}

// ---- Writing -------------------------------------------------------------------------------

void WorkSheet1::pWriteModelViewBlock(std::string& out) const {
  out += "ModelView\n";
  out += utility::FormatEx(static_cast<double>(utility::Bool2Int(useRotation)), "@@@@") + "\n";

  out += "Box\n";
  {
    std::string line;
    for (float v : *m_mbRotatedUnit) AppendValue(line, v, "the ModelView box");
    out += line + "\n";
  }

  out += "Matrix\n";
  AppendMatrix(out, *m_mbMatrix, "the ModelView matrix");

  if (m_IsTranslate_modelview) {
    out += "Translation_modelview\n";
    std::string line;
    for (int i = 0; i < 3; ++i) AppendValue(line, (*m_mbTranslation_modelview)[i], "the ModelView translation");
    out += line + "\n";
  } else {
    out += "Translation\n";
    std::string line;
    for (int i = 0; i < 3; ++i) AppendValue(line, (*m_mbTranslation)[i], "the ModelView translation");
    for (int i = 0; i < 3; ++i) AppendValue(line, (*m_mbTranslation_model)[i], "the ModelView translation");
    out += line + "\n";
  }

  out += "Projection Control\n";
  out += worksheet::PlainNumberText(m_dModelViewProjectionControl, "the ModelView projection") + "\n";

  out += "LastView\n";
  out += "Matrix\n";
  AppendMatrix(out, *m_mbRotMatrixForLastView, "the last view's matrix");
  out += "Translation\n";
  {
    std::string line;
    for (int i = 0; i < 3; ++i) AppendValue(line, (*m_mbTranslationForLastView)[i], "the last view's translation");
    out += line + "\n";
  }
  out += "Projection Control\n";
  out += worksheet::PlainNumberText(m_dProjectionForLastView, "the last view's projection") + "\n";
  out += "ViewAxis\n";
  out += Str(m_iViewAxisForLastView) + "\n";
  out += "END\n";
}

void WorkSheet1::pWriteModelViewState(std::string& out) const {
  if (m_eModelViewState != eMODELVIEW_STATE::OPENED && m_eModelViewState != eMODELVIEW_STATE::CHANGED) return;
  out += "ModelViewState\n";
  out += Str(static_cast<std::int32_t>(m_eModelViewState)) + "\n";
}

// ---- Starting orientation --------------------------------------------------------------------

void WorkSheet1::InitModelViewSection(double first, double second, double third, double fourth, double fifth,
                                      double sixth, std::int32_t axis) {
  // The first pair is the y extent, the second the x extent.
  SetRotatedUnit(BoxBlock{static_cast<float>(third), static_cast<float>(fourth), static_cast<float>(first),
                          static_cast<float>(second), static_cast<float>(fifth), static_cast<float>(sixth)});

  MatrixBlock identity;
  OpenGLModule::IdentityMatrix(identity);
  SetMatrix(identity);
  SetTranslation(CoordBlock{});
  SetModelViewProjectionControl(0);

  MatrixBlock lastView;  // zeros
  lastView(1, 0) = -1.0f;
  lastView(0, 1) = 1.0f;
  lastView(2, 2) = 1.0f;
  lastView(3, 3) = 1.0f;
  SetModelViewRotMatrixForLastView(lastView);
  SetModelViewTranslationForLastView(CoordBlock{});
  SetModelViewProjectionForLastView(0);
  SetModelViewViewAxisForLastView(axis);

  hasMW = true;
  useRotation = true;
  Opt8 = axis;
}
