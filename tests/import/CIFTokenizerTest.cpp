/*
 * Tests the CIF tokenizer by feeding it texts and comparing what it hands out. The checks cover
 * the tokens each dialect rule gives, whether a token was delimited, PartToken's scan of a single
 * line, re-scanning after PushBack, CountRowLines, and reading a file through small windows
 * against reading the same text whole. Each tokenizer needs Reset or Open before GetToken, and the
 * tests copy tokens into std::string before keeping them. Errors arrive as CIFImporterException,
 * and the tests compare its Message word for word.
 */
#include "CIFTestSupport.h"
#include "import/CIFImporterException.h"
#include "import/CIFTokenizer.h"

#include <gtest/gtest.h>

#include <iterator>
#include <random>
#include <string>
#include <utility>
#include <vector>

using ciftest::TempFolder;

namespace {

// Every token of a text, up to the end of the file.
std::vector<std::string> Tokens(const std::string& text) {
  CIFTokenizer t;
  t.Reset(text);
  std::vector<std::string> out;
  std::string_view line;
  std::string_view token;
  // The guard stops the loop after 10000 tokens, so a tokenizer that never reports the end fails
  // the comparison instead of hanging the run.
  for (int guard = 0; guard < 10000 && t.GetToken(line, token); ++guard) out.emplace_back(token);
  return out;
}

using V = std::vector<std::string>;

// A named input text and the exact tokens it must give, in order.
struct TokenCase {
  const char* name;
  std::string text;
  V tokens;
};

// Lets gtest print a failing parameter by its name instead of dumping its fields.
void PrintTo(const TokenCase& c, std::ostream* os) { *os << c.name; }

class CIFTokens : public ::testing::TestWithParam<TokenCase> {};

TEST_P(CIFTokens, GivesTheTokensOfTheText) {
  const TokenCase& c = GetParam();
  // The case name is streamed again so a failure message says which text went wrong.
  EXPECT_EQ(Tokens(c.text), c.tokens) << c.name;
}

// ciftest::CaseName turns each case name into a test name. In the "blanks" case, the control bytes
// 0x01 and 0x1f separate tokens just as space and tab do, while 0x7f stays a token byte, giving
// "\x7f" "f".
INSTANTIATE_TEST_SUITE_P(
    Dialect, CIFTokens,
    ::testing::Values(
        TokenCase{"blanks", "a   b\tc\x01" "d\x1f" "e \x7f" "f", V{"a", "b", "c", "d", "e", "\x7f" "f"}},
        TokenCase{"single quotes keep blanks and commas", "_op 'x, y, z' next",
                  V{"_op", "x, y, z", "next"}},
        TokenCase{"double quotes keep blanks and commas", "_op \"-x, y+1/2, -z\"",
                  V{"_op", "-x, y+1/2, -z"}},
        // A quote opens a value only as the first byte of a token, and closes
        // it only before a blank or the end of the line.
        TokenCase{"a quote inside a bare word is an ordinary byte", "ab'c d'ef Mohr's C11' C11'' ab''cd x\"y",
                  V{"ab'c", "d'ef", "Mohr's", "C11'", "C11''", "ab''cd", "x\"y"}},
        TokenCase{"a quote not followed by a blank does not close", "_publ_author_name 'O'Brien, P.'\nnext",
                  V{"_publ_author_name", "O'Brien, P.", "next"}},
        TokenCase{"an escaped quote inside a quoted value", "'Correia, Nat\\'alia T.' x",
                  V{"Correia, Nat\\'alia T.", "x"}},
        TokenCase{"a doubled quote does not close", "'it''s' x", V{"it''s", "x"}},
        TokenCase{"a quote before any blank byte closes", "'a b'\tc 'd'\x01" "e", V{"a b", "c", "d", "e"}},
        TokenCase{"a quote at the end of the line closes", "'a b'\n'c'\r\n\"d\"", V{"a b", "c", "d"}},
        TokenCase{"a quote without a partner takes the rest of the line", "_t 'O'Brien's  # note \nnext",
                  V{"_t", "O'Brien's  # note ", "next"}},
        TokenCase{"a lone quote at the end of a line is an empty value", "a '\nb", V{"a", "", "b"}},
        TokenCase{"three quotes give one quote", "'''\n\"\"\"", V{"'", "\""}},
        TokenCase{"other quote inside", "\"O'Neil\" 'say \"hi\"'", V{"O'Neil", "say \"hi\""}},
        TokenCase{"hash inside quotes belongs to the value", "'a # b' c", V{"a # b", "c"}},
        TokenCase{"hash outside quotes ends the token and the line", "ab#cd ef\ng", V{"ab", "g"}},
        TokenCase{"comment line", "  # only a comment\nx", V{"x"}},
        // An empty quoted value is a value of its own (the empty text), so
        // that it takes its place in an item or a loop row.
        TokenCase{"empty quoted value", "a '' b \"\" c", V{"a", "", "b", "", "c"}},
        TokenCase{"semicolon not first on the line is an ordinary byte", " ;abc\nx;y", V{";abc", "x;y"}},
        TokenCase{"text field", ";head dropped\nline one\n\nline two\n;tail dropped\nafter",
                  V{"line one\n\nline two", "after"}},
        TokenCase{"empty lines before the first text line add nothing", ";\n\n\ntext\n\n;\nx",
                  V{"text\n", "x"}},
        TokenCase{"text field closed by the last line", "_t\n;\nvalue\n;", V{"_t", "value"}},
        TokenCase{"text field right after another", ";\none\n;\n;\ntwo\n;\n", V{"one", "two"}},
        TokenCase{"empty text field", "_t\n;\n;\n_u 1", V{"_t", "", "_u", "1"}},
        TokenCase{"text field of empty lines only", "_t\n;\n\n\n;\n_u", V{"_t", "", "_u"}},
        TokenCase{"text field keeps quotes, hashes and blanks", ";\n 'a' # b \n;\n",
                  V{" 'a' # b "}},
        TokenCase{"high bytes are token bytes", "Fe\xc3\xa9 \xff", V{"Fe\xc3\xa9", "\xff"}},
        TokenCase{"CR line ends", "a b\rc\r;\rt\r;\rd", V{"a", "b", "c", "t", "d"}},
        TokenCase{"CR LF line ends", "a b\r\nc\r\n;\r\nt\r\n;\r\nd\r\n", V{"a", "b", "c", "t", "d"}},
        TokenCase{"LF line ends", "a b\nc\n;\nt\n;\nd\n", V{"a", "b", "c", "t", "d"}},
        TokenCase{"a byte-order mark before the first line is skipped", "\xEF\xBB\xBF" "data_x a", V{"data_x", "a"}},
        TokenCase{"a byte-order mark elsewhere is a token byte", "a \xEF\xBB\xBF" "b", V{"a", "\xEF\xBB\xBF" "b"}},
        // CIF 2.0: a triple-quoted string is one value, over lines if need be.
        TokenCase{"CIF 2.0 triple-quoted strings",
                  "#\\#CIF_2.0\n_t '''a\n_cell b\ndata_c\n;d''' x\n\"\"\"e 'f'\"\"\" '''''' y",
                  V{"_t", "a\n_cell b\ndata_c\n;d", "x", "e 'f'", "", "y"}},
        TokenCase{"CIF 2.0 after a byte-order mark", "\xEF\xBB\xBF#\\#CIF_2.0\n'''a\nb'''", V{"a\nb"}},
        TokenCase{"the magic comment counts on the first line only", "\n#\\#CIF_2.0\n'''a b'''", V{"''a b''"}},
        TokenCase{"CIF 2.0 lists and tables are one token each",
                  "#\\#CIF_2.0\n_a [1 'b c' {'k':[2 3]} \"]\"] _n\n_t [1 # note\n'''x\ny''' 2]z {}",
                  V{"_a", "[1 'b c' {'k':[2 3]} \"]\"]", "_n", "_t", "[1 \n'''x\ny''' 2]", "z", "{}"}},
        TokenCase{"brackets in a CIF 1.1 file are token bytes", "_a [1 2]", V{"_a", "[1", "2]"}},
        TokenCase{"empty file", "", V{}},
        TokenCase{"blank lines only", "  \n\t\n\n", V{}}),
    [](const ::testing::TestParamInfo<TokenCase>& info) { return ciftest::CaseName(info.param.name); });

// Whether each token was written between delimiters: only an undelimited
// token can be a tag.
TEST(CIFTokenizer, TellsWhetherATokenWasDelimited) {
  // Pairs each token text with the delimited flag that GetToken must report for it.
  struct Case {
    const char* name;
    std::string text;
    std::vector<std::pair<std::string, bool>> tokens;
  };
  using T = std::vector<std::pair<std::string, bool>>;
  // In the text-field case, "_x" read from inside a field counts as delimited, and so does the
  // empty field that follows it; only the bare _t and _u do not.
  const Case cases[] = {
      {"bare words", "_a b data_c loop_", T{{"_a", false}, {"b", false}, {"data_c", false}, {"loop_", false}}},
      {"quoted values", "'_a' \"_b\" '' 'x y", T{{"_a", true}, {"_b", true}, {"", true}, {"x y", true}}},
      {"a quote inside a bare word", "_ab'c' _d\"", T{{"_ab'c'", false}, {"_d\"", false}}},
      {"text fields", "_t\n;\n_x\n;\n;\n;\n_u", T{{"_t", false}, {"_x", true}, {"", true}, {"_u", false}}},
      {"CIF 2.0 strings, lists and tables", "#\\#CIF_2.0\n'''_a'''\n\"\"\"_b\nc\"\"\" [_d] {'k':1} '_e' _f",
       T{{"_a", true}, {"_b\nc", true}, {"[_d]", true}, {"{'k':1}", true}, {"_e", true}, {"_f", false}}},
  };
  for (const Case& c : cases) {
    CIFTokenizer t;
    t.Reset(c.text);
    T got;
    std::string_view line, token;
    // Starts as true so that the check after the loop proves the final, failing GetToken set it to
    // false.
    bool delimited = true;
    while (t.GetToken(line, token, delimited)) got.emplace_back(std::string(token), delimited);
    EXPECT_FALSE(delimited) << c.name;  // the end of the file
    EXPECT_EQ(got, c.tokens) << c.name;
  }
  // A token given back is scanned again as bare text.
  CIFTokenizer t;
  t.Reset("'_a' b");
  std::string_view line, token;
  bool delimited = false;
  t.GetToken(line, token, delimited);
  ASSERT_TRUE(delimited);
  // The view handed back covers only _a, without the quotes, so the rescan sees a bare word and
  // reports it undelimited.
  t.PushBack(line, token);
  ASSERT_TRUE(t.GetToken(line, token, delimited));
  EXPECT_EQ(token, "_a");
  EXPECT_FALSE(delimited);
  // PartToken tells the same of the first token of a line.
  std::size_t pos = 0;
  // PartToken skips the two leading blanks and returns the quoted text without its quotes.
  EXPECT_TRUE(CIFTokenizer::PartToken("  '_a b' c", token, pos, delimited));
  EXPECT_EQ(token, "_a b");
  EXPECT_TRUE(delimited);
  // pos is only an output here: the next test starts it at 99 and still gets offsets counted from
  // the start of the line.
  EXPECT_TRUE(CIFTokenizer::PartToken("_a b", token, pos, delimited));
  EXPECT_FALSE(delimited);
}

TEST(CIFTokenizer, PartTokenReportsWhereScanningGoesOn) {
  struct Case {
    std::string_view line;
    bool found;
    std::string_view token;
    std::size_t pos;
  };
  // pos is the offset where scanning would go on. For "  abc def" it is 5, just past abc. For
  // "ab#c" it is 4, the end of the line, because the hash ends it. For "'a'b c' d" it is 7, just
  // past the quote that closes before a blank.
  const Case cases[] = {
      {"  abc def", true, "abc", 5},
      {"x'a b'c", true, "x'a", 3},
      {"ab#c", true, "ab", 4},
      {"  # note", false, "", 8},
      {"'' x", true, "", 2},
      {"   ", false, "", 3},
      {"'a'b c' d", true, "a'b c", 7},
      // An opening quote without its partner takes the rest of the line.
      {"  'abc d", true, "abc d", 8},
  };
  for (const Case& c : cases) {
    std::string_view token;
    // Starting at 99 proves that PartToken writes pos even when it finds no token.
    std::size_t pos = 99;
    EXPECT_EQ(CIFTokenizer::PartToken(c.line, token, pos), c.found) << c.line;
    EXPECT_EQ(token, c.token) << c.line;
    EXPECT_EQ(pos, c.pos) << c.line;
  }
}

TEST(CIFTokenizer, PushBackGivesTheSameTokenAgain) {
  CIFTokenizer t;
  t.Reset("first second\nthird");
  std::string_view line, token;
  t.GetToken(line, token);
  ASSERT_EQ(token, "first");
  std::string kept(token);
  // A copy held in kept is pushed back. The next GetToken gives "first" again, and scanning then
  // carries on with second and, across the line break, third.
  t.PushBack(line, kept);
  t.GetToken(line, token);
  EXPECT_EQ(token, "first");
  t.GetToken(line, token);
  EXPECT_EQ(token, "second");
  t.GetToken(line, token);
  EXPECT_EQ(token, "third");
}

// A token pushed back is scanned again from the text: the next three tokens.
struct PushBackCase {
  // first is the token read before the push; next lists the three tokens expected after pushing it
  // back.
  const char* name;
  std::string text;
  std::string first;
  V next;
};

void PrintTo(const PushBackCase& c, std::ostream* os) { *os << c.name; }

class CIFPushBack : public ::testing::TestWithParam<PushBackCase> {};

TEST_P(CIFPushBack, ScansThePushedBackTokenAgain) {
  const PushBackCase& c = GetParam();
  CIFTokenizer t;
  t.Reset(c.text);
  std::string_view line, token;
  t.GetToken(line, token);
  ASSERT_EQ(token, c.first);
  t.PushBack(line, token);
  std::vector<std::string> got;
  // Each case's text supplies at least three tokens after the push.
  for (int i = 0; i < 3; ++i) {
    t.GetToken(line, token);
    got.emplace_back(token);
  }
  EXPECT_EQ(got, c.next);
}

INSTANTIATE_TEST_SUITE_P(
    CIFTokenizer, CIFPushBack,
    ::testing::Values(
        PushBackCase{"a token with a blank is split when scanned again", "'_a b' rest", "_a b", V{"_a", "b", "rest"}},
        // The line after a closing line is the current line: pushed back
        // behind the token, its leading ';' no longer opens a text field.
        PushBackCase{"right after a text field the next line stays in place", ";\n_value\n;\n;x y\n", "_value",
                     V{"_value", ";x", "y"}}));

TEST(CIFTokenizer, TokensGivenBackAgainComeBackInOrder) {
  CIFTokenizer t;
  // The quoted "_a b" is split into _a and b when pushed back. Pushing _a back a second time still
  // leaves the pushed text ahead of the rest of the line, giving _a, b, rest, next.
  t.Reset("'_a b' rest\nnext");
  std::string_view line, token;
  t.GetToken(line, token);
  t.PushBack(line, token);
  t.GetToken(line, token);
  ASSERT_EQ(token, "_a");
  t.PushBack(line, token);
  std::vector<std::string> got;
  while (t.GetToken(line, token)) got.emplace_back(token);
  EXPECT_EQ(got, (V{"_a", "b", "rest", "next"}));

  // A token given back at the end of the file is still to come.
  t.Reset("last");
  // Clears the view left over from the previous text, so HasMore judges only what "last" leaves.
  line = {};
  t.GetToken(line, token);
  EXPECT_FALSE(t.HasMore(line));
  t.PushBack(line, token);
  // After the push the file is at its end, yet HasMore is true because the pushed token is still
  // to come.
  EXPECT_TRUE(t.HasMore(line));
  EXPECT_TRUE(t.GetToken(line, token));
  EXPECT_EQ(token, "last");
  EXPECT_FALSE(t.HasMore(line));
}

// Counting starts at the current line and stops at a tag, a loop_ in any case after blanks, or
// data_. Blank and comment lines are not counted. The first text gives 3 (A1, A2, A3), and the
// text-field case gives 4, since each of its lines counts.
TEST(CIFTokenizer, CountRowLinesCountsTheLinesOfValuesAhead) {
  struct Case {
    const char* text;
    std::int64_t rows;
  };
  const Case cases[] = {
      {"A1 0 0\nA2 0 0\n\n   # note\n\t A3 1 1\r\n_next 1\nA4 0 0\n", 3},
      {"A1 0 0\nA2 0 0\n  LOOP_\nA3 0 0\n", 2},
      {"A1 0 0\ndata_y\nA2 0 0\n", 1},
      {"A1 0 0 A2 0 0", 1},
      {"A1 0 0\n;\ntext\n;\n", 4},
  };
  for (const Case& c : cases) {
    CIFTokenizer t;
    t.Reset(c.text);
    std::string_view line, token;
    t.GetToken(line, token);
    EXPECT_EQ(t.CountRowLines(), c.rows) << c.text;
    // The lines counted once are not counted again.
    t.GetToken(line, token);
    // Reading one more token does not pass new lines, and lines already counted are not counted
    // again, so the result is 0.
    EXPECT_EQ(t.CountRowLines(), 0) << c.text;
  }
}

// What a reading sees: each token with the stream's position, line number
// and rest of the line, a row count after each, and every third token given
// back once; or the message that ended it.
std::vector<std::string> Trace(CIFTokenizer& t) {
  std::vector<std::string> out;
  std::string_view line, token;
  bool pushed = false;
  try {
    for (int n = 1; n < 100000 && t.GetToken(line, token); ++n) {
      out.push_back(std::string(token) + "|" + std::to_string(t.Position()) + "|" +
                    std::to_string(t.LineNumber()) + "|" + std::string(line) + "|" +
                    std::to_string(t.CountRowLines()));
      // The flag alternates, so a token just given back is read once without another push. With n
      // = 3 the token is pushed, n = 4 re-reads it, and n = 6 pushes again.
      pushed = !pushed && n % 3 == 0;
      if (pushed) t.PushBack(line, token);
    }
  } catch (const CIFImporterException& e) {
    // An exception ends the trace with its message, so the whole-text and windowed readings must
    // fail at the same point with the same words.
    out.push_back(e.Message);
  }
  return out;
}

// A file read through a window of any size reads as its text held whole.
TEST(CIFTokenizer, ReadingThroughAWindowOfAnySizeSeesTheWholeText) {
  std::vector<std::string> texts = {
      "data_x\r\nloop_\r\n_a\r\n_b\r\n1 2\r\n3 4\r\n",
      "a\rb\r\rc\r",
      "  x 'q r' \"s\" # note\n;\nfield line\n\n;\n  ;y\n_tag\n  LOOP_\nv1\nv2",
      std::string(1000, 'w') + " v\n" + std::string(700, ' ') + "\n v2\n",
      "loop_ _a\n1\n2\n\n# c\n3\n_b 4\n",
      "open field\n;\nnever closed\n",
  };
  // Random texts made of the pieces that matter.
  const char* const pieces[] = {"loop_", "_atom_site_label", "data_b", "A1", "0.5(2)", "'x, y'", "\"q\"", "'O'Brien'",
                                "# c", " ", "  ", "\t", "\n", "\r\n", "\r", "\n;\n", "\n;text\n", "\n;\n"};
  // A fixed seed makes the random texts the same on every run.
  std::mt19937 rng(2024);
  for (int k = 0; k < 40; ++k) {
    std::string text;
    const int n = 20 + static_cast<int>(rng() % 200);
    for (int i = 0; i < n; ++i) text += pieces[rng() % std::size(pieces)];
    texts.push_back(text);
  }
  TempFolder folder;
  for (const std::string& text : texts) {
    CIFTokenizer whole;
    whole.Reset(text);
    std::vector<std::string> expected = Trace(whole);
    // Read from a file, a message names it.
    for (std::string& e : expected) {
      const std::size_t at = e.find(" of the CIF file");
      if (at != std::string::npos) e.insert(at + 16, " \"t.cif\"");
    }
    const auto file = folder.Write("t.cif", text);
    // Windows as small as one byte make lines, CR LF pairs and text fields straddle the window's
    // edges.
    for (const std::size_t window : {1, 2, 3, 5, 8, 64, 4096}) {
      CIFTokenizer t;
      ASSERT_TRUE(t.Open(file, window));
      EXPECT_EQ(Trace(t), expected) << "window " << window << ", text:\n" << text;
    }
  }
}

TEST(CIFTokenizer, PositionAndLineNumberFollowTheLinesTaken) {
  CIFTokenizer t;
  t.Reset("ab\ncd\n");
  std::string_view line, token;
  t.GetToken(line, token);
  EXPECT_EQ(t.Position(), 3u);
  EXPECT_EQ(t.LineNumber(), 1);
  t.GetToken(line, token);
  EXPECT_EQ(t.Position(), 6u);
  EXPECT_EQ(t.LineNumber(), 2);
  EXPECT_TRUE(t.AtEnd());
}

TEST(CIFTokenizer, UnterminatedTextFieldIsAnError) {
  try {
    Tokens("data_x\n_a\n;\nsome text\nmore\n");
    FAIL() << "no exception";
  } catch (const CIFImporterException& e) {
    EXPECT_EQ(e.Message,
              "Unterminated text field: the field that begins in line 3 of the CIF file has no closing "
              "line beginning with ';'.");
  }
  // An opening line that is the last line of the file.
  EXPECT_THROW(Tokens("_a\n;"), CIFImporterException);
  try {
    Tokens("#\\#CIF_2.0\ndata_x\n_a \"\"\"some text\nmore\n");
    FAIL() << "no exception";
  } catch (const CIFImporterException& e) {
    EXPECT_EQ(e.Message,
              "Unterminated string: the string that begins with \"\"\" in line 3 of the CIF file has no "
              "closing \"\"\".");
  }
}

} // namespace
