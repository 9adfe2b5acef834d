/*
 * Tests the Linux system facts and the command runner. It covers parsing /proc cpuinfo and meminfo
 * text, the hardware summary, and RunCommand's merged output, missing programs and time limits.
 * The time-limit tests judge the kill by scanning /proc for live members of the command's process
 * group. The last test checks that the file-size-limit signal is ignored in this process but back
 * at its default in a started program.
 */
#include "platform/Process.h"
#include "platform/SystemFacts.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>

using namespace std::chrono_literals;

namespace {

// Processes of the group that are still running (zombies not counted: in a
// container nobody may reap an orphan).
int LiveMembersOfGroup(int pgid) {
  int live = 0;
  for (const auto& e : std::filesystem::directory_iterator("/proc")) {
    std::ifstream in(e.path() / "stat");
    std::string line;
    if (!in || !std::getline(in, line)) continue;
    // The command name in parentheses may hold spaces or ')', so parsing starts after the last
    // ')'. close + 2 skips it and the space after it, leaving state, parent pid and group first.
    const auto close = line.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream rest(line.substr(close + 2));
    char state = 0;
    int ppid = 0, pgrp = 0;
    rest >> state >> ppid >> pgrp;
    if (pgrp == pgid && state != 'Z' && state != 'X') ++live;
  }
  return live;
}

// The same, given up to a second to reach none.
int LiveMembersOfGroupAfterAWhile(int pgid) {
  int live = LiveMembersOfGroup(pgid);
  // Polls at most 100 times with 10 ms between, about one second, and stops early once the count
  // is zero.
  for (int i = 0; i < 100 && live > 0; ++i) {
    std::this_thread::sleep_for(10ms);
    live = LiveMembersOfGroup(pgid);
  }
  return live;
}

}  // namespace

TEST(SystemFacts, GestaltFailsOnLinux) {
  std::int32_t v = 42;
  EXPECT_FALSE(platform::Gestalt("sysv", v));
  // A failing call leaves the output untouched, so the 42 set beforehand survives.
  EXPECT_EQ(v, 42);
}

TEST(SystemFacts, EnvironmentVariable) {
  ::setenv("LUMIVANE_FACTS_TEST", "abc", 1);
  EXPECT_EQ(platform::EnvironmentVariable("LUMIVANE_FACTS_TEST"), "abc");
  ::unsetenv("LUMIVANE_FACTS_TEST");
  EXPECT_EQ(platform::EnvironmentVariable("LUMIVANE_FACTS_TEST"), "");
}

TEST(SystemFacts, CpuinfoAndMeminfoParsing) {
  // The first "model name" wins: processor 1's "other" is ignored.
  EXPECT_EQ(platform::CpuModelFromCpuinfo("processor\t: 0\nvendor_id\t: GenuineIntel\n"
                                          "model name\t: Intel(R) Xeon(R) CPU @ 2.20GHz\n"
                                          "processor\t: 1\nmodel name\t: other\n"),
            "Intel(R) Xeon(R) CPU @ 2.20GHz");
  // With no "model name" line, the "Hardware" field is taken as the model.
  EXPECT_EQ(platform::CpuModelFromCpuinfo("processor : 0\nBogoMIPS : 50.00\n\nHardware : BCM2835\n"),
            "BCM2835");
  EXPECT_EQ(platform::CpuModelFromCpuinfo(""), "");
  EXPECT_EQ(platform::MemoryFromMeminfo("MemTotal:       16318476 kB\nMemFree: 1 kB\n"),
            16318476ull * 1024);
  EXPECT_EQ(platform::MemoryFromMeminfo("MemFree: 1 kB\n"), 0u);
  // A count too large for the result gives 0, not a wrapped number.
  EXPECT_EQ(platform::MemoryFromMeminfo("MemTotal: 99999999999999999999999 kB\n"), 0u);
  EXPECT_EQ(platform::MemoryFromMeminfo("MemTotal: 8 kB\nMemAvailable:    2048 kB\n", "MemAvailable"), 2048u * 1024);
}

TEST(SystemFacts, DescribeHardwareLines) {
  platform::HardwareFacts f;
  // Nothing set prints nothing; a line appears only once its field is set, in the order kernel,
  // cpu model, cpu cores, memory.
  EXPECT_EQ(platform::DescribeHardware(f), "");
  f.Kernel = "Linux 6.1 #1 x86_64";
  f.Cores = 8;
  EXPECT_EQ(platform::DescribeHardware(f), "kernel: Linux 6.1 #1 x86_64\ncpu cores: 8\n");
  f.CpuModel = "CPU X";
  f.MemoryBytes = 1024;
  EXPECT_EQ(platform::DescribeHardware(f),
            "kernel: Linux 6.1 #1 x86_64\ncpu model: CPU X\ncpu cores: 8\nmemory: 1024 bytes\n");
}

