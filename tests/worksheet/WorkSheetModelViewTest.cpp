// The "ModelView" block and the "ModelViewState" lines: what is written,
// how it is read back by position, the partial reader, the state scanner
// and the starting orientation.
#include "WorkSheetBlocksSupport.h"

#include "platform/RuntimeException.h"

#include <gtest/gtest.h>

using namespace wsblocks;

namespace {

// A ModelView block with the given lines 2 to 26 replaced where given.
std::string ModelViewBlock(const std::vector<std::pair<int, std::string>>& changes = {}) {
  std::vector<std::string> lines = {
      "ModelView", "   1", "Box", "1 2 3 4 5 6 ", "Matrix", "1 2 3 4 ", "5 6 7 8 ", "9 10 11 12 ", "13 14 15 16 ",
      "Translation", "1 2 3 4 5 6 ", "Projection Control", "45", "LastView", "Matrix", "-1 -2 -3 -4 ",
      "-5 -6 -7 -8 ", "-9 -10 -11 -12 ", "-13 -14 -15 -16 ", "Translation", "7 8 9 ", "Projection Control", "30",
      "ViewAxis", "2", "END"};
  for (const auto& [line, text] : changes) lines[static_cast<std::size_t>(line - 1)] = text;
  return JoinLines(lines);
}

// Copies n floats from p so that arrays can be compared as vectors.
std::vector<float> Floats(const float* p, int n) { return std::vector<float>(p, p + n); }

}  // namespace

TEST_F(BlockFile, StateLinesAreWrittenForOpenedAndChangedOnly) {
  // States 1 and 2 add a ModelViewState line with the number; states 0 and 3 add nothing.
  const std::pair<int, const char*> cases[] = {{0, ""}, {1, "ModelViewState\n1\n"}, {2, "ModelViewState\n2\n"},
                                               {3, ""}};
  for (const auto& [state, tail] : cases) {
    WorkSheet1 ws;
    ws.SetModelViewState(static_cast<State>(state));
    // Without hasMW, the text holds only the default Symmetry, PhaseGratingSequence and
    // ExWorksheet blocks.
    EXPECT_EQ(BlockText(ws), "Symmetry\n0\n0\n\nEND\nPhaseGratingSequence\n\nEND\nExWorksheet\n1 0 0 0 0\nEND\n" +
                                 std::string(tail))
        << state;
  }
}

TEST_F(BlockFile, BlockWithIdentityRotationAndEitherTranslation) {
  WorkSheet1 ws;
  ws.hasMW = true;
  ws.useRotation = true;
  MatrixBlock identity;
  OpenGLModule::IdentityMatrix(identity);
  ws.SetMatrix(identity);
  ws.SetTranslation({1, 2, 3});
  ws.SetTranslation_model({4, 5, 6});
  ws.SetTranslation_modelview({7, 8, 9});
  ws.SetModelViewProjectionControl(0.25);
  ws.SetModelViewProjectionForLastView(-12);
  ws.SetModelViewViewAxisForLastView(1);
  // The box was never set, so it is written as zeros, and so are the last-view matrix and
  // translation.
  const std::string common1 = "ModelView\n   1\nBox\n0 0 0 0 0 0 \nMatrix\n1 0 0 0 \n0 1 0 0 \n0 0 1 0 \n0 0 0 1 \n";
  const std::string common2 =
      "Projection Control\n0.25\nLastView\nMatrix\n0 0 0 0 \n0 0 0 0 \n0 0 0 0 \n0 0 0 0 \nTranslation\n0 0 0 \n"
      "Projection Control\n-12\nViewAxis\n1\nEND\n";
  std::string text = BlockText(ws);
  // With the modelview translation off, "Translation" carries the translation and
  // translation_model, six values in all.
  EXPECT_EQ(text.substr(text.find("ModelView\n")), common1 + "Translation\n1 2 3 4 5 6 \n" + common2);
  ws.IsTranslate_modelview(true);
  ws.useRotation = false;
  text = BlockText(ws);
  EXPECT_EQ(text.substr(text.find("ModelView\n")),
            "ModelView\n   0" + common1.substr(14) + "Translation_modelview\n7 8 9 \n" + common2);
}

