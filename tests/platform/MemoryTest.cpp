// The memory hints never fail and leave the block usable; the facts that
// bound the process's memory are read as the system tells them; a task
// whose allocation fails ends as a cancelled one.
#include "platform/Memory.h"

#include "AddressLimit.h"
#include "FakeMessages.h"
#include "platform/ProgressWindow.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <vector>

namespace fs = std::filesystem;

// Each hint gets null with zero and large lengths, a small block, an unaligned range inside
// written data, and reserved but unwritten memory; none may throw or crash, and data read
// afterwards must hold what was written.
TEST(MemoryHints, AreOnlyHints) {
  struct Hint {
    const char* name;
    void (*apply)(void*, std::size_t);
  };
  for (const Hint hint : {Hint{"AdviseLargeBlock", platform::AdviseLargeBlock},
                          Hint{"PopulateBlock", platform::PopulateBlock}}) {
    SCOPED_TRACE(hint.name);
    hint.apply(nullptr, 0);
    hint.apply(nullptr, std::size_t{64} << 20);

    std::vector<char> small(100, 'a');
    hint.apply(small.data(), small.size());
    EXPECT_EQ(small[99], 'a');

    // Content already written is kept.
    std::vector<double> written(std::size_t{1} << 20, 2.5);  // 8 MB
    // Starting one byte in and stopping short of the end leaves the range unaligned at both ends;
    // the three reads then show no written content was dropped.
    hint.apply(reinterpret_cast<char*>(written.data()) + 1, written.size() * sizeof(double) - 3);
    EXPECT_EQ(written.front(), 2.5);
    EXPECT_EQ(written[written.size() / 2], 2.5);
    EXPECT_EQ(written.back(), 2.5);

    std::vector<double> block;
    block.reserve(std::size_t{3} << 20);  // 24 MB, not yet written
    // The hint runs on reserved capacity before any element is written; afterwards every element
    // must hold what was assigned: 3 << 20 elements of 1.5 sum to 4718592.
    hint.apply(block.data(), block.capacity() * sizeof(double));
    block.assign(block.capacity(), 1.5);
    double sum = 0;
    for (double v : block) sum += v;
    EXPECT_EQ(sum, 1.5 * static_cast<double>(block.size()));
  }
}

// CgroupV2Path takes the path from the "0::" line of /proc/self/cgroup text, wherever that line
// sits; with no such line, as in v1-only or empty text, it gives "".
TEST(MemoryFacts, TheCgroupV2PathAndItsLimitTexts) {
  struct PathCase {
    const char* text;
    const char* path;
  };
  for (const PathCase& c : {PathCase{"0::/user.slice/session-2.scope\n", "/user.slice/session-2.scope"},
                            PathCase{"12:memory:/docker/abc\n1:name=systemd:/x\n0::/\n", "/"},
                            PathCase{"4:memory:/job\n1:cpu:/\n", ""},  // cgroup v1 only
                            PathCase{"", ""}}) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(platform::CgroupV2Path(c.text), c.path);
  }
  struct LimitCase {
    const char* text;
    std::optional<std::uint64_t> limit;
  };
  // CgroupMemoryLimit gives no value for "max", empty text, non-digits, numbers beyond 64 bits and
  // the v1 no-limit value; "0" is a real limit of zero, and 1073741824 reads as 1 << 30.
  for (const LimitCase& c : {LimitCase{"max\n", std::nullopt}, LimitCase{"1073741824\n", std::uint64_t{1} << 30},
                             LimitCase{"0\n", 0}, LimitCase{"", std::nullopt}, LimitCase{"12ab\n", std::nullopt},
                             LimitCase{"99999999999999999999999\n", std::nullopt},
                             LimitCase{"9223372036854771712\n", std::nullopt}}) {  // v1's "no limit"
    SCOPED_TRACE(c.text);
    EXPECT_EQ(platform::CgroupMemoryLimit(c.text), c.limit);
  }
}