TEST(SystemFacts, ThisMachine) {
  const auto f = platform::ReadHardwareFacts();
  EXPECT_EQ(f.Kernel.rfind("Linux ", 0), 0u) << f.Kernel;
  EXPECT_GT(f.Cores, 0u);
  EXPECT_GT(f.MemoryBytes, 0u);
}

TEST(RunCommand, CollectsOutputAndErrorInOrder) {
  // Standard error joins the same output in the order written, so "out" precedes "err".
  const auto r = platform::RunCommand({"sh", "-c", "echo out; echo err 1>&2"}, 5s);
  EXPECT_TRUE(r.Started);
  EXPECT_FALSE(r.TimedOut);
  EXPECT_EQ(r.Output, "out\nerr\n");
}

TEST(RunCommand, NoStandardInput) {
  // cat ends at once with empty output, so its standard input must give end of file rather than
  // wait.
  const auto r = platform::RunCommand({"cat"}, 5s);
  EXPECT_TRUE(r.Started);
  EXPECT_FALSE(r.TimedOut);
  EXPECT_EQ(r.Output, "");
}

TEST(RunCommand, MissingProgram) {
  // An unknown program reports Started false with no output rather than throwing.
  const auto r = platform::RunCommand({"no-such-program-lumivane", "x"}, 5s);
  EXPECT_FALSE(r.Started);
  EXPECT_EQ(r.Output, "");
}

TEST(RunCommand, TimeLimitKillsProgramAndItsChildren) {
  const auto start = std::chrono::steady_clock::now();
  // The child keeps the pipe open through a grandchild as well.
  const auto r = platform::RunCommand({"sh", "-c", "echo $$; sleep 30 & sleep 30"}, 300ms);
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_TRUE(r.Started);
  EXPECT_TRUE(r.TimedOut);
  EXPECT_LT(took, 5s);
  const int pid = std::atoi(r.Output.c_str());
  ASSERT_GT(pid, 0);
  // Nothing of the process group runs on.
  EXPECT_EQ(LiveMembersOfGroupAfterAWhile(pid), 0);
}

TEST(RunCommand, ChildLeftBehindHoldingTheOutputIsStopped) {
  // The program ends at once; a background child keeps its output open.
  const auto r = platform::RunCommand({"sh", "-c", "echo $$; sleep 30 &"}, 300ms);
  EXPECT_TRUE(r.Started);
  EXPECT_TRUE(r.TimedOut);
  const int pid = std::atoi(r.Output.c_str());
  ASSERT_GT(pid, 0);
  EXPECT_EQ(LiveMembersOfGroupAfterAWhile(pid), 0);
}

TEST(RunCommand, ProgramThatClosesOutputButKeepsRunning) {
  const auto start = std::chrono::steady_clock::now();
  // Closing both outputs gives the pipe end of file while sleep runs on; the runner must still
  // stop at the limit instead of waiting for the exit.
  const auto r = platform::RunCommand({"sh", "-c", "echo x; exec >&- 2>&-; sleep 30"}, 300ms);
  EXPECT_EQ(r.Output, "x\n");
  EXPECT_TRUE(r.TimedOut);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
}

namespace {

// Whether the "SigIgn" mask of a /proc/<pid>/status text holds `signal`.
bool IgnoresSignal(const std::string& status, int signal) {
  const auto at = status.find("SigIgn:");
  if (at == std::string::npos) {
    ADD_FAILURE() << "no SigIgn line in " << status;
    return false;
  }
  // The mask is hexadecimal; at + 7 skips the 7-character label and stoull skips the whitespace
  // before the digits. Signals count from 1, so bit signal - 1 stands for the signal.
  const unsigned long long mask = std::stoull(status.substr(at + 7), nullptr, 16);
  return (mask >> (signal - 1)) & 1u;
}

TEST(FileSizeLimitSignal, IsIgnoredHereAndHasItsDefaultInProgramsStartedFromHere) {
  struct sigaction saved {};
  // The current disposition is saved and restored at the end, leaving later tests the handling
  // they started with.
  ASSERT_EQ(::sigaction(SIGXFSZ, nullptr, &saved), 0);
  platform::IgnoreFileSizeLimitSignal();
  std::ifstream in("/proc/self/status");
  const std::string own((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_TRUE(IgnoresSignal(own, SIGXFSZ));
  // An ignored signal would stay ignored across exec: a started program
  // gets the default back, and with it the ordinary end at its own limit.
  const auto r = platform::RunCommand({"cat", "/proc/self/status"}, 5s);
  ASSERT_TRUE(r.Started);
  EXPECT_FALSE(IgnoresSignal(r.Output, SIGXFSZ));
  ::sigaction(SIGXFSZ, &saved, nullptr);
}

}  // namespace
