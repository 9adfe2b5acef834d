// The worksheet import allocates nothing per row: the model's atom array is
// reserved once, and the name buffer of the row being read is reused.
// Counts C++ allocations (operator new) while an import runs.
#include "WSTestSupport.h"

#include "FakeMessages.h"
#include "crystal/Model.h"
#include "import/WSToModelImporter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
std::atomic<bool> gCounting{false};
std::atomic<long> gAllocations{0};
}  // namespace

void* operator new(std::size_t size) {
  if (gCounting.load(std::memory_order_relaxed)) gAllocations.fetch_add(1, std::memory_order_relaxed);
  if (size == 0) size = 1;
  if (void* p = std::malloc(size)) return p;
  throw std::bad_alloc();
}
// The replacement new takes its memory from malloc, so free is the match;
// GCC cannot see that through the replacement.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

namespace {

long AllocationsForImport(std::int64_t rows) {
  FakeMessages messages;
  wstest::TempFolder dir;
  const auto ws = wstest::WriteWS(dir / "t.WS1");
  wstest::WriteRDB(dir / "t.RDB", wstest::NumberedRows(rows));  // names A1 ... fit in place
  Model m;
  WSToModelImporterSub importer(false);
  gAllocations = 0;
  gCounting = true;
  importer.ImportToModel(ws, m);
  gCounting = false;
  EXPECT_EQ(m.Atoms.size(), static_cast<std::size_t>(rows));
  return gAllocations.load();
}

}  // namespace

TEST(WSImportAllocation, RowsDoNotAllocate) {
  AllocationsForImport(10);  // one-time set-up (element table and the like)
  const long small = AllocationsForImport(200);
  const long large = AllocationsForImport(20000);
  // The worksheet, the database connection and the one reserve cost the
  // same whatever the number of rows.
  EXPECT_EQ(large, small);
  EXPECT_LT(small, 1000);
}
