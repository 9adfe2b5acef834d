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

// Keeps the heap's freed memory for reuse instead of handing it back to the
// system after every free, for programs that draw with a software OpenGL
// driver: such a driver allocates and frees its large per-frame buffers on
// every frame, and with the C library's default trimming each frame would
// fault those pages in (and clear them) anew.  Blocks of up to 32 MB come
// from the heap and freed heap memory is not returned; larger blocks (the
// model's own arrays) are still mapped and unmapped as before.  Call it once
// at start-up, before any thread or window exists.  Does nothing where the C
// library offers no such settings.
void KeepHeapForDrawing();

} // namespace platform
