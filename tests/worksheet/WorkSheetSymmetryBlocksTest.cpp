// The Symmetry, PhaseGratingSequence, ExWorksheet, ATOM and Non-Crystal
// blocks: what is written and how each line is read back.
#include "WorkSheetBlocksSupport.h"

#include "CountingNew.h"

#include "platform/RuntimeException.h"
#include "worksheet/WorkSheetLines.h"

#include <gtest/gtest.h>

using namespace wsblocks;

namespace {
std::string Sym(const std::string& number, const std::string& centre, const std::string& ops = "x,y,z") {
  return "Symmetry\n" + number + "\n" + centre + "\n" + ops + "\nEND\n";
}
}  // namespace

TEST_F(BlockFile, SpaceGroupNumberLine) {
  struct Case {
    std::string line;
    std::string number;
    bool cif;
  };
  const Case cases[] = {
      {"225", "225", false},        {"cif (14)", "14", true},     {"cif (2)", "2", true},
      {"CIF (14)", "CIF (14)", false}, {"  cif (14)  ", "14", true}, {"", "1", false},
      {"cif ()", "0", true},        {"cif (12", "12", true},      {"cif (1)(2)", "1", true},
      {"cif x)", "0", true},
  };
  for (const auto& c : cases) {
    WorkSheet1 ws;
    LoadBlocks(ws, Sym(c.line, "0"));
    EXPECT_EQ(ws.m_sSymNo, c.number) << c.line;
    EXPECT_EQ(ws.isSymNoCIFSpecial, c.cif) << c.line;
  }
  EXPECT_TRUE(messages.shown.empty());
}

TEST_F(BlockFile, CentreOfSymmetryLine) {
  const std::pair<const char*, bool> cases[] = {{"1", true}, {"0", false}, {"", false}, {"7", true}, {" 1", false}};
  for (const auto& [line, centre] : cases) {
    WorkSheet1 ws;
    ws.IsCenterOfSymmetry = !centre;
    LoadBlocks(ws, Sym("1", line));
    EXPECT_EQ(ws.IsCenterOfSymmetry, centre) << line;
  }
}

TEST_F(BlockFile, SymmetryNumberAndTextAreWrittenAndReadBack) {
  const std::pair<const char*, bool> numbers[] = {{"225", false}, {"14", true}};
  for (const auto& [number, cif] : numbers) {
    WorkSheet1 ws;
    ws.m_sSymNo = number;
    ws.isSymNoCIFSpecial = cif;
    ws.IsCenterOfSymmetry = true;
    ws.Symmetry = "x,y,z;\n-x,-y,z";
    WriteSymmetryFile(GoldenSymmetryLines());
    const std::string text = BlockText(ws);
    EXPECT_EQ(text.substr(0, text.find("PhaseGratingSequence")),
              "Symmetry\n" + std::string(cif ? "cif (14)" : "225") + "\n1\nx,y,z;\n-x,-y,z\nEND\n");
    WorkSheet1 back;
    back.LoadFromFile(Write(ws.ComposeFileText()));
    EXPECT_EQ(back.m_sSymNo, number);
    EXPECT_EQ(back.isSymNoCIFSpecial, cif);
    EXPECT_EQ(back.Symmetry, ws.Symmetry);
  }
  // An empty text is an empty line and reads back empty.
  WorkSheet1 ws;
  EXPECT_EQ(BlockText(ws).substr(0, 18), "Symmetry\n0\n0\n\nEND\n");
  WorkSheet1 back;
  back.Symmetry = "kept?";
  back.LoadFromFile(Write(ws.ComposeFileText()));
  EXPECT_EQ(back.Symmetry, "");
}

