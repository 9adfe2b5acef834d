/*
 * Gives the keyword-block tests fixed worksheets and ways to compare and load them. SplitLines
 * accepts LF, CR and CR LF ends, and DefaultHeader and BlockText use it to split a composed text
 * into its first 16 lines and the rest. FillNonCrystal first runs FillCrystal and then overrides
 * members, so any crystal value it does not set again also appears in the non-crystal worksheet.
 * ExpectSameBlocks compares two worksheets exactly. BlockFile writes texts into the scratch
 * folder's dir, loads them, and collects shown messages in a FakeMessages member, which tests
 * clear between loads.
 */
#pragma once
// Helpers of the keyword-block tests: the two golden worksheets as values,
// a comparison of every block member, and loading and composing texts.
#include "worksheet/WorkSheet1.h"

#include "FakeMessages.h"
#include "WorkSheetTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace wsblocks {

using namespace wstest;
using State = WorkSheet1::eMODELVIEW_STATE;
using Unit = WorkSheet1::eImportConvToFracUnit;

// The golden files live in the worksheet folder under the path the LUMIVANE_TEST_DATA macro gives.
inline fs::path GoldenDir() { return fs::path(LUMIVANE_TEST_DATA) / "worksheet"; }

// The lines of a text (LF, CR or CR LF ends), without their line ends.
inline std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::string cur;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\n' || c == '\r') {
      lines.push_back(cur);
      cur.clear();
      // A CR directly followed by LF counts as one line end, so "a\r\nb" gives {"a", "b"} and not
      // an empty line between them.
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      cur += c;
    }
  }
  // A last line without an end is kept, but a final line end adds no empty line: "a\n" gives
  // {"a"}, while "a\n\n" gives {"a", ""}.
  if (!cur.empty()) lines.push_back(cur);
  return lines;
}

// The 16 header lines of a new worksheet (no Symmetry file needed).
inline std::string DefaultHeader() {
  WorkSheet1 ws;
  // A default-constructed worksheet is composed, and its first 16 lines are kept. LoadBlocks
  // appends block text directly after the result.
  const auto lines = SplitLines(ws.ComposeFileText());
  return JoinLines(std::vector<std::string>(lines.begin(), lines.begin() + 16));
}

// What the block writers add after the 16 header lines.
inline std::string BlockText(const WorkSheet1& ws) {
  const auto lines = SplitLines(ws.ComposeFileText());
  // Skipping the first 16 lines keeps header differences out of block comparisons. The composed
  // text must have at least 16 lines.
  return JoinLines(std::vector<std::string>(lines.begin() + 16, lines.end()));
}

// Builds a matrix from four columns: cols[c][r] goes to row r, column c, so each inner list in
// Rot90z and Rot45x is one column. Each of the four lists must hold at least four values.
inline MatrixBlock Columns(const std::vector<std::vector<float>>& cols) {
  MatrixBlock m;
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 4; ++r) m(r, c) = cols[static_cast<std::size_t>(c)][static_cast<std::size_t>(r)];
  return m;
}

constexpr float kCos90 = -4.371139e-08f;  // cos(90 degrees) in single precision
// Used as both the cosine and the sine entry of Rot45x.
constexpr float kS45 = 0.70710677f;

