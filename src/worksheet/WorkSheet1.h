#pragma once
// The worksheet document: the suite's .WS1 worksheet in memory.
//
// A worksheet keeps a specimen's title, unit cell, space group and symmetry
// operations, the settings of the suite's calculations (carried from the file
// read to the file written), and the orientation this program writes back.
//
// The file: 16 header lines in fixed columns, then keyword blocks.  The frame
// and the header are read and written in WorkSheet1File.cpp; each keyword
// block has its own reader and writer: WorkSheet1Blocks.cpp (block dispatch,
// Symmetry, PhaseGratingSequence, ExWorksheet, ATOM, Non-Crystal),
// WorkSheet1ModelView.cpp (ModelView, ModelViewState) and
// WorkSheet1CbedStemDif.cpp (CBED, ExCBED, STEM, ExSTEM, ADT2, DIF).
//
// A worksheet is a reference object: hold it by std::shared_ptr and copy it
// with Clone (a plain C++ copy would share all seven memory blocks).
// A file item is a std::filesystem::path; the empty path means "no file".
#include "geometry/MatrixBlock.h"
#include "geometry/Vector.h"
#include "worksheet/BoxBlock.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace worksheet {
class LineReader;
}

class WorkSheet1 {
public:
  // The state of the orientation write-back.
  enum class eMODELVIEW_STATE : std::int32_t {
    NOT_CHANGED = 0,  // default; no "ModelViewState" lines are written
    OPENED = 1,       // the model-view window opened the worksheet
    CHANGED = 2,      // the user took the shown orientation or changed the crystal setting
  };

  // The unit of physical (not fractional) atom coordinates.
  enum class eImportConvToFracUnit : std::int32_t {
    Fractional = 0,
    Angstrom = 1,
    Nanometer = 2,
  };

  // The bounding box of the rotated model: six floats XMin, XMax, YMin,
  // YMax, ZMin, ZMax (24 bytes, the layout of a BoxBlock).
  using RotatedUnitBlock = BoxBlock;

  // The block kinds of the file, in the order the writer puts them out
  // ("CBED" and "STEM" also stand for the blocks that follow them).
  enum class Block {
    Symmetry,
    PhaseGratingSequence,
    ExWorksheet,
    ATOM,
    CBED,
    ExCBED,
    STEM,
    ExSTEM,
    ADT2,
    DIF,
    NonCrystal,
    ModelView,
  };
  // The block a keyword line opens: the whole line, letter case ignored, as
  // read (a trailing blank makes it no keyword).  "::Resources:Symmetry" also
  // opens the Symmetry block.
  static std::optional<Block> BlockOfKeywordLine(std::string_view line);

  // A new worksheet with every default (a crystal with cell 1, 1, 1, 90, 90,
  // 90, space group "0", no optional blocks and no orientation).
  WorkSheet1();
  WorkSheet1(const WorkSheet1&) = delete;
  WorkSheet1& operator=(const WorkSheet1&) = delete;

  // ---- File -------------------------------------------------------------

  // Reads the worksheet f into this object.  A missing or unopenable file
  // shows a message and changes nothing; other errors leave by exception.
  // What was incomplete or not well formed (a block cut short or without
  // its "END" line, header lines missing, a "ModelViewState" line without
  // its value, a last line without its line end, an unreadable value) is kept in ReadProblems and,
  // when `showProblems` holds, listed in one message.  Such a file was read
  // only in part, defaults standing in for what was missing: it must not be
  // written back.
  // `bytesRead`, when given, receives the bytes the reading took.
  void LoadFromFile(const std::filesystem::path& f, bool showProblems = true, std::string* bytesRead = nullptr);
  // The problems of the last LoadFromFile (empty when it read the file whole).
  const std::vector<std::string>& ReadProblems() const { return m_readProblems; }
  // True when the last LoadFromFile read a well-formed, complete file.
  bool ReadWhole() const { return m_readProblems.empty(); }
  // Writes this object to f, replacing the file.  The whole text is composed
  // first, so a value that cannot be written leaves the old file as it was;
  // the text then goes to f as WriteWholeFile (WorkSheetFileWriting.h) puts
  // it.  False after a message (read-only file, file not creatable or not
  // writable); a value that does not fit its field, or a missing Symmetry
  // file, leaves by RuntimeException.  The empty path throws
  // NilObjectException.
  bool SaveToFile(const std::filesystem::path& f);
  // SaveToFile for a caller that watches the file: `stillUnchanged` is asked
  // just before the file is replaced (or written over in place) whether it
  // is still the one the caller last read or wrote; when it says no,
  // nothing is written, no message is shown and the result is false.  After
  // a successful save `written` holds the text now in the file.
  bool SaveToFile(const std::filesystem::path& f, const std::function<bool()>& stillUnchanged, std::string& written);
  // Sets Opt8 alone from the worksheet f.
  void LoadCrystalSettings(const std::filesystem::path& f);
  // Reads only the first "ModelView" block of the worksheet f into this
  // object, filling the blocks in place; later blocks are not read.  The
  // empty path shows a message; a file that cannot be opened changes nothing.
  void LoadModelView(const std::filesystem::path& f);
  // The write-back state recorded in the worksheet f: the last
  // "ModelViewState" value of 1 or 2; NOT_CHANGED when there is none or the
  // file cannot be opened.  The worksheet is not changed.
  eMODELVIEW_STATE CheckModelViewState(const std::filesystem::path& f) const;
  // Reads the "Non-Crystal" blocks of the worksheet f into m_dAtomParamBox
  // and m_dAtomParamLen (the last block wins); m_isCrystal is not changed.
  void LoadNonCrystal(const std::filesystem::path& f);
  // The complete file text SaveToFile writes (LF line ends).  Throws as
  // SaveToFile does for a value that does not fit or a missing Symmetry file.
  std::string ComposeFileText() const;

