/*
 * Tests GetUname, which builds a description text line by line from sources passed in (a Gestalt
 * lookup, an environment reader and a hardware text), and exec, which runs a program from an
 * argument list and returns its standard output. Fixed builds sources with set answers, so each
 * line of the text can be switched on or off. Lines splits the result for the test against this
 * machine, where the real sources are used.
 */
#include "util/SystemDescription.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Gestalt answers only the "sysv" selector, and only when gestaltOk is set. LANG reads as an empty
// string both when it is unset and when it is set to "", so GetUname cannot tell these apart.
mSubRoutines::UnameSources Fixed(bool gestaltOk, std::int32_t gestaltValue, bool langSet,
                                 std::string lang, std::string hardware) {
  mSubRoutines::UnameSources s;
  s.Gestalt = [=](std::string_view selector, std::int32_t& v) {
    if (selector != "sysv" || !gestaltOk) return false;
    v = gestaltValue;
    return true;
  };
  s.EnvironmentVariable = [=](const std::string& name) {
    return (name == "LANG" && langSet) ? lang : std::string();
  };
  s.Hardware = [=] { return hardware; };
  return s;
}

// A final '\n' ends the last line without adding an empty one, but a doubled one does. For
// "a\n\n", pos goes 0 then 2 then 3, giving {"a", ""}.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t pos = 0;
  while (pos < text.size()) {
    auto end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(pos, end - pos));
    pos = end + 1;
  }
  return lines;
}

}  // namespace

TEST(GetUname, LineTable) {
  struct Case {
    const char* what;
    mSubRoutines::UnameSources sources;
    const char* text;
  };
  // The Gestalt value is printed as upper-case hex with no leading zeros. The hardware text is
  // appended as it is, followed by one more '\n', so hardware that already ends in a line end
  // leaves an empty last line.
  const Case cases[] = {
      {"all facts, empty hardware", Fixed(true, 0x1068, true, "en_US.UTF-8", ""),
       "Lumivane 1.2\nMac OS (1068)\nLANG: en_US.UTF-8\n"},
      {"no gestalt, no LANG", Fixed(false, 0, false, "", ""),
       "Lumivane 1.2\nMac OS (unknown)\n"},
      {"empty LANG gives no line", Fixed(false, 0, true, "", ""),
       "Lumivane 1.2\nMac OS (unknown)\n"},
      {"hex in upper case without leading zeros", Fixed(true, 0x00abcdef, false, "", ""),
       "Lumivane 1.2\nMac OS (ABCDEF)\n"},
      {"hardware lines and one more line end",
       Fixed(false, 0, true, "C", "kernel: Linux 6.1\ncpu cores: 4\n"),
       "Lumivane 1.2\nMac OS (unknown)\nLANG: C\nkernel: Linux 6.1\ncpu cores: 4\n\n"},
      {"hardware text without its own line end", Fixed(false, 0, false, "", "hw"),
       "Lumivane 1.2\nMac OS (unknown)\nhw\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(mSubRoutines::GetUname("1.2", c.sources), c.text) << c.what;
}

// Sources that are unset, and sources that throw, are both treated as absent. Only the two fixed
// lines are left, and no exception reaches the caller.
TEST(GetUname, MissingOrThrowingSourcesOnlyDropLines) {
  mSubRoutines::UnameSources none;
  EXPECT_EQ(mSubRoutines::GetUname("1.0", none), "Lumivane 1.0\nMac OS (unknown)\n");
  mSubRoutines::UnameSources bad;
  bad.Gestalt = [](std::string_view, std::int32_t&) -> bool { throw 1; };
  bad.EnvironmentVariable = [](const std::string&) -> std::string { throw 2; };
  bad.Hardware = []() -> std::string { throw 3; };
  EXPECT_EQ(mSubRoutines::GetUname("1.0", bad), "Lumivane 1.0\nMac OS (unknown)\n");
}

TEST(GetUname, ThisMachine) {
  const char* lang = std::getenv("LANG");
  const std::string text = mSubRoutines::GetUname("9.9");
  ASSERT_FALSE(text.empty());
  EXPECT_EQ(text.back(), '\n');
  const auto lines = Lines(text);
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[0], "Lumivane 9.9");
  EXPECT_EQ(lines[1], "Mac OS (unknown)");  // no Gestalt on Linux
  std::size_t next = 2;
  if (lang && *lang) {
    ASSERT_GT(lines.size(), next);
    EXPECT_EQ(lines[next], std::string("LANG: ") + lang);
    ++next;
  }
  // Hardware lines from Linux facts: kernel first, then an empty line at the end.
  ASSERT_GT(lines.size(), next);
  // rfind with position 0 can only match at the start, so this checks that the line begins with
  // the prefix.
  EXPECT_EQ(lines[next].rfind("kernel: Linux ", 0), 0u) << lines[next];
  EXPECT_NE(text.find("\ncpu cores: "), std::string::npos);
  EXPECT_NE(text.find("\nmemory: "), std::string::npos);
  // The hardware lines end with their own line end, and GetUname adds one more.
  EXPECT_EQ(text.substr(text.size() - 2), "\n\n");
}

TEST(Exec, ReadsOutputWithoutShell) {
  // echo's own line end is part of the output returned.
  EXPECT_EQ(mSubRoutines::exec({"echo", "hello", "world"}), "hello world\n");
  // Arguments reach the program as they are: nothing is expanded.
  EXPECT_EQ(mSubRoutines::exec({"echo", "$(id); *"}), "$(id); *\n");
}

// An unknown program, a missing path, an empty argument list and an empty program name each give
// an empty text, not an exception.
TEST(Exec, MissingCommandGivesEmptyText) {
  EXPECT_EQ(mSubRoutines::exec({"no-such-program-lumivane"}), "");
  EXPECT_EQ(mSubRoutines::exec({"/nonexistent/bin/tool", "-x"}), "");
  EXPECT_EQ(mSubRoutines::exec({}), "");
  EXPECT_EQ(mSubRoutines::exec({""}), "");
}

TEST(Exec, TimeLimitStopsTheCommand) {
  using namespace std::chrono;
  const auto start = steady_clock::now();
  // The output written before the 300 ms limit is kept. The 5 s bound is far below the 30 s sleep,
  // so the command must have been stopped rather than waited for.
  const std::string out =
      mSubRoutines::exec({"sh", "-c", "echo early; sleep 30; echo late"}, milliseconds(300));
  const auto took = duration_cast<milliseconds>(steady_clock::now() - start);
  EXPECT_EQ(out, "early\n");
  EXPECT_LT(took.count(), 5000);
}
