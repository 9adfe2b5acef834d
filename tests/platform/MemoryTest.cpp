// The memory hints never fail and leave the block usable.
#include "platform/Memory.h"

#include <gtest/gtest.h>

#include <vector>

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
    hint.apply(reinterpret_cast<char*>(written.data()) + 1, written.size() * sizeof(double) - 3);
    EXPECT_EQ(written.front(), 2.5);
    EXPECT_EQ(written[written.size() / 2], 2.5);
    EXPECT_EQ(written.back(), 2.5);

    std::vector<double> block;
    block.reserve(std::size_t{3} << 20);  // 24 MB, not yet written
    hint.apply(block.data(), block.capacity() * sizeof(double));
    block.assign(block.capacity(), 1.5);
    double sum = 0;
    for (double v : block) sum += v;
    EXPECT_EQ(sum, 1.5 * static_cast<double>(block.size()));
  }
}
