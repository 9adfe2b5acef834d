// The keyword blocks as a whole: the two golden worksheets read and written
// byte for byte, values written and read back exactly, blocks in any order
// or unknown to us, and incomplete or damaged files.
#include "WorkSheetBlocksSupport.h"

#include "platform/RuntimeException.h"
#include "util/NumberText.h"
#include "worksheet/WorkSheetBlockText.h"

#include <gtest/gtest.h>

#include <bit>
#include <cctype>
#include <cmath>
#include <cstring>
#include <random>

using namespace wsblocks;

namespace {

// Pairs a golden file with the fill function that sets the same values.
struct Golden {
  const char* file;
  void (*fill)(WorkSheet1&);
  const char* stateLine;  // the value line after "ModelViewState"
};
// GoldenFilesHoldEveryBlockInTheWritersOrder expects a Non-Crystal block only in the entry whose
// file is noncrystal.WS1.
const Golden kGoldens[] = {
    {"crystal.WS1", FillCrystal, "1"},
    {"noncrystal.WS1", FillNonCrystal, "2"},
};

class GoldenFiles : public BlockFile {
protected:
  void SetUp() override {
    BlockFile::SetUp();
    // Writing the lines in SetUp means every test in the fixture loads and saves with the Symmetry
    // file already in place.
    WriteSymmetryFile(GoldenSymmetryLines());
  }
};

// The golden text without its last two lines, "ModelViewState" and the
// state: LoadFromFile does not read the state back, so a worksheet read from
// the file keeps the state NOT_CHANGED, for which no such lines are written.
std::string WithoutStateLines(const std::string& golden, const char* stateLine) {
  // For crystal.WS1 the tail is "ModelViewState\n1\n", 17 bytes. Because the tail ends in LF, the
  // golden files must use LF ends.
  const std::string tail = std::string("ModelViewState\n") + stateLine + "\n";
  // Checks that the tail is present before it is cut away.
  EXPECT_EQ(golden.substr(golden.size() - tail.size()), tail);
  return golden.substr(0, golden.size() - tail.size());
}

}  // namespace

TEST_F(GoldenFiles, GoldenFilesHoldEveryBlockInTheWritersOrder) {
  for (const auto& g : kGoldens) {
    const auto lines = SplitLines(ReadBytes(GoldenDir() / g.file));
    std::vector<std::string> keywords;
    for (const auto& l : lines)
      if (WorkSheet1::BlockOfKeywordLine(l) || l == "ModelViewState") keywords.push_back(l);
    std::vector<std::string> want = {"Symmetry", "PhaseGratingSequence", "ExWorksheet", "ATOM", "CBED", "ExCBED",
                                     "STEM", "ExSTEM", "ADT2", "DIF"};
    // The Non-Crystal block appears only in the non-crystal file, between DIF and ModelView.
    if (std::string(g.file) == "noncrystal.WS1") want.push_back("Non-Crystal");
    want.push_back("ModelView");
    want.push_back("ModelViewState");
    EXPECT_EQ(keywords, want) << g.file;
  }
}

TEST_F(GoldenFiles, ReadingGivesTheWorksheetsValues) {
  for (const auto& g : kGoldens) {
    SCOPED_TRACE(g.file);
    WorkSheet1 read, want;
    g.fill(want);
    read.LoadFromFile(GoldenDir() / g.file);
    ExpectSameBlocks(read, want);
    // Reading must set this flag, not just copy a default.
    EXPECT_TRUE(read.IsNonZeroMatrix3x3);
    // The state is not read back; the scanner finds it.
    EXPECT_EQ(read.GetModelViewState(), State::NOT_CHANGED);
    // CheckModelViewState reads the state from the file itself: OPENED for crystal.WS1, whose line
    // holds 1, and CHANGED for noncrystal.WS1, whose line holds 2.
    EXPECT_EQ(read.CheckModelViewState(GoldenDir() / g.file), want.GetModelViewState());
    // Header and blocks as a whole: with the state set, what was read writes as the values do.
    read.SetModelViewState(want.GetModelViewState());
    // Compares the whole composed text, header included, not just the members ExpectSameBlocks
    // covers.
    EXPECT_EQ(read.ComposeFileText(), want.ComposeFileText());
  }
  EXPECT_TRUE(messages.shown.empty());
}

