// The large-block hint never fails and leaves the block usable.
#include "platform/Memory.h"

#include <gtest/gtest.h>

#include <vector>

TEST(AdviseLargeBlock, IsOnlyAHint) {
  platform::AdviseLargeBlock(nullptr, 0);
  platform::AdviseLargeBlock(nullptr, std::size_t{64} << 20);

  std::vector<char> small(100, 'a');
  platform::AdviseLargeBlock(small.data(), small.size());
  EXPECT_EQ(small[99], 'a');

  // Content already written is kept.
  std::vector<double> written(std::size_t{1} << 20, 2.5);  // 8 MB
  platform::AdviseLargeBlock(written.data(), written.size() * sizeof(double));
  EXPECT_EQ(written.front(), 2.5);
  EXPECT_EQ(written[written.size() / 2], 2.5);
  EXPECT_EQ(written.back(), 2.5);

  std::vector<double> block;
  block.reserve(std::size_t{3} << 20);  // 24 MB, not yet written
  platform::AdviseLargeBlock(block.data(), block.capacity() * sizeof(double));
  block.assign(block.capacity(), 1.5);
  double sum = 0;
  for (double v : block) sum += v;
  EXPECT_EQ(sum, 1.5 * static_cast<double>(block.size()));
}