  // ---- Copies -----------------------------------------------------------

  // A new worksheet holding this one's contents as CopyFrom gives them.
  std::shared_ptr<WorkSheet1> Clone() const;
  // Takes the source's contents: scalars and arrays by value, the rotated
  // unit and the matrix by bytes into its own blocks; the two translations,
  // the model-view translation and the last-view matrix and translation
  // become the source's own blocks (shared).  IsNonZeroMatrix3x3,
  // m_bIsModelViewInfoUpdate, m_eModelViewState, m_hasNonCrystal and
  // m_sVersion keep this worksheet's values.
  void CopyFrom(const WorkSheet1& source);
  // Opt8 := the source's Opt8; nothing else.
  void CopyPreferences(const WorkSheet1& source);

  // ---- Derived texts and accessors ---------------------------------------

  // "cif (" + m_sSymNo + ")" when isSymNoCIFSpecial, else m_sSymNo.
  std::string DisplaySymNo() const;
  // The space-group name from the suite's Symmetry file
  // (mSymmetry::GetSymmetryName); "999: Special" for number 0.
  std::string DisplaySymName() const;
  std::string sSymNo() const { return m_sSymNo; }
  // m_sSymNo := value; isSymNoCIFSpecial := False.
  void sSymNo(const std::string& value);

  double GetCellA() const { return Cell[0]; }
  double GetCellB() const { return Cell[1]; }
  double GetCellC() const { return Cell[2]; }
  std::int32_t GetLengthUnit() const { return Opt1; }
  void SetLengthUnit(std::int32_t value) { Opt1 = value; }
  std::int32_t GetThicknessUnit() const { return m_iThicknessUnit; }
  void SetThicknessUnit(std::int32_t value) { m_iThicknessUnit = value; }
  std::int32_t GetExecutionMode() const { return m_iExecutionMode; }
  void SetExecutionMode(std::int32_t value) { m_iExecutionMode = value; }
  eImportConvToFracUnit GetImportConvToFracUnit() const { return m_eImportConvToFracUnit; }
  // IsPhysicalScale is not touched.
  void SetImportConvToFracUnit(eImportConvToFracUnit value) { m_eImportConvToFracUnit = value; }
  std::int32_t GetViewAxis() const { return Opt8; }
  std::int32_t IsIncludeTDSAbsorption() const { return Ch1; }
  bool IsWeikenmeierKohiScatteringFactor() const { return Opt5 == 1; }
  static bool int2bool(std::int32_t value) { return value != 0; }

  // ---- Orientation block accessors ---------------------------------------
  // Getters hand out the block the worksheet holds (writing into it changes
  // the worksheet); setters copy values into that block.