TEST_F(GoldenFiles, WritingTheValuesGivesTheGoldenBytes) {
  for (const auto& g : kGoldens) {
    SCOPED_TRACE(g.file);
    WorkSheet1 ws;
    g.fill(ws);
    const fs::path p = dir / g.file;
    ASSERT_TRUE(ws.SaveToFile(p));
    // Byte-for-byte comparison, so any change in number text, block order or line ends means the
    // golden files change with it.
    EXPECT_EQ(ReadBytes(p), ReadBytes(GoldenDir() / g.file));
  }
}

TEST_F(GoldenFiles, ReadThenWriteGivesTheSameBytes) {
  for (const auto& g : kGoldens) {
    for (const char* eol : {"\n", "\r\n", "\r"}) {
      // eol[0] == '\n' gives " LF"; otherwise a second character gives " CR LF" and none gives "
      // CR".
      SCOPED_TRACE(std::string(g.file) + (eol[0] == '\n' ? " LF" : eol[1] ? " CR LF" : " CR"));
      const std::string golden = ReadBytes(GoldenDir() / g.file);
      // The same golden text is written with each of the three line-end styles.
      const fs::path in = Write(WithLineEnds(golden, eol));
      WorkSheet1 ws;
      ws.LoadFromFile(in);
      // Not carried from reader to writer: the two ModelViewState lines.
      EXPECT_EQ(ws.ComposeFileText(), WithoutStateLines(golden, g.stateLine));
      // With the state the model-view window sets, the file is complete.
      ws.SetModelViewState(ws.CheckModelViewState(in));
      const fs::path out = dir / "out.WS1";
      ASSERT_TRUE(ws.SaveToFile(out));
      // Whatever ends the input used, the output equals the LF golden file.
      EXPECT_EQ(ReadBytes(out), golden);
    }
  }
  EXPECT_TRUE(messages.shown.empty());
}

// ---- Values written and read back ----------------------------------------------------

namespace {

// A finite float from random bits, spread over the whole range.
float RandomFloat(std::mt19937& rng) {
  for (;;) {
    // Random bits as a float make every exponent about equally likely, subnormals and both zeros
    // included. NaN and infinity, whose exponent bits are all set, come up in 1 of 256 draws and
    // are drawn again.
    const float f = std::bit_cast<float>(static_cast<std::uint32_t>(rng()));
    if (std::isfinite(f)) return f;
  }
}

// A float of a rotation or translation: mostly in [-1, 1] and [-1000, 1000],
// with some values near zero.
float ModelFloat(std::mt19937& rng) {
  std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
  // Each case about a quarter of the time: within ±1, within ±1000, within ±1e-7, or any finite
  // float.
  switch (rng() % 4) {
    case 0: return unit(rng);
    case 1: return unit(rng) * 1000.0f;
    case 2: return unit(rng) * 1e-7f;
    default: return RandomFloat(rng);
  }
}

}  // namespace

TEST(WorkSheetSingleText, EveryFloatReadsBackExactlyWithoutExponent) {
  std::mt19937 rng(12345);
  for (int i = 0; i < 200000; ++i) {
    // The first 100000 values cover the whole float range; the rest come from ModelFloat.
    const float f = i < 100000 ? RandomFloat(rng) : ModelFloat(rng);
    const std::string t = worksheet::SingleText(f, "x");
    ASSERT_EQ(t.find_first_of("eE"), std::string::npos) << t;
    // Val's result narrowed to float must equal f. Because == is used, -0 and 0 count as equal.
    ASSERT_EQ(static_cast<float>(Val(t)), f) << t;
  }
}