// Inputs that once lost the operations, the centre of symmetry, the group
// number and the crystal flag on saving: the number line, trimmed, read like
// a keyword and ended the block when the saved file was read.  The number is
// now written with a blank in front, which the reader trims off.
TEST_F(BlockFile, SpaceGroupNumbersThatReadLikeKeywordsSurviveASave) {
  const struct {
    std::string line;     // as found in the file
    std::string written;  // as written back
  } cases[] = {
      {"  end", " end"},
      {" Non-Crystal", " Non-Crystal"},
      {"END ", " END"},
      {"\tsymmetry", " symmetry"},
      {" ::Resources:Symmetry ", " ::Resources:Symmetry"},
      {" ModelView", " ModelView"},
      {" exstem", " exstem"},
      {" ModelViewState", "ModelViewState"},  // read as no keyword: written as it is
      {"Symmetry_Operation", "Symmetry_Operation"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    WorkSheet1 ws;
    LoadBlocks(ws, Sym(c.line, "1", "x,y,z;\n-x,-y,-z") + "ATOM\nSi 0 0 0\nEND\n");
    const std::string number = worksheet::Trim(c.line);
    EXPECT_EQ(ws.m_sSymNo, number);
    const std::string text = BlockText(ws);
    EXPECT_EQ(text.substr(0, text.find("PhaseGratingSequence")),
              "Symmetry\n" + c.written + "\n1\nx,y,z;\n-x,-y,-z\nEND\n");
    WorkSheet1 back;
    LoadBlocks(back, text);
    EXPECT_EQ(back.m_sSymNo, number);
    EXPECT_FALSE(back.isSymNoCIFSpecial);
    EXPECT_TRUE(back.IsCenterOfSymmetry);
    EXPECT_EQ(back.Symmetry, "x,y,z;\n-x,-y,-z");
    EXPECT_TRUE(back.m_isCrystal);
    EXPECT_EQ(back.ModelView, "Si 0 0 0");
  }
  EXPECT_TRUE(messages.shown.empty());
}

// The cif (n) forms that do not read back as cif (n): an empty number, and a
// number holding ")" that a line "cif ()" kept from an earlier block.
TEST_F(BlockFile, EveryCifNumberTheReaderGivesIsWrittenSoItReadsBack) {
  const struct {
    std::string blocks;
    std::string number;
    std::string written;  // the Symmetry blocks as written back
  } cases[] = {
      {Sym("cif (", "1"), "", "Symmetry\ncif (\n1\nx,y,z\nEND\n"},
      {Sym("cif (", "0") + Sym("cif ()", "1"), "", "Symmetry\ncif (\n1\nx,y,z\nx,y,z\nEND\n"},
      {Sym("a)b", "0") + Sym("cif ()", "1"), "a)b",
       "Symmetry\na)b\n0\n\nEND\nSymmetry\ncif ()\n1\nx,y,z\nx,y,z\nEND\n"},
      {Sym(" end)", "0") + Sym("cif x)", "1"), "end)",
       "Symmetry\nend)\n0\n\nEND\nSymmetry\ncif ()\n1\nx,y,z\nx,y,z\nEND\n"},
      {Sym("cif ( 7 )", "1"), " 7 ", "Symmetry\ncif ( 7 )\n1\nx,y,z\nEND\n"},
  };
  WriteSymmetryFile(GoldenSymmetryLines());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.blocks);
    WorkSheet1 ws;
    LoadBlocks(ws, c.blocks);
    EXPECT_EQ(ws.m_sSymNo, c.number);
    EXPECT_TRUE(ws.isSymNoCIFSpecial);
    const std::string text = BlockText(ws);
    EXPECT_EQ(text.substr(0, text.find("PhaseGratingSequence")), c.written);
    WorkSheet1 back;
    LoadBlocks(back, text);
    EXPECT_EQ(back.m_sSymNo, c.number);
    EXPECT_TRUE(back.isSymNoCIFSpecial);
    EXPECT_TRUE(back.IsCenterOfSymmetry);
    EXPECT_EQ(back.Symmetry, ws.Symmetry);
  }
  EXPECT_TRUE(messages.shown.empty());
}

// Numbers that no number line reads back as, which only a program (not a
// file) can give, are refused and the old file is kept.
TEST_F(BlockFile, SpaceGroupNumbersWithoutAFaithfulLineAreRefused) {
  const struct {
    std::string number;
    bool cif;
    std::string message;
  } cases[] = {
      {"", false, "The space-group number \"\""},
      {" 12", false, "The space-group number \" 12\""},
      {"cif (3)", false, "The space-group number \"cif (3)\""},
      {"cif 3)", true, "The space-group number \"cif 3)\""},
      {"1\n2", false, "The text of the space-group number holds a line break"},
  };
  WriteSymmetryFile(GoldenSymmetryLines());
  const fs::path p = Write("old contents\n", "kept.WS1");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.number);
    WorkSheet1 ws;
    ws.m_sSymNo = c.number;
    ws.isSymNoCIFSpecial = c.cif;
    try {
      ws.SaveToFile(p);
      ADD_FAILURE() << "not refused";
    } catch (const RuntimeException& e) {
      EXPECT_EQ(e.Message.rfind(c.message, 0), 0u) << e.Message;
      EXPECT_NE(e.Message.find("the file was not saved."), std::string::npos) << e.Message;
    }
    EXPECT_EQ(ReadBytes(p), "old contents\n");
  }
}