  RotatedUnitBlock& GetRotatedUnit() { return *m_mbRotatedUnit; }
  void SetRotatedUnit(const RotatedUnitBlock& b) { *m_mbRotatedUnit = b; }
  // |XMin - XMax|, |YMin - YMax|, |ZMin - ZMax| of the rotated unit.
  double GetLengthX() const;
  double GetLengthY() const;
  double GetLengthZ() const;
  MatrixBlock& GetMatrix() { return *m_mbMatrix; }
  void SetMatrix(const MatrixBlock& m) { *m_mbMatrix = m; }
  CoordBlock& GetModelViewTranslation() { return *m_mbTranslation; }
  void SetTranslation(const CoordBlock& b) { *m_mbTranslation = b; }
  CoordBlock& GetModelViewTranslation_model() { return *m_mbTranslation_model; }
  void SetTranslation_model(const CoordBlock& b) { *m_mbTranslation_model = b; }
  CoordBlock& GetModelViewTranslation_modelview() { return *m_mbTranslation_modelview; }
  void SetTranslation_modelview(const CoordBlock& b) { *m_mbTranslation_modelview = b; }
  // The block holds the three-value "Translation_modelview" entry instead of
  // the six-value "Translation" entry (read and set by the model-view window).
  bool IsTranslate_modelview() const { return m_IsTranslate_modelview; }
  void IsTranslate_modelview(bool value) { m_IsTranslate_modelview = value; }
  double GetModelViewProjectionControl() const { return m_dModelViewProjectionControl; }
  void SetModelViewProjectionControl(double v) { m_dModelViewProjectionControl = v; }
  MatrixBlock& GetModelViewRotMatrixForLastView() { return *m_mbRotMatrixForLastView; }
  void SetModelViewRotMatrixForLastView(const MatrixBlock& m) { *m_mbRotMatrixForLastView = m; }
  CoordBlock& GetModelViewTranslationForLastView() { return *m_mbTranslationForLastView; }
  void SetModelViewTranslationForLastView(const CoordBlock& b) { *m_mbTranslationForLastView = b; }
  double GetModelViewProjectionForLastView() const { return m_dProjectionForLastView; }
  void SetModelViewProjectionForLastView(double v) { m_dProjectionForLastView = v; }
  std::int32_t GetModelViewViewAxisForLastView() const { return m_iViewAxisForLastView; }
  void SetModelViewViewAxisForLastView(std::int32_t v) { m_iViewAxisForLastView = v; }
  eMODELVIEW_STATE GetModelViewState() const { return m_eModelViewState; }
  void SetModelViewState(eMODELVIEW_STATE s) { m_eModelViewState = s; }
  void SetModelViewUpdate(bool b) { m_bIsModelViewInfoUpdate = b; }
  // A starting orientation: the rotated unit from the six values (the first
  // pair gives the y extent, the second the x extent, the third z), the
  // identity rotation, no translation and projection, the last view turned
  // by 90 degrees about z and looking along `axis`; hasMW and useRotation
  // become True and Opt8 becomes `axis`.
  void InitModelViewSection(double first, double second, double third, double fourth, double fifth,
                            double sixth, std::int32_t axis);

  // ---- Checks of the STEM scan settings -----------------------------------
  // ValidateSTEMParameters when hasSTEM; nothing otherwise.
  void Validate() const;
  // Throws RuntimeException when the scan ranges or point counts do not suit
  // the scan mode StemMScan.
  void ValidateSTEMParameters() const;

  // ---- Units and conversions ---------------------------------------------
  // Opt1 selects the length unit (0 Angstrom, 1 nm), Opt2 the Fourier-space
  // unit, Opt3 the unit of beam convergence and radii, Opt4 the defocus
  // sign.  A selector value without a meaning gives 0 ("Unknown").

  float ConvertLength(float x) const;
  double RegularizeLength(double x) const;
  std::string LengthUnitString() const;
  float RegularizeFourierSpace(float x) const;
  float ConvertBeamConvergence(float x) const;
  float RegularizeBeamConvergence(float x) const;
  float RegularizeRadiusToMrad(float x) const;
  float ConvertRadius(float x) const;
  double RegularizeRadius(double x) const;
  float RegularizeDefocus(float x) const;

  // ---- Properties ----------------------------------------------------------
  // Identity, cell and symmetry.
  double BOVER = 0;
  std::array<double, 6> Cell{1, 1, 1, 90, 90, 90};
  std::string FNAME;
  bool IsCenterOfSymmetry = false;
  bool isSymNoCIFSpecial = false;
  std::string ModelView;  // the text of the "ATOM" block
  std::string m_sSymNo = "0";
  std::string m_sVersion;
  std::int32_t nAtoms = 0;
  std::string PhaseGratingSequence;
  std::string Symmetry;
  std::string Title;

