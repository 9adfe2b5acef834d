/*
 * Tests the text helpers: ASCII-only case folding and comparison, splitting text into lines at LF,
 * CR or CR LF, and reading a whole file into a string. Each test process gets its own temporary
 * directory. A missing path, a directory or a FIFO must be refused and leave the output string
 * unchanged.
 */
#include "platform/Text.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

TEST(Text, CaseFoldingTouchesOnlyAsciiLetters) {
  EXPECT_EQ(platform::AsciiLower("AbC-xyZ_09@[`{"), "abc-xyz_09@[`{");
  // The bytes of "Å" in UTF-8 stay as they are.
  EXPECT_EQ(platform::AsciiLower("\xC3\x85Ng"), "\xC3\x85ng");
  EXPECT_TRUE(platform::EqualsIgnoringCase(".CIF", ".cif"));
  EXPECT_FALSE(platform::EqualsIgnoringCase(".cif", ".cif "));
  // Upper and lower Å differ in their second UTF-8 byte, which is no ASCII letter, so folding
  // keeps them different.
  EXPECT_FALSE(platform::EqualsIgnoringCase("\xC3\x85", "\xC3\xA5"));
  EXPECT_EQ(platform::AsciiUpper('q'), 'Q');
  EXPECT_EQ(platform::AsciiUpper('['), '[');
}

TEST(Text, LinesEndAtCrLfOrCrLf) {
  struct Case {
    const char* name;
    std::string text;
    std::vector<std::string> lines;
  };
  const std::vector<Case> cases = {
      {"empty", "", {}},
      {"no line end", "abc", {"abc"}},
      {"LF", "a\nb\n", {"a", "b"}},
      {"CR", "a\rb\r", {"a", "b"}},
      {"CR LF", "a\r\nb\r\n", {"a", "b"}},
      {"mixed, last without end", "a\r\n\rb\nc", {"a", "", "b", "c"}},
      {"LF CR is two ends", "a\n\rb", {"a", "", "b"}},
      {"empty lines", "\n\n", {"", ""}},
      {"a NUL byte is text", std::string("a\0b\n", 4), {std::string("a\0b", 3)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<std::string_view> got = platform::SplitLines(c.text);
    EXPECT_EQ(std::vector<std::string>(got.begin(), got.end()), c.lines);
  }
  // At or past the end, NextLine yields an empty view and sets pos to the text's length: 99
  // becomes 2 for "ab".
  std::size_t pos = 99;
  EXPECT_EQ(platform::NextLine("ab", pos), "");
  EXPECT_EQ(pos, 2u);
}

class TextFiles : public ::testing::Test {
protected:
  void SetUp() override {
    // The pid in the name keeps test processes running at once from sharing a directory.
    dir_ = fs::temp_directory_path() / ("lv_text_" + std::to_string(::getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path dir_;
};

TEST_F(TextFiles, ReadsTheWholeFileByteForByte) {
  std::string bytes;
  // Since 7 and 256 share no factor, i * 7 runs through every byte value, NUL included, so any
  // translation or stop at a NUL would show.
  for (int i = 0; i < 200000; ++i) bytes.push_back(static_cast<char>(i * 7));
  const fs::path f = dir_ / "data.bin";
  std::ofstream(f, std::ios::binary) << bytes;
  std::string text;
  ASSERT_TRUE(platform::ReadWholeFile(f, text));
  EXPECT_EQ(text, bytes);
}

TEST_F(TextFiles, RefusesWhatIsNoReadableRegularFile) {
  const fs::path fifo = dir_ / "pipe";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  for (const fs::path& p : {dir_ / "missing", dir_, fifo}) {
    SCOPED_TRACE(p.string());
    std::string text = "unchanged";
    EXPECT_FALSE(platform::ReadWholeFile(p, text));  // a pipe must not block
    EXPECT_EQ(text, "unchanged");
  }
}

}  // namespace
