// The memory a job may spend: the smallest of what the system can give
// (less the tenth kept free), what the address-space limit leaves (less
// the stacks of the threads a step may start) and what each cgroup's limit
// leaves.
#include "util/MemoryBudget.h"

#include "AddressLimit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>

namespace {

constexpr std::uint64_t kMB = std::uint64_t{1} << 20;
constexpr std::uint64_t kGB = std::uint64_t{1} << 30;

using Bytes = std::optional<std::uint64_t>;
constexpr Bytes kNone = std::nullopt;

platform::CgroupMemory Cgroup(Bytes max, std::uint64_t current) { return platform::CgroupMemory{max, current}; }

}  // namespace

TEST(MemoryBudget, TheSmallestOfAvailableLessATenthAddressSpaceLeftAndEachCgroupsLimitLeft) {
  struct Case {
    const char* name;
    platform::MemoryFacts facts;
    Bytes budget;
  };
  const Case cases[] = {
      {"nothing known", {}, kNone},
      {"available only: a tenth is kept free", {10 * kGB, kNone, kNone, {}}, 9 * kGB},
      {"a tenth of an odd count is rounded down", {1001, kNone, kNone, {}}, 901},
      {"nothing available", {0, kNone, kNone, {}}, 0},
      {"address limit less what is mapped", {100 * kGB, 4 * kGB, 1 * kGB, {}}, 3 * kGB},
      {"address limit, mapped not known", {100 * kGB, 4 * kGB, kNone, {}}, 4 * kGB},
      {"address limit all mapped", {100 * kGB, 4 * kGB, 4 * kGB, {}}, 0},
      {"address limit below what is mapped", {100 * kGB, 1 * kGB, 2 * kGB, {}}, 0},
      {"mapped without a limit counts for nothing", {10 * kGB, kNone, 50 * kGB, {}}, 9 * kGB},
      {"available is smaller than the address space left", {2 * kGB, 8 * kGB, 1 * kGB, {}}, 2 * kGB - 2 * kGB / 10},
      {"cgroup limit less its use", {100 * kGB, kNone, kNone, {Cgroup(2 * kGB, 512 * kMB)}}, 1536 * kMB},
      {"cgroup without a limit (\"max\")", {10 * kGB, kNone, kNone, {Cgroup(kNone, 50 * kGB)}}, 9 * kGB},
      {"cgroup over its limit", {10 * kGB, kNone, kNone, {Cgroup(1 * kGB, 2 * kGB)}}, 0},
      {"the tighter of two cgroups", {100 * kGB, kNone, kNone, {Cgroup(8 * kGB, 1 * kGB), Cgroup(4 * kGB, 3 * kGB)}},
       1 * kGB},
      {"a cgroup is the only fact", {kNone, kNone, kNone, {Cgroup(3 * kGB, 1 * kGB)}}, 2 * kGB},
      {"all three: the address space is tightest",
       {10 * kGB, 2 * kGB, 1536 * kMB, {Cgroup(4 * kGB, 1 * kGB)}}, 512 * kMB},
      {"all three: the cgroup is tightest", {10 * kGB, 8 * kGB, 1 * kGB, {Cgroup(4 * kGB, 3900 * kMB)}}, 196 * kMB},
      {"the threads' stacks are kept out of the address space left",
       {100 * kGB, 4 * kGB, 1 * kGB, {}, 128 * kMB}, 3 * kGB - 128 * kMB},
      {"the threads' stacks fill what the address limit leaves", {100 * kGB, 1 * kGB, 960 * kMB, {}, 128 * kMB}, 0},
      {"the threads' stacks without an address limit count for nothing", {10 * kGB, kNone, kNone, {}, 128 * kMB},
       9 * kGB},
      {"the threads' stacks and a cgroup", {100 * kGB, kNone, 1 * kGB, {Cgroup(2 * kGB, 1 * kGB)}, 128 * kMB},
       1 * kGB},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(util::MemoryBudget(c.facts), c.budget);
  }
}

TEST(MemoryBudget, AvailableMemoryIsTheBudgetUnderARealAddressLimit) {
  // The machine's own budget first: without a limit it keeps a tenth of
  // what is available free.
  const platform::MemoryFacts facts = platform::ReadMemoryFacts();
  ASSERT_TRUE(facts.Mapped.has_value());
  if (!facts.AddressLimit && facts.Available) {
    EXPECT_LE(util::AvailableMemory(), *facts.Available);
  }

  const std::string report = addresslimit::InChild(256 * kMB, [] {
    const platform::MemoryFacts limited = platform::ReadMemoryFacts();
    if (!limited.AddressLimit) return std::string("the child sees no address limit");
    const std::uint64_t budget = util::AvailableMemory();
    // The stacks of the threads a step may start are kept out, and what
    // the child maps grows a little after the limit was set; a machine
    // with less than that free keeps to its own.
    if (limited.ThreadStacks < 2 * kMB || limited.ThreadStacks > 128 * kGB)
      return "the threads' stacks are " + std::to_string(limited.ThreadStacks) + " bytes";
    const std::uint64_t room = 256 * kMB > limited.ThreadStacks + 56 * kMB ? 200 * kMB - limited.ThreadStacks : 0;
    const std::uint64_t free = limited.Available ? *limited.Available - *limited.Available / 10 : 0;
    if (budget > 256 * kMB - std::min(limited.ThreadStacks, 256 * kMB) || budget < std::min(room, free))
      return "the budget under a limit of 256 MB more than mapped is " + std::to_string(budget / kMB) + " MB";
    return std::string();
  });
  EXPECT_EQ(report, "");
}

TEST(MemoryBudget, ATestsSourceStandsInForTheFacts) {
  util::SetAvailableMemorySource([] { return std::uint64_t{12345}; });
  EXPECT_EQ(util::AvailableMemory(), 12345u);
  util::SetAvailableMemorySource({});
  EXPECT_NE(util::AvailableMemory(), 12345u);
}