  // Calculation settings (header lines 6 to 10).
  double FMAX1 = 1;
  double FMAX2 = 1;
  double FMD1 = 1;
  double FMD2 = 1;
  double FMIN1 = 0;
  double FMIN2 = 0;
  double HSCALE = 1;
  std::int32_t MMAX = 20;
  bool MultisliceCalculation = true;
  bool MultisliceIsAppending = false;
  double NDSF = 1;
  std::int32_t nSlice = 1;
  std::int32_t NSTAT = 10;
  std::int32_t NWF = 10;
  bool PhaseGratingSetup = true;
  bool PotentialGrayScaleMap = true;
  bool PotentialNumericalMap = false;
  double SMAX = 0.5;
  std::array<double, 3> TILT0{0, 0, 1};
  double UTLIM = 0.99;
  double VOLT = 100;
  bool WaveFunctionGrayScaleMap = true;
  bool WaveFunctionNumericalMap = false;
  double XMAX = 1;
  double XMIN = 0;
  double YMAX = 1;
  double YMIN = 0;

  // Preferences (header lines 12 to 16).
  std::int32_t Ch1 = 0;
  std::int32_t Opt1 = 0;
  std::int32_t Opt10 = 0;
  std::int32_t Opt2 = 0;
  std::int32_t Opt3 = 0;
  std::int32_t Opt4 = 0;
  std::int32_t Opt5 = 0;
  std::int32_t Opt8 = 0;
  std::array<std::string, 10> Text{"0.8", "0.7", "0.6", "0.5", "0.45",
                                   "0.4", "0.35", "0.2", "0.15", "0.1"};
  float Xbrightness = 0.55f;
  float Xcontrast = 1.3f;
  std::int32_t XIFM2 = 4;
  std::int32_t XIFM3 = 0;
  float Xrange = 1.5f;
  float Xslice = 1.0f;

  // Extension line ("ExWorksheet" block).
  bool IsOutputHalftone = true;
  bool IsPhysicalScale = false;
  std::int32_t ListMode = 0;
  double StemDefocusStep = 0;
  std::int32_t StemNumFocuses = 0;

  // CBED settings ("CBED" and "ExCBED" blocks).
  std::array<double, 11> CbedAmp{};
  std::array<double, 11> CbedAng{};
  std::int32_t CbedC1 = 0;
  std::int32_t CbedC2 = 0;
  double CbedCs5 = 0;
  std::string CbedCyM;
  std::string CbedCyN;
  double CbedDef = 0;
  std::string CbedDia;
  std::int32_t CbedEachPG = 0;
  double CbedLineEX = 1;
  double CbedLineEY = 1;
  std::int32_t CbedLinePointNum = 11;
  double CbedLineSX = 0;
  double CbedLineSY = 0;
  std::int32_t CbedProbePositionType = 0;
  double CbedPX = 0;
  double CbedPY = 0;
  std::int32_t CbedRes = 0;
  double CbedSABB = 0;
  std::int32_t CbedType = 0;
  std::int32_t CbedVersion = 0;
  bool hasCBED = false;

  // STEM settings ("STEM", "ExSTEM" and "ADT2" blocks).
  bool hasSTEM = false;
  std::array<double, 11> StemAmp{};
  std::array<double, 11> StemAng{};
  double StemBFMax = 0;
  double StemCs5 = 0;
  double StemDef = 0;
  double StemDFMax = 0;
  double StemDFMax2 = 0;
  double StemDFMin = 0;
  double StemDFMin2 = 0;
  bool StemIsUseADFABF = false;
  double StemMed = 0;
  std::int32_t StemMScan = 0;
  double StemProbeX = 0;
  double StemProbeY = 0;
  double StemRDisk = 0;
  std::int32_t StemRes = 0;
  double StemS12 = 0;
  double StemS13 = 0;
  double StemS22 = 0;
  double StemS23 = 0;
  double StemSABB = 0;
  std::int32_t StemVersion = 0;

  // DIF settings ("DIF" block).
  std::int32_t DifCMDif = 0;
  std::int32_t DifCNDif = 0;
  std::int32_t DifMDif = 0;
  std::int32_t DifNDif = 0;
  std::int32_t DifNType = 0;
  bool hasDIF = false;

  // Crystal or non-crystal ("Non-Crystal" block).
  std::array<double, 7> m_dAtomParamBox{};  // elements 0 to 5 are used
  std::array<double, 4> m_dAtomParamLen{};  // elements 0 to 2 are used
  bool m_hasNonCrystal = false;
  bool m_isCrystal = true;