// The first column (kCos90, 1, 0, 0) sends the first axis to the second, and the second column
// sends the second axis to minus the first. kCos90 stands where an exact rotation would have 0, so
// the tests see the tiny value a single-precision rotation gives.
inline MatrixBlock Rot90z() { return Columns({{kCos90, 1, 0, 0}, {-1, kCos90, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}); }
// Keeps the first axis and the fourth column unchanged and turns the second and third axes by 45
// degrees into each other.
inline MatrixBlock Rot45x() {
  return Columns({{1, 0, 0, 0}, {0, kS45, kS45, 0}, {0, -kS45, kS45, 0}, {0, 0, 0, 1}});
}

// The suite's Symmetry file lines the two golden worksheets name.
inline std::vector<std::string> GoldenSymmetryLines() { return {"  14         P2_1/c", " 227         Fd-3m"}; }

// The values of tests/data/worksheet/crystal.WS1 (its state line holds 1).
inline void FillCrystal(WorkSheet1& ws) {
  ws.Title = "Silicon along [110], crystal test";
  ws.Cell = {5.431, 5.431, 5.431, 90, 90, 90};
  ws.FNAME = "si.xyz";
  ws.nAtoms = 8;
  ws.BOVER = 0.5;
  ws.nSlice = 20;
  ws.MMAX = 64;
  ws.VOLT = 200;
  ws.SetThicknessUnit(1);
  ws.Opt8 = 2;

  ws.m_sSymNo = "227";
  ws.isSymNoCIFSpecial = false;
  ws.IsCenterOfSymmetry = true;
  ws.Symmetry = "x,y,z;-x,-y,z;\n-x,y,-z;x,-y,-z";
  ws.PhaseGratingSequence = "1 2 3 4\n5 6";
  ws.IsOutputHalftone = true;
  ws.ListMode = 2;
  ws.SetImportConvToFracUnit(Unit::Fractional);
  ws.IsPhysicalScale = false;
  ws.StemNumFocuses = 3;
  ws.StemDefocusStep = 0.5;
  ws.ModelView = "Si 0 0 0\nSi 0.25 0.25 0.25";

  ws.hasCBED = true;
  ws.CbedRes = 5;
  ws.CbedDia = "1.5";
  ws.CbedC1 = 3;
  ws.CbedC2 = 4;
  ws.CbedType = 1;
  ws.CbedCyM = "2";
  ws.CbedCyN = "3";
  ws.CbedPX = 0.25;
  ws.CbedPY = -0.125;
  ws.CbedSABB = 1.2;
  ws.CbedDef = -50.5;
  ws.CbedVersion = 64;
  ws.CbedEachPG = 1;
  ws.CbedProbePositionType = 2;
  ws.CbedLineSX = 0;
  ws.CbedLineSY = 0.5;
  ws.CbedLineEX = 1;
  ws.CbedLineEY = 1;
  ws.CbedLinePointNum = 11;
  ws.CbedCs5 = 1.5;
  // Indices 0 to 10, eleven entries each, matching the loop in ExpectSameBlocks. For example,
  // index 3 gets amplitude 1.5 and angle 30.
  for (int i = 0; i <= 10; ++i) {
    ws.CbedAmp[i] = i * 0.5;
    ws.CbedAng[i] = i * 10;
  }

  ws.hasSTEM = true;
  ws.StemRDisk = 1.5;
  ws.StemSABB = 10;
  ws.StemDef = -30;
  ws.StemCs5 = 0.5;
  ws.StemBFMax = 12;
  ws.StemDFMin = 40;
  ws.StemDFMax = 160;
  ws.StemMScan = 0;
  ws.StemProbeX = 0;
  ws.StemProbeY = 0;
  ws.StemS12 = 5;
  ws.StemS22 = 5;
  ws.StemS13 = 64;
  ws.StemS23 = 64;
  ws.StemMed = 0.25;
  ws.StemRes = 128;
  ws.StemVersion = 128;
  // Eleven amplitudes and angles, the count ExpectSameBlocks compares.
  ws.StemAmp = {0.5, -2.25, 12.5, 0, 0.125, 1, 2, 3, 4, 5, 999999.5};
  ws.StemAng = {30, 45.5, -90, 0, 180, 0.25, 0, 0, 0, 0, -999.75};
  ws.StemIsUseADFABF = true;
  ws.StemDFMin2 = 40;
  ws.StemDFMax2 = 160;

  ws.hasDIF = true;
  ws.DifNType = 1;
  ws.DifNDif = 64;
  ws.DifMDif = 32;
  ws.DifCNDif = 1;
  ws.DifCMDif = 0;

  ws.m_isCrystal = true;
  ws.hasMW = true;
  ws.useRotation = false;
  ws.SetRotatedUnit({-2.7155f, 2.7155f, -3.84028f, 3.84028f, -1.5f, 1.5f});
  ws.SetMatrix(Rot90z());
  // With this false, ExpectSameBlocks compares the translation and the model translation set next,
  // and skips the model-view translation.
  ws.IsTranslate_modelview(false);
  ws.SetTranslation({0.1f, -0.2f, -30.0f});
  ws.SetTranslation_model({1.5f, 2.25f, -3.0f});
  ws.SetModelViewProjectionControl(45);
  ws.SetModelViewRotMatrixForLastView(Rot45x());
  ws.SetModelViewTranslationForLastView({0, 0, -12.5f});
  ws.SetModelViewProjectionForLastView(30);
  ws.SetModelViewViewAxisForLastView(2);
  // ReadingGivesTheWorksheetsValues expects this flag to be true after a golden file is read.
  ws.IsNonZeroMatrix3x3 = true;
  // LoadFromFile does not read the state back, so tests reach this value through
  // CheckModelViewState instead.
  ws.SetModelViewState(State::OPENED);
}

// The values of tests/data/worksheet/noncrystal.WS1 (its state line holds 2).
inline void FillNonCrystal(WorkSheet1& ws) {
  // Starts from every crystal value. Members not set below keep the crystal values, among them
  // hasCBED, hasSTEM, hasDIF, hasMW, IsNonZeroMatrix3x3, nSlice, MMAX, VOLT and most CBED probe
  // and line values.
  FillCrystal(ws);
  ws.Title = "Gold nanoparticle, non-crystal test";
  ws.Cell = {4.078, 4.078, 4.078, 90, 90, 90};
  ws.FNAME = "au.xyz";
  ws.nAtoms = 309;
  ws.BOVER = 0;
  ws.Opt1 = 1;
  ws.Opt8 = 0;

  ws.m_sSymNo = "14";
  ws.isSymNoCIFSpecial = true;
  ws.IsCenterOfSymmetry = false;
  ws.Symmetry = "x,y,z;-x,y+1/2,-z+1/2;-x,-y,-z;x,-y+1/2,z+1/2";
  ws.PhaseGratingSequence = "A";
  ws.IsOutputHalftone = false;
  ws.ListMode = 1;
  ws.SetImportConvToFracUnit(Unit::Nanometer);
  ws.IsPhysicalScale = true;
  ws.StemNumFocuses = 0;
  ws.StemDefocusStep = 0.000015;
  ws.ModelView = "Au 0 0 0";

  ws.CbedRes = 0;
  ws.CbedDia = "";
  ws.CbedCyM = "";
  ws.CbedCyN = "";
  ws.CbedVersion = 32;
  ws.CbedCs5 = 0;
  ws.CbedAmp = {};
  ws.CbedAng = {};
  ws.StemRDisk = ws.StemSABB = ws.StemDef = ws.StemCs5 = ws.StemBFMax = ws.StemDFMin = ws.StemDFMax = 0;
  ws.StemMScan = 1;
  ws.StemProbeX = ws.StemProbeY = ws.StemS12 = ws.StemS22 = ws.StemS13 = ws.StemS23 = ws.StemMed = 0;
  ws.StemRes = 0;
  ws.StemVersion = 32;
  ws.StemAmp = {};
  ws.StemAng = {};
  ws.StemIsUseADFABF = false;
  ws.StemDFMin2 = 0;
  ws.StemDFMax2 = 0;
  ws.DifNType = ws.DifNDif = ws.DifMDif = ws.DifCNDif = ws.DifCMDif = 0;

  ws.m_isCrystal = false;
  // Seven values: three pairs of opposite signs and a final 0. The first three lengths below are
  // the widths of these pairs, 2 × 12.5 = 25, 2 × 10.25 = 20.5 and 2 × 8.125 = 16.25, and the
  // fourth length is 0.
  ws.m_dAtomParamBox = {-12.5, 12.5, -10.25, 10.25, -8.125, 8.125, 0};
  ws.m_dAtomParamLen = {25, 20.5, 16.25, 0};

  ws.useRotation = true;
  ws.SetRotatedUnit({-1.2345678f, 1.2345678f, -0.000123f, 0.000123f, -20.75f, 20.75f});
  ws.SetMatrix(Rot45x());
  // With this true, ExpectSameBlocks compares only the model-view translation, so the zeroed
  // translation and model translation are not checked.
  ws.IsTranslate_modelview(true);
  ws.SetTranslation({0, 0, 0});
  ws.SetTranslation_model({0, 0, 0});
  ws.SetTranslation_modelview({-0.033333335f, 1e-07f, 7.5f});
  ws.SetModelViewProjectionControl(0.5);
  ws.SetModelViewRotMatrixForLastView(Rot90z());
  ws.SetModelViewTranslationForLastView({1, 2, 3});
  ws.SetModelViewProjectionForLastView(12);
  ws.SetModelViewViewAxisForLastView(0);
  ws.SetModelViewState(State::CHANGED);
}

// Compares index by index with exact float equality, naming `what` and the index on each failure.
// Both arrays must hold at least n values.
inline void ExpectSameFloats(const float* a, const float* b, int n, const char* what) {
  for (int i = 0; i < n; ++i) EXPECT_EQ(a[i], b[i]) << what << " value " << i;
}

// Every member the keyword blocks carry (and the few header members the
// golden files set), compared exactly; the translation that the block does
// not hold (six or three values) is not compared.  With `onlyWritten`, the
// CBED and STEM values are compared only where their flag is set, as only
// then are they written.
inline void ExpectSameBlocks(WorkSheet1& a, WorkSheet1& b, bool onlyWritten = false) {
  EXPECT_EQ(a.Title, b.Title);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(a.Cell[i], b.Cell[i]) << "Cell " << i;
  EXPECT_EQ(a.FNAME, b.FNAME);
  EXPECT_EQ(a.nAtoms, b.nAtoms);
  EXPECT_EQ(a.Opt1, b.Opt1);
  EXPECT_EQ(a.Opt8, b.Opt8);

  EXPECT_EQ(a.m_sSymNo, b.m_sSymNo);
  EXPECT_EQ(a.isSymNoCIFSpecial, b.isSymNoCIFSpecial);
  EXPECT_EQ(a.IsCenterOfSymmetry, b.IsCenterOfSymmetry);
  EXPECT_EQ(a.Symmetry, b.Symmetry);
  EXPECT_EQ(a.PhaseGratingSequence, b.PhaseGratingSequence);
  EXPECT_EQ(a.IsOutputHalftone, b.IsOutputHalftone);
  EXPECT_EQ(a.ListMode, b.ListMode);
  EXPECT_EQ(a.GetImportConvToFracUnit(), b.GetImportConvToFracUnit());
  EXPECT_EQ(a.IsPhysicalScale, b.IsPhysicalScale);
  EXPECT_EQ(a.StemNumFocuses, b.StemNumFocuses);
  EXPECT_EQ(a.StemDefocusStep, b.StemDefocusStep);
  EXPECT_EQ(a.ModelView, b.ModelView);

  EXPECT_EQ(a.hasCBED, b.hasCBED);
  // With onlyWritten set and a.hasCBED false, the CBED values are skipped. The flags are compared
  // just above, so a mismatch is still reported.
  if (!onlyWritten || a.hasCBED) {
    EXPECT_EQ(a.CbedRes, b.CbedRes);
    EXPECT_EQ(a.CbedDia, b.CbedDia);
    EXPECT_EQ(a.CbedC1, b.CbedC1);
    EXPECT_EQ(a.CbedC2, b.CbedC2);
    EXPECT_EQ(a.CbedType, b.CbedType);
    EXPECT_EQ(a.CbedCyM, b.CbedCyM);
    EXPECT_EQ(a.CbedCyN, b.CbedCyN);
    EXPECT_EQ(a.CbedPX, b.CbedPX);
    EXPECT_EQ(a.CbedPY, b.CbedPY);
    EXPECT_EQ(a.CbedSABB, b.CbedSABB);
    EXPECT_EQ(a.CbedDef, b.CbedDef);
    EXPECT_EQ(a.CbedVersion, b.CbedVersion);
    EXPECT_EQ(a.CbedEachPG, b.CbedEachPG);
    EXPECT_EQ(a.CbedProbePositionType, b.CbedProbePositionType);
    EXPECT_EQ(a.CbedLineSX, b.CbedLineSX);
    EXPECT_EQ(a.CbedLineSY, b.CbedLineSY);
    EXPECT_EQ(a.CbedLineEX, b.CbedLineEX);
    EXPECT_EQ(a.CbedLineEY, b.CbedLineEY);
    EXPECT_EQ(a.CbedLinePointNum, b.CbedLinePointNum);
    EXPECT_EQ(a.CbedCs5, b.CbedCs5);
    // Eleven entries per array, indices 0 to 10.
    for (int i = 0; i <= 10; ++i) {
      EXPECT_EQ(a.CbedAmp[i], b.CbedAmp[i]) << "CbedAmp " << i;
      EXPECT_EQ(a.CbedAng[i], b.CbedAng[i]) << "CbedAng " << i;
    }
  }

  EXPECT_EQ(a.hasSTEM, b.hasSTEM);
  if (!onlyWritten || a.hasSTEM) {
    EXPECT_EQ(a.StemRDisk, b.StemRDisk);
    EXPECT_EQ(a.StemSABB, b.StemSABB);
    EXPECT_EQ(a.StemDef, b.StemDef);
    EXPECT_EQ(a.StemCs5, b.StemCs5);
    EXPECT_EQ(a.StemBFMax, b.StemBFMax);
    EXPECT_EQ(a.StemDFMin, b.StemDFMin);
    EXPECT_EQ(a.StemDFMax, b.StemDFMax);
    EXPECT_EQ(a.StemMScan, b.StemMScan);
    EXPECT_EQ(a.StemProbeX, b.StemProbeX);
    EXPECT_EQ(a.StemProbeY, b.StemProbeY);
    EXPECT_EQ(a.StemS12, b.StemS12);
    EXPECT_EQ(a.StemS22, b.StemS22);
    EXPECT_EQ(a.StemS13, b.StemS13);
    EXPECT_EQ(a.StemS23, b.StemS23);
    EXPECT_EQ(a.StemMed, b.StemMed);
    EXPECT_EQ(a.StemRes, b.StemRes);
    EXPECT_EQ(a.StemVersion, b.StemVersion);
    for (int i = 0; i <= 10; ++i) {
      EXPECT_EQ(a.StemAmp[i], b.StemAmp[i]) << "StemAmp " << i;
      EXPECT_EQ(a.StemAng[i], b.StemAng[i]) << "StemAng " << i;
    }
    EXPECT_EQ(a.StemIsUseADFABF, b.StemIsUseADFABF);
    EXPECT_EQ(a.StemDFMin2, b.StemDFMin2);
    EXPECT_EQ(a.StemDFMax2, b.StemDFMax2);
  }

  EXPECT_EQ(a.hasDIF, b.hasDIF);
  // The DIF values are compared whatever onlyWritten and hasDIF say.
  EXPECT_EQ(a.DifNType, b.DifNType);
  EXPECT_EQ(a.DifNDif, b.DifNDif);
  EXPECT_EQ(a.DifMDif, b.DifMDif);
  EXPECT_EQ(a.DifCNDif, b.DifCNDif);
  EXPECT_EQ(a.DifCMDif, b.DifCMDif);

  EXPECT_EQ(a.m_isCrystal, b.m_isCrystal);
  // All seven box values and four lengths are compared for crystal worksheets too.
  for (int i = 0; i < 7; ++i) EXPECT_EQ(a.m_dAtomParamBox[i], b.m_dAtomParamBox[i]) << "box " << i;
  for (int i = 0; i < 4; ++i) EXPECT_EQ(a.m_dAtomParamLen[i], b.m_dAtomParamLen[i]) << "length " << i;

  EXPECT_EQ(a.hasMW, b.hasMW);
  EXPECT_EQ(a.useRotation, b.useRotation);
  ExpectSameFloats(a.GetRotatedUnit().data(), b.GetRotatedUnit().data(), 6, "box");
  ExpectSameFloats(a.GetMatrix().data(), b.GetMatrix().data(), 16, "matrix");
  EXPECT_EQ(a.IsNonZeroMatrix3x3, b.IsNonZeroMatrix3x3);
  EXPECT_EQ(a.IsTranslate_modelview(), b.IsTranslate_modelview());
  // Only the translation set that a's flag selects is compared. If the flags differ, the check
  // above has already failed.
  if (!a.IsTranslate_modelview()) {
    ExpectSameFloats(a.GetModelViewTranslation().data(), b.GetModelViewTranslation().data(), 3, "translation");
    ExpectSameFloats(a.GetModelViewTranslation_model().data(), b.GetModelViewTranslation_model().data(), 3,
                     "model translation");
  }
  else
    ExpectSameFloats(a.GetModelViewTranslation_modelview().data(), b.GetModelViewTranslation_modelview().data(), 3,
                     "model-view translation");
  EXPECT_EQ(a.GetModelViewProjectionControl(), b.GetModelViewProjectionControl());
  ExpectSameFloats(a.GetModelViewRotMatrixForLastView().data(), b.GetModelViewRotMatrixForLastView().data(), 16,
                   "last-view matrix");
  ExpectSameFloats(a.GetModelViewTranslationForLastView().data(), b.GetModelViewTranslationForLastView().data(), 3,
                   "last-view translation");
  EXPECT_EQ(a.GetModelViewProjectionForLastView(), b.GetModelViewProjectionForLastView());
  EXPECT_EQ(a.GetModelViewViewAxisForLastView(), b.GetModelViewViewAxisForLastView());
}

// A scratch folder, recorded messages and loading from text.
class BlockFile : public ScratchFolder {
protected:
  // Repeated calls with the default name overwrite the same in.WS1. The damaged-file messages name
  // the file by this name.
  fs::path Write(const std::string& text, const std::string& name = "in.WS1") {
    const fs::path p = dir / name;
    WriteBytes(p, text);
    return p;
  }
  // Loads the 16 default header lines followed by `blocks` into `ws`.
  void LoadBlocks(WorkSheet1& ws, const std::string& blocks) { ws.LoadFromFile(Write(DefaultHeader() + blocks)); }
  // The one message shown, or "" when none was.
  std::string Message() const {
    // More than one shown message fails the test, but the last one is still returned.
    EXPECT_LE(messages.shown.size(), 1u);
    return messages.shown.empty() ? std::string() : messages.shown.back();
  }
  // Tests read `shown` after a load and clear it between cases.
  FakeMessages messages;
};

}  // namespace wsblocks
