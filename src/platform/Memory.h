#pragma once
// Hints to the operating system about large memory blocks.
#include <cstddef>

namespace platform {

// Asks the system to back a large block that has been allocated but not yet
// written with large pages, so that filling it takes far fewer page faults.
// Only whole 2 MB stretches inside the block are affected.  A hint only: it
// does nothing where the system offers no such thing, and never fails.
void AdviseLargeBlock(void* begin, std::size_t bytes);

// Makes every page of an allocated block present and writable at once, so
// that the first writes into it take no page faults; the block's content is
// not changed.  It takes as long as the system needs to clear the pages, so
// callers run it on a thread of their own, ahead of the writes.  A hint
// only: it does nothing where the system offers no such thing, and never
// fails (a block freed meanwhile is simply not touched).
void PopulateBlock(void* begin, std::size_t bytes);

} // namespace platform