  // Orientation ("ModelView" and "ModelViewState" blocks).
  bool hasMW = false;
  bool IsNonZeroMatrix3x3 = false;
  eMODELVIEW_STATE m_eModelViewState = eMODELVIEW_STATE::NOT_CHANGED;
  std::shared_ptr<MatrixBlock> m_mbMatrix;
  std::shared_ptr<RotatedUnitBlock> m_mbRotatedUnit;
  bool useRotation = false;

private:
  std::vector<std::string> m_readProblems;
  bool m_bIsModelViewInfoUpdate = false;
  double m_dModelViewProjectionControl = 0;
  double m_dProjectionForLastView = 0;
  eImportConvToFracUnit m_eImportConvToFracUnit = eImportConvToFracUnit::Fractional;
  std::int32_t m_iExecutionMode = 0;
  std::int32_t m_iThicknessUnit = 0;
  std::int32_t m_iViewAxisForLastView = 0;
  bool m_IsTranslate_modelview = false;
  std::shared_ptr<MatrixBlock> m_mbRotMatrixForLastView;
  std::shared_ptr<CoordBlock> m_mbTranslation;
  std::shared_ptr<CoordBlock> m_mbTranslationForLastView;
  std::shared_ptr<CoordBlock> m_mbTranslation_model;
  std::shared_ptr<CoordBlock> m_mbTranslation_modelview;

  // The electron wavelength in Angstrom at the accelerating voltage VOLT
  // (kV), computed afresh at every use.
  float pElectronWavelength() const;

  // What the block readers share during one LoadFromFile.
  struct ReadState {
    bool symmetryGathered = false;       // a Symmetry block has begun the Symmetry text
    bool headerCut = false;              // the file ends among the 16 header lines
    std::vector<std::string> problems;   // what was incomplete or not well formed
    bool trimModelViewMatrix = false;    // LoadModelView: trim the Matrix lines first
    bool touchNonZeroFlag = true;        // set IsNonZeroMatrix3x3 from the Matrix
    bool setCrystalFlag = true;          // a Non-Crystal block clears m_isCrystal
  };
  // Shows one message that lists what was incomplete or not well formed.
  static void pReportReadProblems(const std::filesystem::path& f, const ReadState& state);

  // The 16 header lines.
  void pReadHeader(worksheet::LineReader& in, ReadState& state);
  std::string pComposeHeader() const;

  // Block dispatch (WorkSheet1Blocks.cpp).  Each reader is entered after
  // its keyword line and reads its further lines from `in`; each writer
  // appends its complete lines, each ended by LF, to `out`.
  void pReadBlock(Block block, worksheet::LineReader& in, ReadState& state);
  void pComposeBlocks(std::string& out) const;

  // A block reader returns the block whose keyword line it met where its own
  // lines should have gone on; that block is read next, so a block cut short
  // does not swallow the one after it.
  using NextBlock = std::optional<Block>;
  NextBlock pReadSymmetryBlock(worksheet::LineReader& in, ReadState& state);
  NextBlock pReadPhaseGratingSequenceBlock(worksheet::LineReader& in, ReadState& state);
  NextBlock pReadExWorksheetBlock(worksheet::LineReader& in, ReadState& state);
  NextBlock pReadATOMBlock(worksheet::LineReader& in, ReadState& state);
  NextBlock pReadCBEDBlock(worksheet::LineReader& in, ReadState& state);
  NextBlock pReadExCBEDBlock(worksheet::LineReader& in, ReadState& state);
  NextBlock pReadSTEMBlock(worksheet::LineReader& in, ReadState& state);
  NextBlock pReadExSTEMBlock(worksheet::LineReader& in, ReadState& state);
  NextBlock pReadADT2Block(worksheet::LineReader& in, ReadState& state);
  NextBlock pReadDIFBlock(worksheet::LineReader& in, ReadState& state);
  NextBlock pReadNonCrystalBlock(worksheet::LineReader& in, ReadState& state);
  NextBlock pReadModelViewBlock(worksheet::LineReader& in, ReadState& state);

  void pWriteSymmetryBlock(std::string& out) const;
  void pWritePhaseGratingSequenceBlock(std::string& out) const;
  void pWriteExWorksheetBlock(std::string& out) const;
  void pWriteATOMBlock(std::string& out) const;
  void pWriteCBEDBlocks(std::string& out) const;  // "CBED", then "ExCBED"
  void pWriteSTEMBlocks(std::string& out) const;  // "STEM", "ExSTEM", then "ADT2"
  void pWriteDIFBlock(std::string& out) const;
  void pWriteNonCrystalBlock(std::string& out) const;
  void pWriteModelViewBlock(std::string& out) const;
  void pWriteModelViewState(std::string& out) const;
};
