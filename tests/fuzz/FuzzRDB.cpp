// The worksheet import with its atom database.  The input is a worksheet
// followed by the bytes of its .RDB file, split where the SQLite header
// ("SQLite format 3" and a zero byte) first begins; an input that starts with
// the header (or holds none) is all database, beside a fixed crystal
// worksheet.  The worksheet is loaded into a scene as the program opens a
// worksheet from the suite (import, expansion of a crystal, render data).
// Each step that still runs after kStepLimit is cancelled, as a user would:
// a database can make a query that never ends (a view over an endless
// recursive query), and Cancel must stop it.  The importer's
// DatabaseException (rows that cannot be read) and the worksheet reader's
// IOException are expected outcomes; its other failures are messages.
#include "FuzzSupport.h"

#include "platform/RuntimeException.h"

#include <string_view>
#include <system_error>

namespace {

constexpr std::string_view kSQLiteHeader{"SQLite format 3\0", 16};

constexpr std::chrono::milliseconds kStepLimit{1000};

// A crystal (cell 5, 5, 5, 90, 90, 90; space group 0) with two operations.
constexpr std::string_view kWorksheet =
    "v4.0\n"
    "                                                           Fuzz specimen Title\n"
    "           5           5           5          90          90          90   Cells\n"
    "                  999: Special   2 Symmetry_Operation\n"
    "                                                  0       0 Atom_Parameters\n"
    "11   1  200 Selection_Control1\n"
    "     100           0           0           10.99  10Control2\n"
    "   1     0.5     1  100101 OutPut_Control\n"
    "   0   1   1   0   1   1 Numerical_Map_Range\n"
    "   0   1   0   1 Half_Tone_Range\n"
    "Preference\n"
    "0000010\n"
    "0\n"
    "0     0.55      1.3   0.8   0.7   0.6   0.5  0.45   0.4  0.35   0.2  0.15   0.1  Half_Tone\n"
    "       1.5         1 Dynamical_Calculation\n"
    "         4         0 Numeric_Output_Format\n"
    "Symmetry\n"
    "0\n"
    "0\n"
    "x,y,z;-x,-y,z+1/2\n"
    "END\n";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input = fuzz::Bytes(data, size);
  const std::size_t split = input.find(kSQLiteHeader);
  std::string_view worksheet = kWorksheet, database = input;
  if (split != std::string_view::npos && split > 0) {
    worksheet = input.substr(0, split);
    database = input.substr(split);
  }
  // Journals SQLite may have left beside the database of the last input.
  for (const char* name : {"fuzz.RDB-journal", "fuzz.RDB-wal", "fuzz.RDB-shm"}) {
    std::error_code ec;
    std::filesystem::remove(fuzz::Folder() / name, ec);
  }
  fuzz::WriteFile("fuzz.RDB", database);
  const auto file = fuzz::WriteFile("fuzz.WS1", worksheet);

  try {
    fuzz::LoadAsTheProgramDoes(fuzz::FileKind::Worksheet, file, kStepLimit);
  } catch (const DatabaseException&) {
  } catch (const IOException&) {
  }
  return 0;
}
