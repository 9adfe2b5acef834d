// The worksheet document in memory: defaults, copies, accessors and the
// texts derived from the space-group number.
#include "worksheet/WorkSheet1.h"

#include "FakeMessages.h"
#include "WorkSheetTestSupport.h"
#include "platform/RuntimeException.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>

using namespace wstest;
using State = WorkSheet1::eMODELVIEW_STATE;
using Unit = WorkSheet1::eImportConvToFracUnit;

namespace {

// Reads the block one byte at a time, so a value counts as zero only if every byte is zero, which
// also rules out negative zero. With n equal to 0 it returns true.
bool AllZero(const void* p, std::size_t n) {
  const auto* b = static_cast<const unsigned char*>(p);
  for (std::size_t i = 0; i < n; ++i)
    if (b[i] != 0) return false;
  return true;
}

// Every copied scalar with a value that differs from its default.
#define WS_COPIED_SCALARS(X)                                                                          \
  X(BOVER, 2.5) X(FNAME, std::string("f.dat")) X(IsCenterOfSymmetry, true) X(isSymNoCIFSpecial, true)  \
  X(ModelView, std::string("A\nB")) X(m_sSymNo, std::string("62")) X(nAtoms, 12)                       \
  X(PhaseGratingSequence, std::string("1 2")) X(Symmetry, std::string("x,y,z")) X(Title, std::string("t")) \
  X(FMAX1, 3.0) X(FMAX2, 4.0) X(FMD1, 5.0) X(FMD2, 6.0) X(FMIN1, -1.0) X(FMIN2, -2.0) X(HSCALE, 7.0)      \
  X(MMAX, 30) X(MultisliceCalculation, false) X(MultisliceIsAppending, true) X(NDSF, 8.0) X(nSlice, 9) \
  X(NSTAT, 11) X(NWF, 13) X(PhaseGratingSetup, false) X(PotentialGrayScaleMap, false)                   \
  X(PotentialNumericalMap, true) X(SMAX, 0.75) X(UTLIM, 0.5) X(VOLT, 300.0)                              \
  X(WaveFunctionGrayScaleMap, false) X(WaveFunctionNumericalMap, true) X(XMAX, 2.0) X(XMIN, -2.0)       \
  X(YMAX, 3.0) X(YMIN, -3.0) X(Ch1, 1) X(Opt1, 1) X(Opt10, 2) X(Opt2, 1) X(Opt3, 2) X(Opt4, 1)          \
  X(Opt5, 1) X(Opt8, 2) X(Xbrightness, 0.25f) X(Xcontrast, 2.5f) X(XIFM2, 5) X(XIFM3, 6)               \
  X(Xrange, 3.5f) X(Xslice, 0.5f) X(IsOutputHalftone, false) X(IsPhysicalScale, true) X(ListMode, 3)  \
  X(StemDefocusStep, 0.25) X(StemNumFocuses, 4) X(CbedC1, 1) X(CbedC2, 2) X(CbedCs5, 3.0)              \
  X(CbedCyM, std::string("m")) X(CbedCyN, std::string("n")) X(CbedDef, 4.0) X(CbedDia, std::string("d")) \
  X(CbedEachPG, 5) X(CbedLineEX, 6.0) X(CbedLineEY, 7.0) X(CbedLinePointNum, 8) X(CbedLineSX, 9.0)     \
  X(CbedLineSY, 10.0) X(CbedProbePositionType, 11) X(CbedPX, 12.0) X(CbedPY, 13.0) X(CbedRes, 14)      \
  X(CbedSABB, 15.0) X(CbedType, 16) X(CbedVersion, 17) X(hasCBED, true) X(hasSTEM, true)               \
  X(StemBFMax, 1.5) X(StemCs5, 2.5) X(StemDef, 3.5) X(StemDFMax, 4.5) X(StemDFMax2, 5.5)               \
  X(StemDFMin, 6.5) X(StemDFMin2, 7.5) X(StemIsUseADFABF, true) X(StemMed, 8.5) X(StemMScan, 2)        \
  X(StemProbeX, 9.5) X(StemProbeY, 10.5) X(StemRDisk, 11.5) X(StemRes, 3) X(StemS12, 12.5)            \
  X(StemS13, 13.5) X(StemS22, 14.5) X(StemS23, 15.5) X(StemSABB, 16.5) X(StemVersion, 4)              \
  X(DifCMDif, 1) X(DifCNDif, 2) X(DifMDif, 3) X(DifNDif, 4) X(DifNType, 5) X(hasDIF, true)             \
  X(m_isCrystal, false) X(hasMW, true) X(useRotation, true)

// Sets every scalar in WS_COPIED_SCALARS to a value that differs from its default, so a Clone that
// skipped any one of them would still show the default and fail the comparison. It then fills the
// arrays, the private settings and the memory blocks. Last, it gives four fields non-default
// values that Clone is expected to leave at their construction values.
void FillEverything(WorkSheet1& ws) {
// Expands each (name, value) pair of the list into a plain assignment on ws.
#define SET(name, value) ws.name = value;
  WS_COPIED_SCALARS(SET)
#undef SET
  ws.Cell = {2, 3, 4, 80, 85, 100};
  // These differ from the default {0, 0, 1} in all three elements.
  ws.TILT0 = {0.5, 0.25, 0.75};
  ws.Text = {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j"};
  // The loop runs 0 to 10 inclusive, which covers all 11 elements. Each array gets its own
  // fraction, so values swapped between arrays would show up. For example, element 3 holds 3.1,
  // 3.2, 3.3 and 3.4.
  for (int i = 0; i <= 10; ++i) {
    ws.CbedAmp[i] = i + 0.1;
    ws.CbedAng[i] = i + 0.2;
    ws.StemAmp[i] = i + 0.3;
    ws.StemAng[i] = i + 0.4;
  }
  // The trailing 99 sits in an element that Clone does not carry over; the clone test expects 0
  // there.
  ws.m_dAtomParamBox = {1, 2, 3, 4, 5, 6, 99};
  // As with the box array, the last element (99) is left behind by Clone.
  ws.m_dAtomParamLen = {7, 8, 9, 99};
  // The thickness unit, the execution mode and the fractional-conversion unit are private, so they
  // are set through their setters.
  ws.SetThicknessUnit(1);
  ws.SetExecutionMode(1);
  ws.SetImportConvToFracUnit(Unit::Nanometer);
  // The setters below store the remaining private model-view values, each set away from its
  // default of 0 or false.
  ws.IsTranslate_modelview(true);
  ws.SetModelViewProjectionControl(0.125);
  ws.SetModelViewProjectionForLastView(42);
  ws.SetModelViewViewAxisForLastView(2);
  // GetRotatedUnit returns a writable reference, so assigning through it changes the worksheet's
  // own block.
  ws.GetRotatedUnit() = {-1, 1, -2, 2, -3, 3};
  // Sixteen entries fill each 64-byte matrix block. The second matrix gets 0, -1, -2 and so on, so
  // the two blocks differ everywhere except element 0.
  for (int i = 0; i < 16; ++i) {
    ws.GetMatrix()[i] = static_cast<float>(i + 1);
    ws.GetModelViewRotMatrixForLastView()[i] = static_cast<float>(-i);
  }
  // Each of the four translation blocks gets distinct coordinates, so a mix-up between them could
  // be seen.
  ws.GetModelViewTranslation() = {1, 2, 3};
  ws.GetModelViewTranslation_model() = {4, 5, 6};
  ws.GetModelViewTranslation_modelview() = {7, 8, 9};
  ws.GetModelViewTranslationForLastView() = {10, 11, 12};
  // Not copied.
  ws.IsNonZeroMatrix3x3 = true;
  // CHANGED differs from the NOT_CHANGED that a new worksheet starts with.
  ws.SetModelViewState(State::CHANGED);
  ws.m_hasNonCrystal = true;
  ws.m_sVersion = "v3.6";
}

}  // namespace

// ---- Defaults ----------------------------------------------------------------------

TEST(WorkSheetDefaults, NewWorksheetHoldsEveryDefault) {
  // A worksheet built with the default constructor, before any file has been read.
  WorkSheet1 ws;
  EXPECT_TRUE(ws.m_isCrystal);
  EXPECT_FALSE(ws.hasCBED || ws.hasSTEM || ws.hasDIF || ws.hasMW);
  EXPECT_EQ(ws.ModelView, "");
  EXPECT_EQ(ws.GetModelViewState(), State::NOT_CHANGED);
  EXPECT_EQ(ws.GetImportConvToFracUnit(), Unit::Fractional);
  EXPECT_EQ(ws.m_sSymNo, "0");
  EXPECT_EQ(ws.m_sVersion, "");
  EXPECT_FALSE(ws.m_hasNonCrystal);
  EXPECT_FALSE(ws.IsNonZeroMatrix3x3);
  EXPECT_FALSE(ws.IsTranslate_modelview());
  // The default cell has edges of 1 and angles of 90.
  EXPECT_EQ(ws.Cell, (std::array<double, 6>{1, 1, 1, 90, 90, 90}));
  EXPECT_EQ(ws.TILT0, (std::array<double, 3>{0, 0, 1}));
  EXPECT_EQ(ws.Text, (std::array<std::string, 10>{"0.8", "0.7", "0.6", "0.5", "0.45", "0.4", "0.35", "0.2", "0.15",
                                                  "0.1"}));
  // The sizes must match the static_asserts further down; the clone test reads the last element of
  // each atom-parameter array.
  EXPECT_EQ(ws.m_dAtomParamBox.size(), 7u);
  EXPECT_EQ(ws.m_dAtomParamLen.size(), 4u);
  EXPECT_EQ(ws.CbedAmp.size(), 11u);
  EXPECT_EQ(ws.StemAng.size(), 11u);
  // The calculation and preference defaults that are not 0.
  EXPECT_EQ(ws.VOLT, 100.0);
  // UTLIM, SMAX, MMAX, NSTAT, NWF, nSlice and XIFM2 are the remaining defaults that are not 0.
  EXPECT_EQ(ws.UTLIM, 0.99);
  EXPECT_EQ(ws.SMAX, 0.5);
  EXPECT_EQ(ws.MMAX, 20);
  EXPECT_EQ(ws.NSTAT, 10);
  EXPECT_EQ(ws.NWF, 10);
  EXPECT_EQ(ws.nSlice, 1);
  EXPECT_EQ(ws.XIFM2, 4);
  // NDSF, HSCALE, the four FMAX/FMD values, XMAX and YMAX all default to 1.0.
  for (double v : {ws.NDSF, ws.HSCALE, ws.FMAX1, ws.FMAX2, ws.FMD1, ws.FMD2, ws.XMAX, ws.YMAX}) EXPECT_EQ(v, 1.0);
  // All five flags start true, while their numerical-map counterparts start false.
  EXPECT_TRUE(ws.PhaseGratingSetup && ws.MultisliceCalculation && ws.PotentialGrayScaleMap &&
              ws.WaveFunctionGrayScaleMap && ws.IsOutputHalftone);
  EXPECT_EQ(ws.CbedLineEX, 1.0);
  EXPECT_EQ(ws.CbedLineEY, 1.0);
  EXPECT_EQ(ws.CbedLinePointNum, 11);
  // The four Singles hold the nearest float values.
  EXPECT_EQ(static_cast<double>(ws.Xbrightness), 0.550000011920929);
  // 1.3 cannot be held exactly in a float. Widened to double, the stored value is
  // 1.2999999523162842, so the check compares against that number and not 1.3.
  EXPECT_EQ(static_cast<double>(ws.Xcontrast), 1.2999999523162842);
  // 1.5 and 1.0 are exact in binary, so a direct float comparison is enough here.
  EXPECT_EQ(ws.Xrange, 1.5f);
  EXPECT_EQ(ws.Xslice, 1.0f);
}

namespace {

using Int = std::int32_t;
using Str = std::string;

// Every public property of a single value: its type and its value in a new worksheet.
#define WS_PUBLIC_SCALARS(X)                                                                                   \
  /* Identity, cell and symmetry. */                                                                          \
  X(BOVER, double, 0) X(FNAME, Str, "") X(IsCenterOfSymmetry, bool, false) X(isSymNoCIFSpecial, bool, false)  \
  X(ModelView, Str, "") X(m_sSymNo, Str, "0") X(m_sVersion, Str, "") X(nAtoms, Int, 0)                        \
  X(PhaseGratingSequence, Str, "") X(Symmetry, Str, "") X(Title, Str, "")                                    \
  /* Calculation settings. */                                                                                 \
  X(FMAX1, double, 1) X(FMAX2, double, 1) X(FMD1, double, 1) X(FMD2, double, 1) X(FMIN1, double, 0)          \
  X(FMIN2, double, 0) X(HSCALE, double, 1) X(MMAX, Int, 20) X(MultisliceCalculation, bool, true)              \
  X(MultisliceIsAppending, bool, false) X(NDSF, double, 1) X(nSlice, Int, 1) X(NSTAT, Int, 10)                \
  X(NWF, Int, 10) X(PhaseGratingSetup, bool, true) X(PotentialGrayScaleMap, bool, true)                       \
  X(PotentialNumericalMap, bool, false) X(SMAX, double, 0.5) X(UTLIM, double, 0.99) X(VOLT, double, 100)      \
  X(WaveFunctionGrayScaleMap, bool, true) X(WaveFunctionNumericalMap, bool, false) X(XMAX, double, 1)         \
  X(XMIN, double, 0) X(YMAX, double, 1) X(YMIN, double, 0)                                                    \
  /* Preferences. */                                                                                          \
  X(Ch1, Int, 0) X(Opt1, Int, 0) X(Opt10, Int, 0) X(Opt2, Int, 0) X(Opt3, Int, 0) X(Opt4, Int, 0)             \
  X(Opt5, Int, 0) X(Opt8, Int, 0) X(Xbrightness, float, 0.55f) X(Xcontrast, float, 1.3f) X(XIFM2, Int, 4)     \
  X(XIFM3, Int, 0) X(Xrange, float, 1.5f) X(Xslice, float, 1.0f)                                              \
  /* Extension line. */                                                                                       \
  X(IsOutputHalftone, bool, true) X(IsPhysicalScale, bool, false) X(ListMode, Int, 0)                         \
  X(StemDefocusStep, double, 0) X(StemNumFocuses, Int, 0)                                                     \
  /* CBED. */                                                                                                 \
  X(CbedC1, Int, 0) X(CbedC2, Int, 0) X(CbedCs5, double, 0) X(CbedCyM, Str, "") X(CbedCyN, Str, "")           \
  X(CbedDef, double, 0) X(CbedDia, Str, "") X(CbedEachPG, Int, 0) X(CbedLineEX, double, 1)                    \
  X(CbedLineEY, double, 1) X(CbedLinePointNum, Int, 11) X(CbedLineSX, double, 0) X(CbedLineSY, double, 0)     \
  X(CbedProbePositionType, Int, 0) X(CbedPX, double, 0) X(CbedPY, double, 0) X(CbedRes, Int, 0)               \
  X(CbedSABB, double, 0) X(CbedType, Int, 0) X(CbedVersion, Int, 0) X(hasCBED, bool, false)                   \
  /* STEM. */                                                                                                 \
  X(hasSTEM, bool, false) X(StemBFMax, double, 0) X(StemCs5, double, 0) X(StemDef, double, 0)                 \
  X(StemDFMax, double, 0) X(StemDFMax2, double, 0) X(StemDFMin, double, 0) X(StemDFMin2, double, 0)           \
  X(StemIsUseADFABF, bool, false) X(StemMed, double, 0) X(StemMScan, Int, 0) X(StemProbeX, double, 0)         \
  X(StemProbeY, double, 0) X(StemRDisk, double, 0) X(StemRes, Int, 0) X(StemS12, double, 0)                   \
  X(StemS13, double, 0) X(StemS22, double, 0) X(StemS23, double, 0) X(StemSABB, double, 0)                    \
  X(StemVersion, Int, 0)                                                                                      \
  /* DIF. */                                                                                                  \
  X(DifCMDif, Int, 0) X(DifCNDif, Int, 0) X(DifMDif, Int, 0) X(DifNDif, Int, 0) X(DifNType, Int, 0)          \
  X(hasDIF, bool, false)                                                                                      \
  /* Crystal or non-crystal, orientation. */                                                                  \
  X(m_hasNonCrystal, bool, false) X(m_isCrystal, bool, true) X(hasMW, bool, false)                            \
  X(IsNonZeroMatrix3x3, bool, false) X(m_eModelViewState, State, State::NOT_CHANGED) X(useRotation, bool, false)

// The value argument is ignored here. decltype of the member must be exactly the listed type, so
// int versus std::int32_t or float versus double mismatches are caught at compile time.
#define WS_CHECK_TYPE(name, type, value) \
  static_assert(std::is_same_v<decltype(WorkSheet1::name), type>, #name " has the wrong type");
// One static_assert is generated for each property in WS_PUBLIC_SCALARS.
WS_PUBLIC_SCALARS(WS_CHECK_TYPE)
#undef WS_CHECK_TYPE

static_assert(std::is_same_v<decltype(WorkSheet1::Cell), std::array<double, 6>>);
// The array checks pin both element type and length; the loop bounds and the byte counts in the
// tests depend on them.
static_assert(std::is_same_v<decltype(WorkSheet1::TILT0), std::array<double, 3>>);
static_assert(std::is_same_v<decltype(WorkSheet1::Text), std::array<std::string, 10>>);
static_assert(std::is_same_v<decltype(WorkSheet1::CbedAmp), std::array<double, 11>>);
static_assert(std::is_same_v<decltype(WorkSheet1::CbedAng), std::array<double, 11>>);
static_assert(std::is_same_v<decltype(WorkSheet1::StemAmp), std::array<double, 11>>);
static_assert(std::is_same_v<decltype(WorkSheet1::StemAng), std::array<double, 11>>);
static_assert(std::is_same_v<decltype(WorkSheet1::m_dAtomParamBox), std::array<double, 7>>);
static_assert(std::is_same_v<decltype(WorkSheet1::m_dAtomParamLen), std::array<double, 4>>);
// The byte counts passed to AllZero and memcmp in the tests (64, 12 and 24) rely on these sizes.
static_assert(sizeof(MatrixBlock) == 64 && sizeof(CoordBlock) == 12 && sizeof(BoxBlock) == 24);

}  // namespace

// Each listed default is checked through the same list that checked the types, so adding a
// property to the list checks both.
TEST(WorkSheetDefaults, EveryPropertyHasItsTypeAndDefault) {
  WorkSheet1 ws;
// The static_cast turns each literal into the property's type (for example "" into std::string, 0
// into double). Streaming the name identifies which property failed.
#define WS_CHECK_DEFAULT(name, type, value) EXPECT_EQ(ws.name, static_cast<type>(value)) << #name;
  WS_PUBLIC_SCALARS(WS_CHECK_DEFAULT)
#undef WS_CHECK_DEFAULT
  // The private ones, through their accessors.
  EXPECT_EQ(ws.GetExecutionMode(), 0);
  EXPECT_EQ(ws.GetThicknessUnit(), 0);
  EXPECT_EQ(ws.GetImportConvToFracUnit(), Unit::Fractional);
  EXPECT_FALSE(ws.IsTranslate_modelview());
  EXPECT_EQ(ws.GetModelViewProjectionControl(), 0.0);
  EXPECT_EQ(ws.GetModelViewProjectionForLastView(), 0.0);
  EXPECT_EQ(ws.GetModelViewViewAxisForLastView(), 0);
  // The arrays whose elements all start at 0.
  for (const auto* a : {&ws.CbedAmp, &ws.CbedAng, &ws.StemAmp, &ws.StemAng})
    EXPECT_EQ(*a, (std::array<double, 11>{}));
  // Both atom-parameter arrays start with every element at 0.
  EXPECT_EQ(ws.m_dAtomParamBox, (std::array<double, 7>{}));
  EXPECT_EQ(ws.m_dAtomParamLen, (std::array<double, 4>{}));
}

// Checks that each block starts with every byte zero and that separate worksheets get separate
// storage.
TEST(WorkSheetDefaults, MemoryBlocksStartZeroFilledAndSeparate) {
  WorkSheet1 ws;
  // The byte counts match the block sizes asserted above: 24 for the rotated unit, 64 for a matrix
  // and 12 for a translation.
  EXPECT_TRUE(AllZero(&ws.GetRotatedUnit(), 24));
  EXPECT_TRUE(AllZero(&ws.GetMatrix(), 64));  // all zero, not the identity
  EXPECT_TRUE(AllZero(&ws.GetModelViewRotMatrixForLastView(), 64));
  EXPECT_TRUE(AllZero(&ws.GetModelViewTranslation(), 12));
  EXPECT_TRUE(AllZero(&ws.GetModelViewTranslation_model(), 12));
  EXPECT_TRUE(AllZero(&ws.GetModelViewTranslation_modelview(), 12));
  EXPECT_TRUE(AllZero(&ws.GetModelViewTranslationForLastView(), 12));
  // Six four-byte values; the rotated-unit test reads them as three pairs.
  EXPECT_EQ(sizeof(WorkSheet1::RotatedUnitBlock), 24u);
  // Two separately constructed worksheets have different block addresses, unlike a worksheet and
  // its clone.
  WorkSheet1 other;
  EXPECT_NE(&ws.GetMatrix(), &other.GetMatrix());
  EXPECT_NE(&ws.GetModelViewTranslation(), &other.GetModelViewTranslation());
}

// Pins the numeric value of each enumerator and the four-byte size of both enums.
TEST(WorkSheetDefaults, EnumerationValues) {
  EXPECT_EQ(static_cast<int>(State::NOT_CHANGED), 0);
  EXPECT_EQ(static_cast<int>(State::OPENED), 1);
  EXPECT_EQ(static_cast<int>(State::CHANGED), 2);
  EXPECT_EQ(static_cast<int>(Unit::Fractional), 0);
  EXPECT_EQ(static_cast<int>(Unit::Angstrom), 1);
  EXPECT_EQ(static_cast<int>(Unit::Nanometer), 2);
  EXPECT_EQ(sizeof(State), 4u);
  EXPECT_EQ(sizeof(Unit), 4u);
}

// ---- Copies --------------------------------------------------------------------------

TEST(WorkSheetCopy, CloneHoldsEveryCopiedProperty) {
  // The source is filled with non-default values, so a copy that ignored a field would be
  // detected.
  WorkSheet1 source;
  FillEverything(source);
  // Clone returns something used through ->, and the clone is a separate worksheet object.
  const auto clone = source.Clone();
// Compares each field in the copied list against the source, naming any field that differs.
#define CHECK(name, value) EXPECT_EQ(clone->name, source.name) << #name;
  WS_COPIED_SCALARS(CHECK)
#undef CHECK
  EXPECT_EQ(clone->Cell, source.Cell);
  EXPECT_EQ(clone->TILT0, source.TILT0);
  EXPECT_EQ(clone->Text, source.Text);
  EXPECT_EQ(clone->CbedAmp, source.CbedAmp);
  EXPECT_EQ(clone->CbedAng, source.CbedAng);
  EXPECT_EQ(clone->StemAmp, source.StemAmp);
  EXPECT_EQ(clone->StemAng, source.StemAng);
  // The first six box values and the first three length values come across. The trailing element
  // stays 0, not the source's 99.
  EXPECT_EQ(clone->m_dAtomParamBox, (std::array<double, 7>{1, 2, 3, 4, 5, 6, 0}));
  EXPECT_EQ(clone->m_dAtomParamLen, (std::array<double, 4>{7, 8, 9, 0}));
  // The private settings are checked through their getters against the values FillEverything set.
  EXPECT_EQ(clone->GetThicknessUnit(), 1);
  EXPECT_EQ(clone->GetExecutionMode(), 1);
  EXPECT_EQ(clone->GetImportConvToFracUnit(), Unit::Nanometer);
  EXPECT_TRUE(clone->IsTranslate_modelview());
  EXPECT_EQ(clone->GetModelViewProjectionControl(), 0.125);
  EXPECT_EQ(clone->GetModelViewProjectionForLastView(), 42.0);
  EXPECT_EQ(clone->GetModelViewViewAxisForLastView(), 2);
  EXPECT_EQ(clone->GetRotatedUnit(), source.GetRotatedUnit());
  // memcmp compares raw bytes, so each of the 64 bytes of both matrices must match.
  EXPECT_EQ(std::memcmp(&clone->GetMatrix(), &source.GetMatrix(), 64), 0);
  EXPECT_EQ(std::memcmp(&clone->GetModelViewRotMatrixForLastView(), &source.GetModelViewRotMatrixForLastView(), 64),
            0);
  // The translation blocks are shared with the source (see the next test), so one coordinate read
  // is enough to confirm the value.
  EXPECT_EQ(clone->GetModelViewTranslation_modelview().z, 9.0f);
  // Not copied: the clone keeps its construction values.
  EXPECT_FALSE(clone->IsNonZeroMatrix3x3);
  EXPECT_EQ(clone->GetModelViewState(), State::NOT_CHANGED);
  EXPECT_FALSE(clone->m_hasNonCrystal);
  EXPECT_EQ(clone->m_sVersion, "");
}

// Changes made to a clone's arrays, matrix or rotated unit stay in the clone. Writes to the three
// translations, the last-view matrix and the last-view translation through either object show in
// the other.
TEST(WorkSheetCopy, CloneOwnsItsArraysBoxAndMatrixButSharesFiveBlocks) {
  WorkSheet1 source;
  const auto clone = source.Clone();
  // Writing to the clone's Cell and Text leaves the source at its defaults (1.0 and "0.8").
  clone->Cell[0] = 7;
  clone->Text[0] = "x";
  EXPECT_EQ(source.Cell[0], 1.0);
  EXPECT_EQ(source.Text[0], "0.8");

  MatrixBlock m;
  m[0] = 5;
  // SetMatrix and SetRotatedUnit on the clone leave the source's blocks at zero.
  clone->SetMatrix(m);
  clone->SetRotatedUnit({1, 2, 3, 4, 5, 6});
  EXPECT_EQ(source.GetMatrix()[0], 0.0f);
  EXPECT_EQ(source.GetRotatedUnit()[0], 0.0f);

  // The writes alternate between clone and source. Each check reads the block through the object
  // that was not written, which shows it shares storage with the other.
  clone->SetTranslation({1, 2, 3});
  source.SetTranslation_model({4, 5, 6});
  clone->SetTranslation_modelview({7, 8, 9});
  source.SetModelViewRotMatrixForLastView(m);
  clone->SetModelViewTranslationForLastView({10, 11, 12});
  EXPECT_EQ(source.GetModelViewTranslation().y, 2.0f);
  EXPECT_EQ(clone->GetModelViewTranslation_model().z, 6.0f);
  EXPECT_EQ(source.GetModelViewTranslation_modelview().x, 7.0f);
  EXPECT_EQ(clone->GetModelViewRotMatrixForLastView()[0], 5.0f);
  EXPECT_EQ(source.GetModelViewTranslationForLastView().z, 12.0f);
}

// A scratch folder fixture that also holds a FakeMessages for the life of each test.
class WorkSheetCopyFile : public ScratchFolder {
protected:
  FakeMessages messages;
};

// After a file is loaded into the clone, the translation, the last-view matrix and the last-view
// translation no longer follow writes to the source. The model and modelview translations still
// do.
TEST_F(WorkSheetCopyFile, ReadingAFileEndsTheSharingOfThreeBlocks) {
  WorkSheet1 source;
  const auto clone = source.Clone();
  const fs::path p = dir / "any.WS1";
  // A default worksheet is saved first so that there is a file to load; the test stops if saving
  // fails.
  ASSERT_TRUE(WorkSheet1().SaveToFile(p));
  clone->LoadFromFile(p);
  source.SetTranslation({1, 1, 1});
  source.SetModelViewRotMatrixForLastView(MatrixBlock{{2}});
  source.SetModelViewTranslationForLastView({3, 3, 3});
  source.SetTranslation_model({4, 4, 4});
  source.SetTranslation_modelview({5, 5, 5});
  // The source now holds 1, 2 and 3 in these blocks, while the clone still reads 0.
  EXPECT_EQ(clone->GetModelViewTranslation().x, 0.0f);
  EXPECT_EQ(clone->GetModelViewRotMatrixForLastView()[0], 0.0f);
  EXPECT_EQ(clone->GetModelViewTranslationForLastView().x, 0.0f);
  // These two blocks still follow the source after the load.
  EXPECT_EQ(clone->GetModelViewTranslation_model().x, 4.0f);      // still shared
  EXPECT_EQ(clone->GetModelViewTranslation_modelview().x, 5.0f);  // still shared
}

// CopyPreferences is expected to change only Opt8 (the view axis).
TEST(WorkSheetCopy, CopyPreferencesTakesTheCrystalSettingOnly) {
  WorkSheet1 source;
  FillEverything(source);
  WorkSheet1 ws;
  // The composed file text is a snapshot of the whole saved state to compare against later.
  const std::string before = ws.ComposeFileText();
  ws.CopyPreferences(source);
  EXPECT_EQ(ws.Opt8, 2);
  ws.Opt8 = 0;
  // Once Opt8 is put back, the text equals the snapshot. So nothing else that appears in the file
  // text was changed by the copy.
  EXPECT_EQ(ws.ComposeFileText(), before);
  EXPECT_EQ(ws.Title, "");
}

// ---- Derived texts and accessors -----------------------------------------------------

TEST(WorkSheetAccessors, DisplaySymNoAndTheSetter) {
  // DisplaySymNo shows the number alone, or wraps it as "cif (12)" while isSymNoCIFSpecial is set.
  WorkSheet1 ws;
  ws.m_sSymNo = "12";
  EXPECT_EQ(ws.DisplaySymNo(), "12");
  ws.isSymNoCIFSpecial = true;
  EXPECT_EQ(ws.DisplaySymNo(), "cif (12)");
  // Calling the setter clears isSymNoCIFSpecial even though the number itself does not change.
  ws.sSymNo("12");
  EXPECT_FALSE(ws.isSymNoCIFSpecial);
  EXPECT_EQ(ws.DisplaySymNo(), "12");
  EXPECT_EQ(ws.sSymNo(), "12");
}

// Gives each test its own folder for the Symmetry file that WriteSymmetryFile creates.
class WorkSheetSymName : public ScratchFolder {};

TEST_F(WorkSheetSymName, DisplaySymName) {
  // Without a Symmetry file, number 0 (or no number) still has a name.
  WorkSheet1 ws;
  // "0", an empty string and a non-numeric string all give "999: Special" even without a Symmetry
  // file. The CIF flag adds no "cif (" prefix in this case.
  for (const char* no : {"0", "", "abc"}) {
    ws.m_sSymNo = no;
    ws.isSymNoCIFSpecial = true;
    EXPECT_EQ(ws.DisplaySymName(), "999: Special") << no;
  }
  ws.m_sSymNo = "12";
  // Any other number needs the Symmetry file, and without it DisplaySymName throws
  // RuntimeException.
  EXPECT_THROW(ws.DisplaySymName(), RuntimeException);

  // One table line: number 12, name C2/m, then a system word that does not appear in the displayed
  // name.
  WriteSymmetryFile({"  12         C2/m       monoclinic"});
  ws.isSymNoCIFSpecial = false;
  // The result is the displayed number, a colon, then the name. With the CIF flag it becomes "cif
  // (12): C2/m".
  EXPECT_EQ(ws.DisplaySymName(), "12: C2/m");
  ws.isSymNoCIFSpecial = true;
  EXPECT_EQ(ws.DisplaySymName(), "cif (12): C2/m");
  ws.sSymNo("12");
  EXPECT_EQ(ws.DisplaySymName(), "12: C2/m");
  ws.m_sSymNo = "13";
  // A number with no line in the file gives an empty string, not an exception.
  EXPECT_EQ(ws.DisplaySymName(), "");
}

// Each accessor reads or writes one stored value; several read a differently named field.
TEST(WorkSheetAccessors, SimpleAccessorsReadAndWriteTheirProperty) {
  WorkSheet1 ws;
  ws.Cell = {3, 4, 5, 90, 90, 90};
  EXPECT_EQ(ws.GetCellA(), 3.0);
  EXPECT_EQ(ws.GetCellB(), 4.0);
  EXPECT_EQ(ws.GetCellC(), 5.0);
  // SetLengthUnit stores into Opt1, and GetLengthUnit reads it back.
  ws.SetLengthUnit(7);
  EXPECT_EQ(ws.Opt1, 7);
  EXPECT_EQ(ws.GetLengthUnit(), 7);
  // The setters accept negative and arbitrary values as they are.
  ws.SetThicknessUnit(-3);
  EXPECT_EQ(ws.GetThicknessUnit(), -3);
  ws.SetExecutionMode(9);
  EXPECT_EQ(ws.GetExecutionMode(), 9);
  ws.IsPhysicalScale = false;
  ws.SetImportConvToFracUnit(Unit::Angstrom);
  EXPECT_EQ(ws.GetImportConvToFracUnit(), Unit::Angstrom);
  // Setting the conversion unit to Angstrom leaves IsPhysicalScale unchanged.
  EXPECT_FALSE(ws.IsPhysicalScale);  // not touched
  ws.Opt8 = 2;
  // GetViewAxis returns Opt8.
  EXPECT_EQ(ws.GetViewAxis(), 2);
  ws.Ch1 = 5;
  // IsIncludeTDSAbsorption returns Ch1 unchanged, 5 here, not a 0-or-1 value.
  EXPECT_EQ(ws.IsIncludeTDSAbsorption(), 5);
  ws.Opt5 = 2;
  // Only Opt5 equal to 1 gives true; 2 gives false.
  EXPECT_FALSE(ws.IsWeikenmeierKohiScatteringFactor());
  ws.Opt5 = 1;
  EXPECT_TRUE(ws.IsWeikenmeierKohiScatteringFactor());
  // Any nonzero integer, including -1, converts to true.
  EXPECT_TRUE(WorkSheet1::int2bool(-1));
  EXPECT_TRUE(WorkSheet1::int2bool(2));
  EXPECT_FALSE(WorkSheet1::int2bool(0));
}

// Each length is the absolute difference within one pair of rotated-unit values. X is |2.5 -
// (-1.5)| = 4 and Z is |-3 - (-7)| = 4.
TEST(WorkSheetAccessors, RotatedUnitLengths) {
  WorkSheet1 ws;
  ws.SetRotatedUnit({2.5f, -1.5f, 0.1f, 0.4f, -3, -7});
  EXPECT_EQ(ws.GetLengthX(), 4.0);
  // The floats are widened to double before subtracting, so the expected value carries the float
  // rounding of 0.1 and 0.4 instead of exactly 0.3.
  EXPECT_EQ(ws.GetLengthY(), std::fabs(static_cast<double>(0.1f) - static_cast<double>(0.4f)));
  EXPECT_EQ(ws.GetLengthZ(), 4.0);
}