TEST_F(BlockFile, ReadingTakesTheValuesByPosition) {
  WorkSheet1 ws;
  LoadBlocks(ws, ModelViewBlock());
  EXPECT_TRUE(ws.hasMW);
  EXPECT_TRUE(ws.useRotation);
  EXPECT_EQ(Floats(ws.GetRotatedUnit().data(), 6), (std::vector<float>{1, 2, 3, 4, 5, 6}));
  // Line k of the matrix is column k.
  EXPECT_EQ(ws.GetMatrix()(0, 1), 5.0f);
  EXPECT_EQ(ws.GetMatrix()(3, 0), 4.0f);
  EXPECT_EQ(ws.GetMatrix()(2, 3), 15.0f);
  EXPECT_TRUE(ws.IsNonZeroMatrix3x3);
  EXPECT_FALSE(ws.IsTranslate_modelview());
  // The six translation values split into translation (1 2 3) and translation_model (4 5 6).
  EXPECT_EQ(Floats(ws.GetModelViewTranslation().data(), 3), (std::vector<float>{1, 2, 3}));
  EXPECT_EQ(Floats(ws.GetModelViewTranslation_model().data(), 3), (std::vector<float>{4, 5, 6}));
  EXPECT_EQ(ws.GetModelViewProjectionControl(), 45.0);
  // Row 1 of last-view column 2, taken from the line "-9 -10 -11 -12", is -10.
  EXPECT_EQ(ws.GetModelViewRotMatrixForLastView()(1, 2), -10.0f);
  EXPECT_EQ(Floats(ws.GetModelViewTranslationForLastView().data(), 3), (std::vector<float>{7, 8, 9}));
  EXPECT_EQ(ws.GetModelViewProjectionForLastView(), 30.0);
  EXPECT_EQ(ws.GetModelViewViewAxisForLastView(), 2);
  EXPECT_TRUE(messages.shown.empty());
}

// The flag follows the matrix as kept: a value that a float cannot hold is
// kept as 0 and does not set it, so the flag reads the same after the
// worksheet is written and read again.
TEST_F(BlockFile, NonZeroMatrixFlag) {
  const std::string zero = "0 0 0 0 ";
  const struct {
    std::string firstLine;  // line 6, the matrix column 0
    bool flag;
    float kept;  // the value kept at (row 1, column 0)
  } cases[] = {
      {zero, false, 0.0f},
      {"0 -0 0 0 ", false, 0.0f},
      {"0 1e-50 0 0 ", false, 0.0f},                      // too small for a float
      {"0 1e39 0 0 ", false, 0.0f},                       // too large for a float (with a message)
      {"0 -1e39 0 0 ", false, 0.0f},
      {"0 1e-45 0 0 ", true, 1e-45f},                     // the smallest float there is
      {"0 340282346638528859811704183484516925440 0 0 ", true, 3.4028235e38f},  // the largest
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.firstLine);
    WorkSheet1 ws;
    // The flag starts opposite to the expected value, so the load must set it either way.
    ws.IsNonZeroMatrix3x3 = !c.flag;
    LoadBlocks(ws, ModelViewBlock({{6, c.firstLine}, {7, zero}, {8, zero}, {9, zero}}));
    EXPECT_EQ(ws.IsNonZeroMatrix3x3, c.flag);
    EXPECT_EQ(ws.GetMatrix()(1, 0), c.kept);
    WorkSheet1 back;
    // Composing and reading again must give the same flag and value.
    LoadBlocks(back, BlockText(ws));
    EXPECT_EQ(back.IsNonZeroMatrix3x3, c.flag);
    EXPECT_EQ(back.GetMatrix()(1, 0), c.kept);
  }
  // A matrix whose only non-zero value is at (row 3, column 3).
  WorkSheet1 ws;
  // A value at (3, 3), outside the upper 3x3 part, also sets the flag.
  LoadBlocks(ws, ModelViewBlock({{6, zero}, {7, zero}, {8, zero}, {9, "0 0 0 1 "}}));
  EXPECT_TRUE(ws.IsNonZeroMatrix3x3);
}

TEST_F(BlockFile, DoubledBlanksShiftValuesAndTheMessageSaysSo) {
  WorkSheet1 ws;
  // The doubled blank gives an empty value read as 0 in second place, so the box becomes 1, 0, 2,
  // 3, 4, 5 and the 6 is dropped. The leading blank likewise puts 0 at (0, 0) and 1 at (1, 0).
  LoadBlocks(ws, ModelViewBlock({{4, "1  2 3 4 5 6 "}, {6, " 1 2 3 4 "}}));
  EXPECT_EQ(Floats(ws.GetRotatedUnit().data(), 6), (std::vector<float>{1, 0, 2, 3, 4, 5}));
  EXPECT_EQ(ws.GetMatrix()(0, 0), 0.0f);
  EXPECT_EQ(ws.GetMatrix()(1, 0), 1.0f);
  EXPECT_NE(Message().find("two blanks in a row"), std::string::npos);

  // The partial reader trims the ModelView Matrix lines first.
  messages.shown.clear();
  WorkSheet1 partial;
  // LoadModelView reads the same line as 1 2 3 4 and shows no message.
  partial.LoadModelView(Write(DefaultHeader() + ModelViewBlock({{6, " 1 2 3 4 "}})));
  EXPECT_EQ(partial.GetMatrix()(0, 0), 1.0f);
  EXPECT_EQ(partial.GetMatrix()(3, 0), 4.0f);
  EXPECT_TRUE(messages.shown.empty());
}

