// The worksheet import allocates nothing per row: the model's atom array is
// reserved once, and the name buffer of the row being read is reused.
// Counts C++ allocations (operator new) while an import runs.
#include "WSTestSupport.h"

#include "CountingNew.h"
#include "FakeMessages.h"
#include "crystal/Model.h"
#include "import/WSToModelImporter.h"

#include <gtest/gtest.h>

namespace {

long AllocationsForImport(std::int64_t rows) {
  FakeMessages messages;
  wstest::TempFolder dir;
  const auto ws = wstest::WriteWS(dir / "t.WS1");
  wstest::WriteRDB(dir / "t.RDB", wstest::NumberedRows(rows));  // names A1 ... fit in place
  Model m;
  WSToModelImporterSub importer(false);
  const long allocations = countingnew::Count([&] { importer.ImportToModel(ws, m); }).allocations;
  EXPECT_EQ(m.Atoms.size(), static_cast<std::size_t>(rows));
  return allocations;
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
