/*
 * Builds a worksheet that owns seven fresh memory blocks, copies one worksheet into another, and
 * derives display texts and box lengths from its fields. Clone makes a default worksheet and then
 * fills it through CopyFrom. As a result, the clone owns copies of the rotated unit and the
 * matrix, but it holds the same five translation and last-view blocks as its source. The display
 * texts depend on m_sSymNo together with isSymNoCIFSpecial, and the sSymNo setter clears that
 * flag. The three lengths are read from the rotated-unit block.
 */
#include "worksheet/WorkSheet1.h"

#include "crystal/mSymmetry.h"

#include <cmath>

// Each of the seven blocks is created separately, so a new worksheet shares none of them until
// CopyFrom later points five of them at another worksheet's blocks.
WorkSheet1::WorkSheet1()
    : m_mbMatrix(std::make_shared<MatrixBlock>()),
      m_mbRotatedUnit(std::make_shared<RotatedUnitBlock>()),
      m_mbRotMatrixForLastView(std::make_shared<MatrixBlock>()),
      m_mbTranslation(std::make_shared<CoordBlock>()),
      m_mbTranslationForLastView(std::make_shared<CoordBlock>()),
      m_mbTranslation_model(std::make_shared<CoordBlock>()),
      m_mbTranslation_modelview(std::make_shared<CoordBlock>()) {
  // Every other default is given where the property is declared.
}

// ---- Copies -----------------------------------------------------------------

std::shared_ptr<WorkSheet1> WorkSheet1::Clone() const {
  // The copy starts with every default, so the fields CopyFrom leaves out (IsNonZeroMatrix3x3,
  // m_sVersion and the others named at its end) hold constructor defaults in a clone rather than
  // the source's values.
  auto copy = std::make_shared<WorkSheet1>();
  copy->CopyFrom(*this);
  return copy;
}

void WorkSheet1::CopyFrom(const WorkSheet1& s) {
  // Identity, cell and symmetry.
  BOVER = s.BOVER;
  Cell = s.Cell;
  FNAME = s.FNAME;
  IsCenterOfSymmetry = s.IsCenterOfSymmetry;
  isSymNoCIFSpecial = s.isSymNoCIFSpecial;
  ModelView = s.ModelView;
  m_sSymNo = s.m_sSymNo;
  nAtoms = s.nAtoms;
  PhaseGratingSequence = s.PhaseGratingSequence;
  Symmetry = s.Symmetry;
  Title = s.Title;

  // Calculation settings.
  FMAX1 = s.FMAX1;
  FMAX2 = s.FMAX2;
  FMD1 = s.FMD1;
  FMD2 = s.FMD2;
  FMIN1 = s.FMIN1;
  FMIN2 = s.FMIN2;
  HSCALE = s.HSCALE;
  MMAX = s.MMAX;
  MultisliceCalculation = s.MultisliceCalculation;
  MultisliceIsAppending = s.MultisliceIsAppending;
  NDSF = s.NDSF;
  nSlice = s.nSlice;
  NSTAT = s.NSTAT;
  NWF = s.NWF;
  PhaseGratingSetup = s.PhaseGratingSetup;
  PotentialGrayScaleMap = s.PotentialGrayScaleMap;
  PotentialNumericalMap = s.PotentialNumericalMap;
  SMAX = s.SMAX;
  TILT0 = s.TILT0;
  UTLIM = s.UTLIM;
  VOLT = s.VOLT;
  WaveFunctionGrayScaleMap = s.WaveFunctionGrayScaleMap;
  WaveFunctionNumericalMap = s.WaveFunctionNumericalMap;
  XMAX = s.XMAX;
  XMIN = s.XMIN;
  YMAX = s.YMAX;
  YMIN = s.YMIN;

  // Preferences.
  Ch1 = s.Ch1;
  m_iExecutionMode = s.m_iExecutionMode;
  m_iThicknessUnit = s.m_iThicknessUnit;
  Opt1 = s.Opt1;
  Opt10 = s.Opt10;
  Opt2 = s.Opt2;
  Opt3 = s.Opt3;
  Opt4 = s.Opt4;
  Opt5 = s.Opt5;
  Opt8 = s.Opt8;
  Text = s.Text;
  Xbrightness = s.Xbrightness;
  Xcontrast = s.Xcontrast;
  XIFM2 = s.XIFM2;
  XIFM3 = s.XIFM3;
  Xrange = s.Xrange;
  Xslice = s.Xslice;

  // Extension line.
  IsOutputHalftone = s.IsOutputHalftone;
  IsPhysicalScale = s.IsPhysicalScale;
  ListMode = s.ListMode;
  // The setter assigns only the unit; IsPhysicalScale, which the file reader derives from the same
  // number, is copied on its own two lines above.
  SetImportConvToFracUnit(s.GetImportConvToFracUnit());
  StemDefocusStep = s.StemDefocusStep;
  StemNumFocuses = s.StemNumFocuses;

  // CBED.
  CbedAmp = s.CbedAmp;
  CbedAng = s.CbedAng;
  CbedC1 = s.CbedC1;
  CbedC2 = s.CbedC2;
  CbedCs5 = s.CbedCs5;
  CbedCyM = s.CbedCyM;
  CbedCyN = s.CbedCyN;
  CbedDef = s.CbedDef;
  CbedDia = s.CbedDia;
  CbedEachPG = s.CbedEachPG;
  CbedLineEX = s.CbedLineEX;
  CbedLineEY = s.CbedLineEY;
  CbedLinePointNum = s.CbedLinePointNum;
  CbedLineSX = s.CbedLineSX;
  CbedLineSY = s.CbedLineSY;
  CbedProbePositionType = s.CbedProbePositionType;
  CbedPX = s.CbedPX;
  CbedPY = s.CbedPY;
  CbedRes = s.CbedRes;
  CbedSABB = s.CbedSABB;
  CbedType = s.CbedType;
  CbedVersion = s.CbedVersion;
  hasCBED = s.hasCBED;

  // STEM.
  hasSTEM = s.hasSTEM;
  StemAmp = s.StemAmp;
  StemAng = s.StemAng;
  StemBFMax = s.StemBFMax;
  StemCs5 = s.StemCs5;
  StemDef = s.StemDef;
  StemDFMax = s.StemDFMax;
  StemDFMax2 = s.StemDFMax2;
  StemDFMin = s.StemDFMin;
  StemDFMin2 = s.StemDFMin2;
  StemIsUseADFABF = s.StemIsUseADFABF;
  StemMed = s.StemMed;
  StemMScan = s.StemMScan;
  StemProbeX = s.StemProbeX;
  StemProbeY = s.StemProbeY;
  StemRDisk = s.StemRDisk;
  StemRes = s.StemRes;
  StemS12 = s.StemS12;
  StemS13 = s.StemS13;
  StemS22 = s.StemS22;
  StemS23 = s.StemS23;
  StemSABB = s.StemSABB;
  StemVersion = s.StemVersion;

  // DIF.
  DifCMDif = s.DifCMDif;
  DifCNDif = s.DifCNDif;
  DifMDif = s.DifMDif;
  DifNDif = s.DifNDif;
  DifNType = s.DifNType;
  hasDIF = s.hasDIF;

  // Non-crystal: only the elements the file uses.
  for (int i = 0; i <= 5; ++i) m_dAtomParamBox[i] = s.m_dAtomParamBox[i];
  for (int i = 0; i <= 2; ++i) m_dAtomParamLen[i] = s.m_dAtomParamLen[i];
  m_isCrystal = s.m_isCrystal;

  // Orientation.
  hasMW = s.hasMW;
  m_IsTranslate_modelview = s.m_IsTranslate_modelview;
  m_dModelViewProjectionControl = s.m_dModelViewProjectionControl;
  m_dProjectionForLastView = s.m_dProjectionForLastView;
  m_iViewAxisForLastView = s.m_iViewAxisForLastView;
  useRotation = s.useRotation;
  // The box and the matrix are copied into this worksheet's own blocks ...
  *m_mbRotatedUnit = *s.m_mbRotatedUnit;
  *m_mbMatrix = *s.m_mbMatrix;
  // ... while the translations and the last view are the source's blocks.
  m_mbTranslation = s.m_mbTranslation;
  // After these five assignments both worksheets hold the same blocks, so writing through either
  // worksheet's getter or setter changes the other as well. The blocks this worksheet held before
  // are released unless something else still owns them.
  m_mbTranslation_model = s.m_mbTranslation_model;
  m_mbTranslation_modelview = s.m_mbTranslation_modelview;
  m_mbRotMatrixForLastView = s.m_mbRotMatrixForLastView;
  m_mbTranslationForLastView = s.m_mbTranslationForLastView;
  // Not copied: IsNonZeroMatrix3x3, m_bIsModelViewInfoUpdate,
  // m_eModelViewState, m_hasNonCrystal, m_sVersion.
}