TEST_F(BlockFile, FewerValuesAreZeroAndMoreAreIgnored) {
  WorkSheet1 ws;
  // With only three box values, the last three are 0 and a message is shown. The extra fourth and
  // fifth translation values are dropped.
  LoadBlocks(ws, ModelViewBlock({{4, "1 2 3 "}, {21, "7 8 9 10 11 "}}));
  EXPECT_EQ(Floats(ws.GetRotatedUnit().data(), 6), (std::vector<float>{1, 2, 3, 0, 0, 0}));
  EXPECT_EQ(Floats(ws.GetModelViewTranslationForLastView().data(), 3), (std::vector<float>{7, 8, 9}));
  EXPECT_NE(Message().find("holds 3 values where 6 are expected"), std::string::npos);
}

TEST_F(BlockFile, UnknownTranslationKeywordTakesLaterValuesOneLineEarly) {
  WorkSheet1 ws;
  ws.SetTranslation_model({4, 4, 4});
  ws.SetTranslation_modelview({5, 5, 5});
  ws.IsTranslate_modelview(true);
  LoadBlocks(ws, ModelViewBlock({{10, "Shift"}}) + "DIF\n1  64  3210\nEND\n");
  EXPECT_TRUE(ws.IsTranslate_modelview());
  EXPECT_EQ(Floats(ws.GetModelViewTranslation().data(), 3), (std::vector<float>{0, 0, 0}));  // reset by the load
  EXPECT_EQ(Floats(ws.GetModelViewTranslation_model().data(), 3), (std::vector<float>{4, 4, 4}));
  EXPECT_EQ(Floats(ws.GetModelViewTranslation_modelview().data(), 3), (std::vector<float>{5, 5, 5}));
  EXPECT_EQ(ws.GetModelViewProjectionControl(), 0.0);  // from "Projection Control"
  // The first last-view column comes from the "Matrix" line, the next ones
  // from the lines before their own.
  EXPECT_EQ(ws.GetModelViewRotMatrixForLastView()(0, 0), 0.0f);
  EXPECT_EQ(ws.GetModelViewRotMatrixForLastView()(0, 1), -1.0f);
  EXPECT_EQ(ws.GetModelViewRotMatrixForLastView()(3, 3), -12.0f);
  EXPECT_EQ(Floats(ws.GetModelViewTranslationForLastView().data(), 3), (std::vector<float>{0, 0, 0}));
  EXPECT_EQ(ws.GetModelViewProjectionForLastView(), 0.0);
  EXPECT_EQ(ws.GetModelViewViewAxisForLastView(), 0);
  EXPECT_TRUE(ws.hasMW);
  // The block's "END" line is skipped by the loop, and the next block is read.
  EXPECT_TRUE(ws.hasDIF);
  EXPECT_EQ(ws.DifNDif, 64);
  EXPECT_NE(Message().find("holds \"Shift\" where \"Translation\" or \"Translation_modelview\" should be"),
            std::string::npos);
}