// Each block adds its operations to the text gathered so far, without
// copying what was gathered before: the bytes allocated while the file is
// read stay a small multiple of the file's size (copying the gathered text
// for every block would allocate some 50000 times the file).
TEST_F(BlockFile, ManySymmetryBlocksLoadInLinearTime) {
  constexpr int kBlocks = 100000;
  const std::string ops =
      "x,y,z;-x,-y,z;-y,x-y,z+1/3;-x+y,-x,z+2/3;y,x,-z;x-y,-y,-z+2/3;-x,-y,-z;x,y,-z;y,-x+y,-z+1/3;x-y,x,-z+2/3";
  std::string blocks;
  blocks.reserve(static_cast<std::size_t>(kBlocks) * (ops.size() + 20));
  for (int i = 0; i < kBlocks; ++i) blocks += Sym(std::to_string(i % 230 + 1), "1", ops);
  const fs::path file = Write(DefaultHeader() + blocks);
  const std::size_t fileSize = static_cast<std::size_t>(fs::file_size(file));
  WorkSheet1 ws;
  const std::size_t allocated = countingnew::Count([&] { ws.LoadFromFile(file); }).bytes;
  EXPECT_EQ(ws.Symmetry.size(), static_cast<std::size_t>(kBlocks) * (ops.size() + 1) - 1);
  EXPECT_EQ(ws.Symmetry.substr(0, ops.size() + 1), ops + "\n");
  EXPECT_EQ(ws.m_sSymNo, std::to_string((kBlocks - 1) % 230 + 1));
  EXPECT_LT(allocated, 40 * fileSize) << allocated << " bytes allocated for a file of " << fileSize;
}

TEST_F(BlockFile, TwoSymmetryBlocksJoinTheirOperations) {
  WorkSheet1 ws;
  LoadBlocks(ws, Sym("225", "1", "x,y,z;") + Sym("::ignored", "0", "-x,-y,-z") + "");
  EXPECT_EQ(ws.Symmetry, "x,y,z;\n-x,-y,-z");
  EXPECT_EQ(ws.m_sSymNo, "::ignored");
  EXPECT_FALSE(ws.IsCenterOfSymmetry);
  // "::Resources:Symmetry" opens the block too.
  WorkSheet1 other;
  LoadBlocks(other, "::Resources:Symmetry\n12\n1\nx,y,z\nEND\n");
  EXPECT_EQ(other.m_sSymNo, "12");
  EXPECT_EQ(other.Symmetry, "x,y,z");
}

TEST_F(BlockFile, SymmetryBlockWithoutLinesKeepsTheNextBlock) {
  WorkSheet1 ws;
  LoadBlocks(ws, "Symmetry\nEND\nDIF\n1  64  3210\nEND\n");
  EXPECT_EQ(ws.m_sSymNo, "1");
  EXPECT_TRUE(ws.hasDIF);
  EXPECT_NE(Message().find("the \"Symmetry\" block ends before all its lines"), std::string::npos);
}

TEST_F(BlockFile, PhaseGratingSequence) {
  const std::pair<std::string, std::string> cases[] = {
      {"", "PhaseGratingSequence\n\nEND\n"},
      {"1 2\n3\n4 5 6", "PhaseGratingSequence\n1 2\n3\n4 5 6\nEND\n"},
  };
  for (const auto& [text, block] : cases) {
    WorkSheet1 ws;
    ws.PhaseGratingSequence = text;
    const std::string written = BlockText(ws);
    EXPECT_NE(written.find("END\n" + block + "ExWorksheet\n"), std::string::npos) << written;
    WorkSheet1 back;
    back.PhaseGratingSequence = "old";
    back.LoadFromFile(Write(ws.ComposeFileText()));
    EXPECT_EQ(back.PhaseGratingSequence, text);
  }
  // Cut off by the end of the file: the last line read is not part of the
  // text, the line end in front of it is; a message tells of the cut.
  const std::pair<const char*, const char*> cut[] = {
      {"PhaseGratingSequence\nA\nB\n", "A\n"},
      {"PhaseGratingSequence\nA\nB", "A\n"},
      {"PhaseGratingSequence\nA\n", ""},
      {"PhaseGratingSequence\n", ""},
      {"PhaseGratingSequence\nA\nB\nC\n", "A\nB\n"},
  };
  for (const auto& [blocks, text] : cut) {
    SCOPED_TRACE(blocks);
    messages.shown.clear();
    WorkSheet1 ws;
    ws.PhaseGratingSequence = "old";
    LoadBlocks(ws, blocks);
    EXPECT_EQ(ws.PhaseGratingSequence, text);
    EXPECT_NE(Message().find("the \"PhaseGratingSequence\" block has no \"END\" line"), std::string::npos);
  }
  // An "END" line that is the file's last line (without a line end) ends the block.
  messages.shown.clear();
  WorkSheet1 ws;
  LoadBlocks(ws, "PhaseGratingSequence\nA\nB\nEND");
  EXPECT_EQ(ws.PhaseGratingSequence, "A\nB");
  EXPECT_TRUE(messages.shown.empty());
}