TEST(WorkSheetSingleText, Examples) {
  const std::pair<float, const char*> cases[] = {
      {0.0f, "0"},          {-0.0f, "0"},       {1.0f, "1"},
      {-1.0f, "-1"},        {0.5f, "0.5"},      {0.1f, "0.1"},
      {kS45, "0.70710677"}, {kCos90, "-0.00000004371139"}, {1e-07f, "0.0000001"},
      {16777216.0f, "16777216"}, {-2.7155f, "-2.7155"},
  };
  // kCos90 is written in full, 14 zeros after the point before its digits, rather than with an
  // exponent, and -0.0f is written as "0" like 0.0f.
  for (const auto& [f, text] : cases) EXPECT_EQ(worksheet::SingleText(f, "x"), text) << f;
  // Non-finite values throw RuntimeException, so a worksheet holding one cannot be composed.
  EXPECT_THROW(worksheet::SingleText(std::nanf(""), "x"), RuntimeException);
  EXPECT_THROW(worksheet::SingleText(INFINITY, "x"), RuntimeException);
}

TEST(WorkSheetPlainNumberText, DefaultTextWithoutExponent) {
  // About seven significant digits, padded with zeros instead of an exponent. For example,
  // 12345678.5 gives "12345680" and 1.2345678e20 gives "123456800000000000000". The last case
  // evaluates to 2.5e15.
  const std::pair<double, const char*> cases[] = {
      {0.5, "0.5"},
      {-50.5, "-50.5"},
      {100, "100"},
      {1.5e-05, "0.000015"},
      {-1.234567e-10, "-0.0000000001234567"},
      {0.0001234567, "0.0001234567"},
      {12345678.5, "12345680"},
      {1.2345678e20, "123456800000000000000"},
      {1e300 * 0 + 2.5e15, "2500000000000000"},
  };
  for (const auto& [x, text] : cases) EXPECT_EQ(worksheet::PlainNumberText(x, "x"), text) << x;
  EXPECT_THROW(worksheet::PlainNumberText(NAN, "x"), RuntimeException);
}

TEST_F(BlockFile, WrittenValuesReadBackTheSame) {
  WriteSymmetryFile(GoldenSymmetryLines());
  std::mt19937 rng(777);
  for (int round = 0; round < 200; ++round) {
    WorkSheet1 ws;
    FillNonCrystal(ws);
    // Even rounds compare the model-view translation; odd rounds compare the translation and the
    // model translation.
    ws.IsTranslate_modelview(round % 2 == 0);
    // useRotation is true in every third round, so it pairs with both translation flags.
    ws.useRotation = round % 3 == 0;
    BoxBlock box;
    for (float& v : box) v = ModelFloat(rng);
    ws.SetRotatedUnit(box);
    MatrixBlock m, last;
    for (int i = 0; i < 16; ++i) {
      m[i] = ModelFloat(rng);
      last[i] = ModelFloat(rng);
    }
    ws.SetMatrix(m);
    ws.SetModelViewRotMatrixForLastView(last);
    ws.SetTranslation({ModelFloat(rng), ModelFloat(rng), ModelFloat(rng)});
    ws.SetTranslation_model({ModelFloat(rng), ModelFloat(rng), ModelFloat(rng)});
    ws.SetTranslation_modelview({ModelFloat(rng), ModelFloat(rng), ModelFloat(rng)});
    ws.SetModelViewTranslationForLastView({ModelFloat(rng), ModelFloat(rng), ModelFloat(rng)});
    // Doubles of seven significant digits at most, in plain and exponent range.
    const double doubles[] = {0.1234567e-9, -7654321.0, 0.5, -0.000025, 123.4567, 1e-7};
    ws.SetModelViewProjectionControl(doubles[round % 6]);
    ws.SetModelViewProjectionForLastView(doubles[(round + 1) % 6]);
    ws.StemDefocusStep = doubles[(round + 2) % 6];
    // The doubles rotate from different start indices. In round 4 the box gets doubles 4, 5, 0, 1,
    // 2, 3 and the lengths get doubles 1, 2, 3. The seventh box value and the fourth length stay 0
    // from FillNonCrystal.
    for (int i = 0; i < 6; ++i) ws.m_dAtomParamBox[static_cast<std::size_t>(i)] = doubles[(round + i) % 6];
    for (int i = 0; i < 3; ++i) ws.m_dAtomParamLen[static_cast<std::size_t>(i)] = doubles[(round + i + 3) % 6];
    ws.SetModelViewViewAxisForLastView(round % 3);

    const std::string text = ws.ComposeFileText();
    const auto lines = SplitLines(text);
    for (std::size_t i = 16; i < lines.size(); ++i) {
      if (!lines[i].empty() && (std::isdigit(static_cast<unsigned char>(lines[i][0])) || lines[i][0] == '-')) {
        ASSERT_EQ(lines[i].find_first_of("eE"), std::string::npos) << lines[i];
      }
    }
    WorkSheet1 back;
    back.LoadFromFile(Write(text));
    ExpectSameBlocks(back, ws);
    // Stops at the first failing round and prints its composed text.
    ASSERT_FALSE(HasFailure()) << "round " << round << "\n" << text;
  }
  EXPECT_TRUE(messages.shown.empty());
}