TEST_F(BlockFile, BlockCutShortGivesZerosAndHandsTheNextBlockOn) {
  // The file ends inside the block.
  {
    WorkSheet1 ws;
    // The file stops after the first matrix column, and every value after it is zero.
    LoadBlocks(ws, "ModelView\n   1\nBox\n1 2 3 4 5 6 \nMatrix\n1 2 3 4 \n");
    EXPECT_TRUE(ws.hasMW);
    EXPECT_EQ(Floats(ws.GetRotatedUnit().data(), 6), (std::vector<float>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(ws.GetMatrix()(3, 0), 4.0f);
    EXPECT_EQ(ws.GetMatrix()(0, 1), 0.0f);
    EXPECT_EQ(ws.GetModelViewViewAxisForLastView(), 0);
    EXPECT_NE(Message().find("the file ends inside the \"ModelView\" block"), std::string::npos);
  }
  // Another block's keyword line ends it; that block is still read.
  messages.shown.clear();
  {
    WorkSheet1 ws;
    // "Non-Crystal" stands where "Matrix" should be. The ModelView block ends there, and the
    // following lines are read as the Non-Crystal block; the third value of its second line, 9,
    // lands in m_dAtomParamLen[2].
    LoadBlocks(ws, "ModelView\n   1\nBox\n1 2 3 4 5 6 \nNon-Crystal\n1 2 3 4 5 6 \n7 8 9 \nEND\n");
    EXPECT_TRUE(ws.hasMW);
    EXPECT_FALSE(ws.m_isCrystal);
    EXPECT_EQ(ws.m_dAtomParamLen[2], 9.0);
    EXPECT_NE(Message().find("the \"ModelView\" block is cut short by the line \"Non-Crystal\""), std::string::npos);
  }
}

TEST_F(BlockFile, LoadLeavesTheStateAsItWas) {
  WorkSheet1 ws;
  ws.SetModelViewState(State::OPENED);
  // The ModelViewState line in the file does not change the worksheet's state.
  LoadBlocks(ws, ModelViewBlock() + "ModelViewState\n2\n");
  EXPECT_EQ(ws.GetModelViewState(), State::OPENED);
  EXPECT_TRUE(messages.shown.empty());
}

TEST_F(BlockFile, LoadReplacesFourBlocksAndFillsThreeInPlace) {
  WorkSheet1 ws;
  // Addresses are taken before the loads to check which arrays are filled in place.
  const auto* unit = &ws.GetRotatedUnit();
  const auto* model = &ws.GetModelViewTranslation_model();
  const auto* modelview = &ws.GetModelViewTranslation_modelview();
  ws.useRotation = true;
  ws.IsNonZeroMatrix3x3 = true;
  // An empty load leaves useRotation and IsNonZeroMatrix3x3 set.
  LoadBlocks(ws, "");
  // Not reset by the load: these keep their values.
  EXPECT_TRUE(ws.useRotation);
  EXPECT_TRUE(ws.IsNonZeroMatrix3x3);
  LoadBlocks(ws, ModelViewBlock({{10, "Translation_modelview"}, {11, "7 8 9 "}}));
  // The rotated unit and both model translations keep their addresses, so references held across a
  // load see the loaded values.
  EXPECT_EQ(&ws.GetRotatedUnit(), unit);
  EXPECT_EQ(&ws.GetModelViewTranslation_model(), model);
  EXPECT_EQ(&ws.GetModelViewTranslation_modelview(), modelview);
  EXPECT_EQ((*modelview)[2], 9.0f);
}

TEST_F(BlockFile, TheLastModelViewBlockDecides) {
  WorkSheet1 ws;
  // The second block, with flag "   0" and view axis 1, overrides the first.
  LoadBlocks(ws, ModelViewBlock() + ModelViewBlock({{2, "   0"}, {25, "1"}}));
  EXPECT_FALSE(ws.useRotation);
  EXPECT_EQ(ws.GetModelViewViewAxisForLastView(), 1);
}

TEST_F(BlockFile, CheckModelViewStateFindsTheLastOneOrTwo) {
  const std::pair<const char*, State> cases[] = {
      {"ModelViewState\n1\nModelViewState\n2\n", State::CHANGED},
      {"ModelViewState\n2\nModelViewState\n0\n", State::CHANGED},
      {"ModelViewState\n2\nmodelviewstate\n  1\n", State::OPENED},
      {"ModelViewState\n7\n", State::NOT_CHANGED},
      {"", State::NOT_CHANGED},
  };
  for (const auto& [tail, state] : cases) {
    WorkSheet1 ws;
    EXPECT_EQ(ws.CheckModelViewState(Write(DefaultHeader() + tail)), state) << tail;
    // The check only returns the state; the worksheet's own state stays NOT_CHANGED.
    EXPECT_EQ(ws.GetModelViewState(), State::NOT_CHANGED);
  }
  WorkSheet1 ws;
  // A missing file, an empty path and a directory all give NOT_CHANGED with no message.
  EXPECT_EQ(ws.CheckModelViewState(dir / "missing.WS1"), State::NOT_CHANGED);
  EXPECT_EQ(ws.CheckModelViewState(fs::path()), State::NOT_CHANGED);
  EXPECT_EQ(ws.CheckModelViewState(dir), State::NOT_CHANGED);
  EXPECT_TRUE(messages.shown.empty());
}

TEST_F(BlockFile, LoadModelViewReadsTheFirstBlockOnlyAndResetsNothing) {
  WorkSheet1 ws;
  ws.IsNonZeroMatrix3x3 = false;
  ws.hasCBED = true;
  auto* matrix = &ws.GetMatrix();
  // The DIF block before the ModelView block is not read. The second ModelView block (view axis 1)
  // is ignored, and so is the ModelViewState line.
  ws.LoadModelView(Write(DefaultHeader() + "DIF\n1  64  3210\nEND\n" + ModelViewBlock() +
                         ModelViewBlock({{25, "1"}}) + "ModelViewState\n2\n"));
  EXPECT_TRUE(ws.hasMW);
  EXPECT_EQ(ws.GetModelViewViewAxisForLastView(), 2);
  EXPECT_EQ(&ws.GetMatrix(), matrix);  // filled in place
  EXPECT_EQ(ws.GetMatrix()(3, 3), 16.0f);
  EXPECT_FALSE(ws.IsNonZeroMatrix3x3);  // not touched
  EXPECT_TRUE(ws.hasCBED);
  EXPECT_FALSE(ws.hasDIF);
  EXPECT_EQ(ws.GetModelViewState(), State::NOT_CHANGED);

  // No block: nothing changes; no file: nothing changes and no message.
  WorkSheet1 other;
  // A file with no ModelView block and a missing file both change nothing and show no message;
  // only the empty path below shows one.
  other.LoadModelView(Write(DefaultHeader()));
  other.LoadModelView(dir / "missing.WS1");
  EXPECT_FALSE(other.hasMW);
  EXPECT_TRUE(messages.shown.empty());
  other.LoadModelView(fs::path());
  EXPECT_EQ(Message(), "Selected file can't be accepted.");
}

TEST(WorkSheetModelView, InitModelViewSection) {
  WorkSheet1 ws;
  ws.IsTranslate_modelview(true);
  ws.SetTranslation_modelview({1, 2, 3});
  ws.SetModelViewState(State::CHANGED);
  // The six box values land in the rotated unit as 3, 4, 1, 2, 5, 6. The last argument, 2, sets
  // both the view axis and Opt8.
  ws.InitModelViewSection(1, 2, 3, 4, 5, 6, 2);
  EXPECT_EQ(Floats(ws.GetRotatedUnit().data(), 6), (std::vector<float>{3, 4, 1, 2, 5, 6}));
  EXPECT_EQ(ws.GetLengthX(), 1.0);
  EXPECT_EQ(Floats(ws.GetMatrix().data(), 16),
            (std::vector<float>{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}));
  // The last-view matrix gets column 0 = (0, -1, 0, 0) and column 1 = (1, 0, 0, 0), while the main
  // matrix is the identity.
  EXPECT_EQ(Floats(ws.GetModelViewRotMatrixForLastView().data(), 16),
            (std::vector<float>{0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}));
  EXPECT_EQ(Floats(ws.GetModelViewTranslation().data(), 3), (std::vector<float>{0, 0, 0}));
  EXPECT_EQ(ws.GetModelViewProjectionControl(), 0.0);
  EXPECT_EQ(ws.GetModelViewProjectionForLastView(), 0.0);
  EXPECT_EQ(ws.GetModelViewViewAxisForLastView(), 2);
  EXPECT_EQ(ws.Opt8, 2);
  EXPECT_TRUE(ws.hasMW);
  EXPECT_TRUE(ws.useRotation);
  // Left as they were.
  EXPECT_TRUE(ws.IsTranslate_modelview());
  EXPECT_EQ(Floats(ws.GetModelViewTranslation_modelview().data(), 3), (std::vector<float>{1, 2, 3}));
  EXPECT_EQ(ws.GetModelViewState(), State::CHANGED);
  // The box in file order.
  const std::string text = BlockText(ws);
  EXPECT_NE(text.find("\nBox\n3 4 1 2 5 6 \n"), std::string::npos) << text;
}

TEST(WorkSheetModelView, ValuesThatAreNotFiniteAreRefused) {
  WorkSheet1 ws;
  ws.hasMW = true;
  // A NaN in the matrix makes composing throw.
  ws.GetMatrix()(1, 1) = std::numeric_limits<float>::quiet_NaN();
  EXPECT_THROW((void)ws.ComposeFileText(), RuntimeException);
  // The matrix value is put back so that the second throw can only come from the infinite
  // last-view projection.
  ws.GetMatrix()(1, 1) = 0;
  ws.SetModelViewProjectionForLastView(std::numeric_limits<double>::infinity());
  EXPECT_THROW((void)ws.ComposeFileText(), RuntimeException);
}