TEST_F(BlockFile, ExWorksheetLine) {
  {
    WorkSheet1 ws;
    LoadBlocks(ws, "ExWorksheet\n1 3 2 5 0.25\nEND\n");
    EXPECT_TRUE(ws.IsOutputHalftone);
    EXPECT_EQ(ws.ListMode, 3);
    EXPECT_EQ(ws.GetImportConvToFracUnit(), Unit::Nanometer);
    EXPECT_TRUE(ws.IsPhysicalScale);
    EXPECT_EQ(ws.StemNumFocuses, 5);
    EXPECT_EQ(ws.StemDefocusStep, 0.25);
  }
  {
    // An older, shorter line: the missing fields are 0.
    WorkSheet1 ws;
    ws.StemNumFocuses = 9;
    ws.StemDefocusStep = 9;
    LoadBlocks(ws, "ExWorksheet\n0 0 1\nEND\n");
    EXPECT_FALSE(ws.IsOutputHalftone);
    EXPECT_EQ(ws.GetImportConvToFracUnit(), Unit::Angstrom);
    EXPECT_EQ(ws.StemNumFocuses, 0);
    EXPECT_EQ(ws.StemDefocusStep, 0.0);
  }
  {
    // Extra lines before "END" are skipped.
    WorkSheet1 ws;
    LoadBlocks(ws, "ExWorksheet\n0 0 1 0 0\nmore\n1 2 3\nEND\nDIF\n1  64  3210\nEND\n");
    EXPECT_EQ(ws.GetImportConvToFracUnit(), Unit::Angstrom);
    EXPECT_TRUE(ws.hasDIF);
  }
  EXPECT_TRUE(messages.shown.empty());
  {
    // A block whose second line is "END" takes nothing.
    WorkSheet1 ws;
    ws.ListMode = 4;
    LoadBlocks(ws, "ExWorksheet\nEND\nDIF\n1  64  3210\nEND\n");
    EXPECT_EQ(ws.ListMode, 4);
    EXPECT_TRUE(ws.IsOutputHalftone);
    EXPECT_TRUE(ws.hasDIF);
    EXPECT_NE(Message().find("the \"ExWorksheet\" block has no values line"), std::string::npos);
  }
  {
    // Written as five fields, the last one without an exponent.
    WorkSheet1 ws;
    ws.IsOutputHalftone = false;
    ws.ListMode = 12;
    ws.SetImportConvToFracUnit(Unit::Angstrom);
    ws.StemNumFocuses = -3;
    ws.StemDefocusStep = 2.5e-5;
    EXPECT_NE(BlockText(ws).find("\nExWorksheet\n0 12 1 -3 0.000025\nEND\n"), std::string::npos);
  }
}

TEST_F(BlockFile, AtomBlock) {
  WorkSheet1 ws;
  ws.ModelView = "A\nB";
  const std::string written = BlockText(ws);
  EXPECT_NE(written.find("\nATOM\nA\nB\nEND\n"), std::string::npos);
  WorkSheet1 back;
  back.LoadFromFile(Write(ws.ComposeFileText()));
  EXPECT_EQ(back.ModelView, "A\nB");
  // No text, no block; a file without the block keeps the text held.
  ws.ModelView.clear();
  EXPECT_EQ(BlockText(ws).find("ATOM"), std::string::npos);
  back.LoadFromFile(Write(ws.ComposeFileText()));
  EXPECT_EQ(back.ModelView, "A\nB");
  // Lines of another kind are kept as written; a leading empty line is not.
  LoadBlocks(back, "ATOM\n\nA\r\nB\rC\nEND\n");
  EXPECT_EQ(back.ModelView, "A\nB\nC");
}