// GetViewAxis reads Opt8, so only the view axis is taken; every other preference field keeps this
// worksheet's value.
void WorkSheet1::CopyPreferences(const WorkSheet1& source) { Opt8 = source.Opt8; }

// ---- Derived texts ----------------------------------------------------------

std::string WorkSheet1::DisplaySymNo() const {
  // For example, m_sSymNo "225" with the flag set gives "cif (225)", and the same text without the
  // flag gives "225".
  if (isSymNoCIFSpecial) return "cif (" + m_sSymNo + ")";
  return m_sSymNo;
}

std::string WorkSheet1::DisplaySymName() const {
  // The flag is passed on so the name lookup can tell a cif number from a plain one.
  return mSymmetry::GetSymmetryName(m_sSymNo, isSymNoCIFSpecial);
}

void WorkSheet1::sSymNo(const std::string& value) {
  m_sSymNo = value;
  // Clearing the flag means a number set here is shown and written plain: setting "62" after
  // reading "cif (62)" makes DisplaySymNo give "62".
  isSymNoCIFSpecial = false;
}

// ---- Rotated unit -------------------------------------------------------------

double WorkSheet1::GetLengthX() const {
  const auto& b = *m_mbRotatedUnit;
  // Each float is widened to double before subtracting, and fabs makes the order of the pair
  // irrelevant. For example, XMin -2.5 and XMax 3 give 5.5, and a box stored with its minimum
  // above its maximum still gives a positive length.
  return std::fabs(static_cast<double>(b[0]) - static_cast<double>(b[1]));
}

double WorkSheet1::GetLengthY() const {
  const auto& b = *m_mbRotatedUnit;
  // Indexes 2 and 3 are YMin and YMax.
  return std::fabs(static_cast<double>(b[2]) - static_cast<double>(b[3]));
}

double WorkSheet1::GetLengthZ() const {
  const auto& b = *m_mbRotatedUnit;
  // Indexes 4 and 5 are ZMin and ZMax.
  return std::fabs(static_cast<double>(b[4]) - static_cast<double>(b[5]));
}