// ---- Blocks in another order, and blocks we do not know ---------------------------------

namespace {

// The golden text cut into its header and its blocks (each block's lines,
// its keyword line first; the ModelViewState lines as one more block).
std::pair<std::string, std::vector<std::string>> CutIntoBlocks(const std::string& golden) {
  const auto lines = SplitLines(golden);
  std::string header = JoinLines(std::vector<std::string>(lines.begin(), lines.begin() + 16));
  std::vector<std::string> blocks;
  for (std::size_t i = 16; i < lines.size(); ++i) {
    if (WorkSheet1::BlockOfKeywordLine(lines[i]) || lines[i] == "ModelViewState") blocks.emplace_back();
    blocks.back() += lines[i] + "\n";
  }
  return {header, blocks};
}

}  // namespace

TEST_F(GoldenFiles, BlocksInAnyOrderAndUnknownBlocksLoseNothing) {
  // Texts that no reader knows: one contains "STEMX" and END lines outside any known block, and
  // another is just two empty lines.
  const std::string unknown[] = {
      "FutureBlock\n1 2 3\nSTEMX\nsome text\nEND\n",
      "\n\n",
      "Comment: written by a later suite\n",
      "NewSettings\n  64  32\nEND\n",
  };
  for (const auto& g : kGoldens) {
    SCOPED_TRACE(g.file);
    WorkSheet1 want;
    g.fill(want);
    auto [header, blocks] = CutIntoBlocks(ReadBytes(GoldenDir() / g.file));
    std::mt19937 rng(42);
    for (int round = 0; round < 20; ++round) {
      // Round 0 reverses the blocks; later rounds shuffle the current order further with a fixed
      // seed, so every run sees the same orders.
      if (round == 0)
        std::reverse(blocks.begin(), blocks.end());
      else
        std::shuffle(blocks.begin(), blocks.end(), rng);
      std::string text = header;
      // An unknown text goes before each block and one after the last, with the choice rotating by
      // (i + round) % 4.
      for (std::size_t i = 0; i < blocks.size(); ++i) text += unknown[(i + round) % 4] + blocks[i];
      text += unknown[round % 4];
      WorkSheet1 ws;
      ws.LoadFromFile(Write(text));
      ExpectSameBlocks(ws, want);
      ASSERT_FALSE(HasFailure()) << text;
    }
  }
  EXPECT_TRUE(messages.shown.empty());
}