TEST_F(BlockFile, TextsHoldingAnEndLineAreRefused) {
  const std::vector<std::function<void(WorkSheet1&)>> setters = {
      [](WorkSheet1& w) { w.Symmetry = "x,y,z\nEND\n-x,-y,-z"; },
      [](WorkSheet1& w) { w.PhaseGratingSequence = "1\r\nend"; },
      [](WorkSheet1& w) { w.ModelView = "End\nx"; },
  };
  const fs::path p = Write("old contents\n", "kept.WS1");
  for (const auto& set : setters) {
    WorkSheet1 ws;
    set(ws);
    EXPECT_THROW(ws.SaveToFile(p), RuntimeException);
    EXPECT_EQ(ReadBytes(p), "old contents\n");
  }
  // A line that only holds "END" among other text is fine.
  WorkSheet1 ws;
  ws.ModelView = "ENDING\n END\nthe END";
  WorkSheet1 back;
  back.LoadFromFile(Write(ws.ComposeFileText()));
  EXPECT_EQ(back.ModelView, ws.ModelView);
}

TEST_F(BlockFile, NonCrystalBlock) {
  {
    WorkSheet1 ws;
    LoadBlocks(ws, "Non-Crystal\n1 2 3 4 5 6 \n7 8 9 \nEND\n");
    EXPECT_FALSE(ws.m_isCrystal);
    EXPECT_EQ(std::vector<double>(ws.m_dAtomParamBox.begin(), ws.m_dAtomParamBox.end()),
              (std::vector<double>{1, 2, 3, 4, 5, 6, 0}));
    EXPECT_EQ(std::vector<double>(ws.m_dAtomParamLen.begin(), ws.m_dAtomParamLen.end()),
              (std::vector<double>{7, 8, 9, 0}));
    EXPECT_TRUE(messages.shown.empty());
    // Written back with each value followed by one blank.
    EXPECT_NE(BlockText(ws).find("\nNon-Crystal\n1 2 3 4 5 6 \n7 8 9 \nEND\n"), std::string::npos);
  }
  {
    WorkSheet1 ws;
    LoadBlocks(ws, "Non-Crystal\n1  2 3 4 5 6 \n7 8 9 \nEND\n");
    EXPECT_EQ(std::vector<double>(ws.m_dAtomParamBox.begin(), ws.m_dAtomParamBox.begin() + 6),
              (std::vector<double>{1, 0, 2, 3, 4, 5}));
  }
  {
    WorkSheet1 ws;
    ws.m_dAtomParamBox = {9, 9, 9, 9, 9, 9, 0};
    LoadBlocks(ws, "Non-Crystal\n1 2 3\n7 8 9 \nEND\n");
    EXPECT_EQ(std::vector<double>(ws.m_dAtomParamBox.begin(), ws.m_dAtomParamBox.begin() + 6),
              (std::vector<double>{1, 2, 3, 0, 0, 0}));
  }
  {
    WorkSheet1 ws;
    ws.m_isCrystal = false;
    LoadBlocks(ws, "");
    EXPECT_TRUE(ws.m_isCrystal);
    EXPECT_EQ(BlockText(ws).find("Non-Crystal"), std::string::npos);
  }
  {
    // Small values are written without an exponent.
    WorkSheet1 ws;
    ws.m_isCrystal = false;
    ws.m_dAtomParamBox = {-1.5e-5, 1e-7, 0, 0, 0, 0, 0};
    EXPECT_NE(BlockText(ws).find("\nNon-Crystal\n-0.000015 0.0000001 0 0 0 0 \n0 0 0 \nEND\n"), std::string::npos);
  }
}

TEST_F(BlockFile, LoadNonCrystal) {
  WorkSheet1 ws;
  ws.LoadNonCrystal(Write(DefaultHeader() + "DIF\n1  64  3210\nEND\n"));
  EXPECT_TRUE(ws.m_isCrystal);
  EXPECT_EQ(ws.m_dAtomParamBox[0], 0.0);
  EXPECT_FALSE(ws.hasDIF);
  ws.LoadNonCrystal(Write(DefaultHeader() + "non-crystal\n1 2 3 4 5 6 \n7 8 9 \nEND\nNon-Crystal\n6 5 4 3 2 1 \n3 2 1 \nEND\n"));
  EXPECT_TRUE(ws.m_isCrystal);
  EXPECT_EQ(ws.m_dAtomParamBox[0], 6.0);
  EXPECT_EQ(ws.m_dAtomParamLen[2], 1.0);
  ws.LoadNonCrystal(dir / "missing.WS1");
  EXPECT_TRUE(messages.shown.empty());
  ws.LoadNonCrystal(fs::path());
  EXPECT_EQ(Message(), "Selected file can't be accepted.");
}