// ReadCgroupMemory walks from the process's cgroup folder up to the root, innermost first, keeping
// only levels with a memory.max: "/a/b/c" gives c, a and the root, each with its Max and Current.
TEST(MemoryFacts, EveryCgroupFromTheProcessesOwnUpToTheRootThatHasALimitFile) {
  std::string tmpl = (fs::temp_directory_path() / "lv_cgroup_XXXXXX").string();
  ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
  const fs::path root = tmpl;
  const auto put = [&](const fs::path& dir, const char* name, const char* text) {
    fs::create_directories(root / dir);
    std::ofstream(root / dir / name) << text;
  };
  put(".", "memory.max", "max\n");
  put(".", "memory.current", "900\n");
  put("a", "memory.max", "2000\n");
  put("a", "memory.current", "500\n");
  put("a/b", "memory.current", "400\n");  // no limit file: left out
  put("a/b/c", "memory.max", "max\n");
  put("a/b/c", "memory.current", "7\n");

  const std::vector<platform::CgroupMemory> levels = platform::ReadCgroupMemory(root, "/a/b/c");
  ASSERT_EQ(levels.size(), 3u);
  EXPECT_EQ(levels[0].Max, std::nullopt);
  EXPECT_EQ(levels[0].Current, 7u);
  EXPECT_EQ(levels[1].Max, 2000u);
  EXPECT_EQ(levels[1].Current, 500u);
  EXPECT_EQ(levels[2].Max, std::nullopt);
  EXPECT_EQ(levels[2].Current, 900u);
  // "/" gives the root alone; "/a/", despite its trailing slash, gives a and the root.
  EXPECT_EQ(platform::ReadCgroupMemory(root, "/").size(), 1u);
  EXPECT_EQ(platform::ReadCgroupMemory(root, "/a/").size(), 2u);
  // A cgroup outside the namespace's root is not looked for.
  EXPECT_TRUE(platform::ReadCgroupMemory(root / "a", "/../a").empty());
  // A root folder that does not exist yields no levels rather than an error.
  EXPECT_TRUE(platform::ReadCgroupMemory(root / "missing", "/x").empty());
  fs::remove_all(root);
}