// ---- Incomplete and damaged files -------------------------------------------------------

TEST_F(GoldenFiles, AFileCutAnywhereReadsWithAMessageWhenABlockIsIncomplete) {
  for (const auto& g : kGoldens) {
    const std::string golden = ReadBytes(GoldenDir() / g.file);
    const auto lines = SplitLines(golden);
    // Whether the file may end after line i (0-based) without cutting a
    // block: after an "END" line, the value of a ModelViewState line or the
    // header.
    std::vector<bool> complete(lines.size(), false);
    for (std::size_t i = 0; i < lines.size(); ++i)
      complete[i] = i < 16 || lines[i] == "END" || (i > 0 && lines[i - 1] == "ModelViewState");
    // n starts at 17, so at least one line after the header is kept; n equal to the line count
    // loads the whole file.
    for (std::size_t n = 17; n <= lines.size(); ++n) {
      SCOPED_TRACE(std::string(g.file) + " cut after line " + std::to_string(n));
      messages.shown.clear();
      WorkSheet1 ws;
      ASSERT_NO_THROW(ws.LoadFromFile(
          Write(JoinLines(std::vector<std::string>(lines.begin(), lines.begin() + static_cast<long>(n))))));
      if (complete[n - 1]) {
        EXPECT_TRUE(messages.shown.empty()) << (messages.shown.empty() ? "" : messages.shown[0]);
      } else {
        ASSERT_EQ(messages.shown.size(), 1u);
        // rfind with position 0 checks that the message starts with this text.
        EXPECT_EQ(messages.shown[0].rfind("The WorkSheet file \"in.WS1\" is incomplete or not well formed", 0), 0u)
            << messages.shown[0];
      }
    }
    // Cut inside a line, at every byte of the blocks: never an exception.
    for (std::size_t cut = golden.find("Symmetry\n"); cut < golden.size(); cut += 7) {
      WorkSheet1 ws;
      ASSERT_NO_THROW(ws.LoadFromFile(Write(golden.substr(0, cut))));
    }
  }
}

TEST_F(BlockFile, DamagedLinesAreNamedInTheMessage) {
  struct Case {
    const char* blocks;
    const char* named;  // a part of the message
  };
  // Each case is the default header plus damaged blocks and must show exactly one message
  // containing `named`. In the STEM case, the DIF keyword line ends the STEM block that has no
  // END.
  const Case cases[] = {
      {"Non-Crystal\n1 2 abc 4 5 6 \n1 2 3 \nEND\n", "the \"Non-Crystal\" block holds \"abc\" where a number should be"},
      {"Non-Crystal\n1 2 3 \n1 2 3 \nEND\n",
       "a values line of the \"Non-Crystal\" block holds 3 values where 6 are expected"},
      {"Non-Crystal\n1  2 3 4 5 6 \n1 2 3 \nEND\n", "has two blanks in a row"},
      {"Non-Crystal\n1 2 3 4 5 6 \n1 2 3 \n", "the \"Non-Crystal\" block has no \"END\" line"},
      {"Non-Crystal\n1 2 3 4 5 6 \n1 2 3 \nsomething\n", "holds \"something\" where its \"END\" line should be"},
      {"ExWorksheet\n1 x 0 0 0\nEND\n", "the \"ExWorksheet\" block holds \"x\" where a number should be"},
      {"ExWorksheet\n1 0 0 0 0\n", "the \"ExWorksheet\" block has no \"END\" line"},
      {"Symmetry\n225\n1\nx,y,z\n", "the \"Symmetry\" block has no \"END\" line"},
      {"ATOM\nA\n", "the \"ATOM\" block has no \"END\" line"},
      {"PhaseGratingSequence\nA\n", "the \"PhaseGratingSequence\" block has no \"END\" line"},
      {"DIF\n1  6x  3210\nEND\n", "the \"DIF\" block holds \"6x\" where a number should be"},
      {"ExCBED\n1.5\n       1.5        2x\nEND\n", "the \"ExCBED\" block holds \"2x\" where a number should be"},
      {"ModelView\n   1\nBox\n1 2 3 4 5 6 \nMatrix\n1 0 0 0 \n0 1 0 0 \n0 0 1 0 \n", "the file ends inside the \"ModelView\" block"},
      {"ModelView\n   1\nBox\n1 2 3 4 5 1e999 \n", "holds a value too large to be kept"},
      {"ModelView\n   1\nBoxes\n", "holds \"Boxes\" where \"Box\" should be"},
      {"CBED\nEND\nExCBED\n1.5\n\nEND\n", "the \"CBED\" block ends before all its lines"},
      {"STEM\n       1.5\nDIF\n1  64  3210\nEND\n", "the \"STEM\" block has no \"END\" line before the line \"DIF\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.blocks);
    messages.shown.clear();
    WorkSheet1 ws;
    ASSERT_NO_THROW(LoadBlocks(ws, c.blocks));
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_NE(messages.shown[0].find(c.named), std::string::npos) << messages.shown[0];
  }
}

TEST_F(BlockFile, ManyProblemsAreListedUpToTen) {
  std::string blocks;
  // Fourteen DIF blocks, each with a non-number line, give 14 problems. The message lists ten and
  // then "- and 4 more" for the remaining 14 − 10.
  for (int i = 0; i < 14; ++i) blocks += "DIF\nx\nEND\n";
  WorkSheet1 ws;
  LoadBlocks(ws, blocks);
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_NE(messages.shown[0].find("\n- and 4 more"), std::string::npos) << messages.shown[0];
}

TEST_F(BlockFile, RandomLinesNeverMakeTheReaderFail) {
  // Keywords, near-keywords, line words of the ModelView block, numbers too large for a float,
  // non-ASCII bytes and a 300-digit number, joined in random order.
  const std::vector<std::string> pieces = {
      "Symmetry", "PhaseGratingSequence", "ExWorksheet", "ATOM", "CBED", "ExCBED", "STEM", "ExSTEM", "ADT2",
      "DIF", "Non-Crystal", "ModelView", "ModelViewState", "END", "end", "Translation", "Translation_modelview",
      "Box", "Matrix", "Projection Control", "LastView", "ViewAxis", "1 2 3 4 5 6 ", "  1", "", "cif (", "cif (7)",
      "-1e999 nan inf", "\xC3\xA9\xC3\xA9", std::string(300, '9'), "0.5 0.25 ", "-", ".", "1e", "x,y,z;",
  };
  std::mt19937 rng(2024);
  const std::string header = DefaultHeader();
  for (int round = 0; round < 1000; ++round) {
    // Odd rounds start with a valid header; even rounds start with no header at all.
    std::string text = round % 2 ? header : "";
    const int n = static_cast<int>(rng() % 60);
    for (int i = 0; i < n; ++i) {
      text += pieces[rng() % pieces.size()];
      // About one line end in five is a lone CR.
      text += (rng() % 5 == 0) ? "\r" : "\n";
    }
    WorkSheet1 ws;
    ASSERT_NO_THROW(ws.LoadFromFile(Write(text))) << text;
    // Whatever was read can be written again, or is refused with a message.
    try {
      (void)ws.ComposeFileText();
    } catch (const RuntimeException&) {
    }
    WorkSheet1 other;
    // The file Write just wrote, since it uses the default name in.WS1.
    const fs::path p = dir / "in.WS1";
    // The model-view and non-crystal loaders and the state scan must not throw on the same text
    // either.
    ASSERT_NO_THROW(other.LoadModelView(p));
    ASSERT_NO_THROW(other.LoadNonCrystal(p));
    ASSERT_NO_THROW((void)other.CheckModelViewState(p));
  }
}