TEST(MemoryFacts, ACgroupHoldsItsUseLessThePageCacheTheKernelCanReclaim) {
  // Fake cgroup mounts: /proc/self/cgroup's text, and the files under the
  // mounts folder (/sys/fs/cgroup) that the process's cgroups hold.
  constexpr std::uint64_t MB = std::uint64_t{1} << 20;
  const auto mb = [](std::uint64_t n) { return std::to_string(n * MB) + "\n"; };
  // Builds v2 memory.stat text in which only the file-cache counts vary; the anonymous counts stay
  // fixed.
  const auto v2Stat = [](std::uint64_t inactive, std::uint64_t active, std::uint64_t mapped, std::uint64_t dirty) {
    return "anon 1048576\nfile " + std::to_string((inactive + active) * MB) + "\nfile_mapped " +
           std::to_string(mapped * MB) + "\nfile_dirty " + std::to_string(dirty * MB) +
           "\nfile_writeback 0\ninactive_anon 0\nactive_anon 1048576\ninactive_file " +
           std::to_string(inactive * MB) + "\nactive_file " + std::to_string(active * MB) + "\n";
  };
  // v1's own counts (without "total_") are the cgroup's alone; the
  // hierarchical ones, like its usage, include the cgroups below it.
  const auto v1Stat = [](std::uint64_t inactive, std::uint64_t active, std::uint64_t mapped) {
    // Builds v1 memory.stat text whose own counts are fixed small values while the total_ counts
    // carry the case's numbers, so matching results show the total_ counts are the ones read.
    return "cache 4096\nmapped_file 0\ninactive_file 4096\nactive_file 0\ntotal_cache 1\ntotal_mapped_file " +
           std::to_string(mapped * MB) + "\ntotal_dirty 0\ntotal_writeback 0\ntotal_inactive_file " +
           std::to_string(inactive * MB) + "\ntotal_active_file " + std::to_string(active * MB) + "\n";
  };
  // The v1 no-limit value, which must come out as no Max.
  const std::string noLimit = "9223372036854771712\n";
  using Bytes = std::optional<std::uint64_t>;
  struct Level {
    Bytes max;
    // holds is the level's usage less the page cache the kernel can reclaim.
    std::uint64_t holds;
  };
  struct Case {
    const char* name;
    std::string procSelfCgroup;
    std::vector<std::pair<std::string, std::string>> files;
    std::vector<Level> levels;
  };
  // Traces in MB: 256 used with 180 inactive, 60 active (10 mapped) and 2 dirty holds 256 - (180 +
  // 60 - 10 - 2) = 28; 250 used with 100 inactive and 50 active, all mapped, holds 150; 10 used
  // beside 12 of cache clamps to 0; the v1 job holds 500 - (300 + 100 - 20) = 120. With both
  // versions the v2 level comes first, and with no memory controller no limit file is read.
  const Case cases[] = {
      {"v2: a limit filled with cache, most of it reclaimable",
       "0::/box\n",
       {{"box/memory.max", mb(256)}, {"box/memory.current", mb(256)}, {"box/memory.stat", v2Stat(180, 60, 10, 2)}},
       {{256 * MB, 28 * MB}}},
      {"v2: inactive cache only, the active all mapped",
       "0::/box\n",
       {{"box/memory.max", mb(256)}, {"box/memory.current", mb(250)}, {"box/memory.stat", v2Stat(100, 50, 80, 0)}},
       {{256 * MB, 150 * MB}}},
      {"v2: no memory.stat counts all the use",
       "0::/a/b\n",
       {{"a/memory.max", "max\n"}, {"a/memory.current", mb(90)}, {"a/b/memory.max", mb(100)},
        {"a/b/memory.current", mb(70)}},
       {{100 * MB, 70 * MB}, {std::nullopt, 90 * MB}}},
      {"v2: more cache than use (read at different moments)",
       "0::/box\n",
       {{"box/memory.max", mb(64)}, {"box/memory.current", mb(10)}, {"box/memory.stat", v2Stat(12, 0, 0, 0)}},
       {{64 * MB, 0}}},
      {"v1: its memory controller's hierarchy, up to the root",
       "9:name=systemd:/\n4:memory:/process_api/job\n1:cpu:/\n0::/\n",
       {{"memory/process_api/job/memory.limit_in_bytes", mb(512)},
        {"memory/process_api/job/memory.usage_in_bytes", mb(500)},
        {"memory/process_api/job/memory.stat", v1Stat(300, 100, 20)},
        {"memory/process_api/memory.limit_in_bytes", noLimit},
        {"memory/process_api/memory.usage_in_bytes", mb(900)},
        {"memory/memory.limit_in_bytes", mb(4096)},
        {"memory/memory.usage_in_bytes", mb(3000)},
        {"memory/memory.stat", v1Stat(1000, 0, 0)}},
       {{512 * MB, 120 * MB}, {std::nullopt, 900 * MB}, {4096 * MB, 2000 * MB}}},
      {"v1: memory mounted with another controller",
       "5:cpu,memory:/j\n",
       {{"cpu,memory/j/memory.limit_in_bytes", mb(128)}, {"cpu,memory/j/memory.usage_in_bytes", mb(128)},
        {"cpu,memory/j/memory.stat", v1Stat(100, 0, 0)}},
       {{128 * MB, 28 * MB}}},
      {"v1 and v2 both", "4:memory:/j\n0::/k\n",
       {{"memory/j/memory.limit_in_bytes", mb(300)}, {"memory/j/memory.usage_in_bytes", mb(30)},
        {"k/memory.max", mb(200)}, {"k/memory.current", mb(20)}},
       {{200 * MB, 20 * MB}, {300 * MB, 30 * MB}}},
      {"no memory controller", "4:cpu:/j\n", {{"cpu/j/memory.limit_in_bytes", mb(1)}}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string tmpl = (fs::temp_directory_path() / "lv_cgroups_XXXXXX").string();
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
    const fs::path mounts = tmpl;
    // Creates each file's folders first, since cases place files several levels deep.
    for (const auto& [file, text] : c.files) {
      fs::create_directories((mounts / file).parent_path());
      std::ofstream(mounts / file) << text;
    }
    // Parses the given /proc/self/cgroup text and reads each level under the mounts folder: v2
    // paths directly under it, v1 paths under the folder named by the controller list, such as
    // "memory" or "cpu,memory".
    const std::vector<platform::CgroupMemory> levels = platform::ReadProcessCgroups(c.procSelfCgroup, mounts);
    ASSERT_EQ(levels.size(), c.levels.size());
    for (std::size_t k = 0; k < levels.size(); ++k) {
      EXPECT_EQ(levels[k].Max, c.levels[k].max) << "level " << k;
      EXPECT_EQ(levels[k].Current, c.levels[k].holds) << "level " << k;
    }
    fs::remove_all(mounts);
  }
}

// ReadMemoryFacts must report a nonzero mapped size and the available memory; under a 64 MB
// address limit, the limit it reports must lie at or above the mapped size and at most 64 MB
// beyond it.
TEST(MemoryFacts, TheAddressLimitAndWhatIsMappedAreRead) {
  const platform::MemoryFacts facts = platform::ReadMemoryFacts();
  ASSERT_TRUE(facts.Mapped.has_value());
  EXPECT_GT(*facts.Mapped, 0u);
  EXPECT_TRUE(facts.Available.has_value());
  // InChild runs the lambda under the given address limit and hands back its string; an empty
  // string means every check passed.
  const std::string report = addresslimit::InChild(std::uint64_t{64} << 20, [] {
    const platform::MemoryFacts limited = platform::ReadMemoryFacts();
    if (!limited.AddressLimit || !limited.Mapped) return std::string("no limit or no mapped size read");
    if (*limited.AddressLimit < *limited.Mapped || *limited.AddressLimit - *limited.Mapped > (std::uint64_t{64} << 20))
      return std::string("the limit is not 64 MB above what is mapped");
    return std::string();
  });
  EXPECT_EQ(report, "");
}

// IsOutOfMemory counts bad_alloc, bad_array_new_length and length_error as running out of memory;
// a null pointer, other standard errors and a thrown int do not.
TEST(OutOfMemory, OnlyAFailedAllocationCounts) {
  EXPECT_FALSE(platform::IsOutOfMemory(nullptr));
  EXPECT_TRUE(platform::IsOutOfMemory(std::make_exception_ptr(std::bad_alloc())));
  EXPECT_TRUE(platform::IsOutOfMemory(std::make_exception_ptr(std::bad_array_new_length())));
  EXPECT_TRUE(platform::IsOutOfMemory(std::make_exception_ptr(std::length_error("vector::reserve"))));
  EXPECT_FALSE(platform::IsOutOfMemory(std::make_exception_ptr(std::out_of_range("row"))));
  EXPECT_FALSE(platform::IsOutOfMemory(std::make_exception_ptr(42)));
}

// RunWithProgress turns an out-of-memory failure in the worker into a cancelled result plus
// exactly one kOutOfMemoryMessage, without throwing.
TEST(OutOfMemory, ATaskWhoseMemoryRunsOutEndsAsCancelledWithTheMessage) {
  using Sheet = ProgressWindow::ProgressWindow;
  // Too large for any container: std::length_error.
  {
    FakeMessages messages;
    platform::WaitingProgressPresenter presenter;
    bool canceled = false;
    EXPECT_NO_THROW(canceled = platform::RunWithProgress(nullptr, "Create Atoms In Range",
                        [](Sheet&) {
                          std::vector<double> v;
                          // Asking for one more element than max_size makes reserve throw
                          // std::length_error.
                          v.reserve(v.max_size() + 1);
                        },
                        presenter));
    EXPECT_TRUE(canceled);
    EXPECT_EQ(messages.shown, std::vector<std::string>{platform::kOutOfMemoryMessage});
  }
  // Under a real address-space limit, an allocation beyond it.
  {
    // A 256 MB vector under a 64 MB limit cannot be allocated; the ran flag shows the failure came
    // from inside the task rather than before it started.
    const std::string report = addresslimit::InChild(std::uint64_t{64} << 20, [] {
      FakeMessages messages;
      platform::WaitingProgressPresenter presenter;
      bool ran = false;
      const bool canceled = platform::RunWithProgress(nullptr, "Set Atoms Positions",
          [&ran](Sheet&) {
            ran = true;
            std::vector<char> block(std::size_t{256} << 20, 'x');
            if (block.back() != 'x') std::abort();
          },
          presenter);
      std::string failed;
      // Failures are collected as text because the limited run can report only through its
      // returned string.
      if (!canceled) failed += "not ended as cancelled; ";
      if (messages.shown != std::vector<std::string>{platform::kOutOfMemoryMessage}) failed += "no message; ";
      if (!ran) failed += "the worker did not run; ";
      return failed;
    });
    EXPECT_EQ(report, "");
  }
}
