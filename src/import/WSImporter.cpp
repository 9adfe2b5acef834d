#include "import/WSImporter.h"

#include "util/MemoryBudget.h"

#include "crystal/mAtom.h"
#include "import/UnitCellCheck.h"
#include "platform/MsgBox.h"
#include "platform/RuntimeException.h"
#include "util/FileHelpers.h"
#include "util/NumberText.h"

#include <array>
#include <cmath>
#include <exception>
#include <limits>
#include <string_view>

namespace fs = std::filesystem;

namespace {

constexpr const char* kNoDatabase = "The database file could not be opened.";
constexpr const char* kNoAccess = "Error when accesing the DataBase";
constexpr const char* kNoAtoms = "There are no atoms to display";

constexpr const char* kCountQuery = "SELECT COUNT(*) FROM DA";
constexpr const char* kRowQuery = "SELECT * FROM DA ORDER BY exindex";

// Tables of fewer rows are read in one block, without progress or cancel.
constexpr std::int64_t kBlockedRows = 100;
constexpr int kBlocks = 10;

// An atomic number from a stored integer; values beyond the range of int
// saturate instead of wrapping into a valid-looking number.
int ToType(std::int64_t v) {
  if (v > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
  if (v < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
  return static_cast<int>(v);
}

// True when the value lies within the range of single precision (false for
// infinity and NaN).
bool InSingleRange(double v) { return std::fabs(v) <= std::numeric_limits<float>::max(); }

// A stored value as a message shows it: its first 40 characters.
std::string Shown(std::string_view value) {
  constexpr std::size_t kMax = 40;
  if (value.size() <= kMax) return std::string(value);
  return std::string(value.substr(0, kMax)) + "...";
}

}  // namespace

WSImporter::WSImporter(bool isStandAlone) : m_isStandAlone(isStandAlone) {}

double WSImporter::BytesPerImportedRow() { return 1.25 * 2.0 * static_cast<double>(sizeof(Atom)); }

WSImporter::~WSImporter() = default;

bool WSImporter::IsCanceled() { return m_bIsCanceled; }

bool WSImporter::IsQueryCanceled() { return false; }

fs::path WSImporter::DatabaseFileOf(const fs::path& worksheet) {
  const std::string name = worksheet.filename().string();
  return worksheet.parent_path() / (mFiles::GetWithoutExtension(name) + ".RDB");
}

std::string WSImporter::InvalidCellMessage(const std::array<double, 6>& cell) {
  return import::InvalidCellMessage(cell, "WorkSheet file");
}

void WSImporter::pSetScales() {
  m_dScaleX = m_dScaleY = m_dScaleZ = 1.0;
  const WorkSheet1& ws = *m_clWS;
  using Unit = WorkSheet1::eImportConvToFracUnit;
  const Unit unit = ws.GetImportConvToFracUnit();
  if (ws.m_isCrystal) {
    if (!ws.IsPhysicalScale) return;  // fractions, taken as they are
    m_dScaleX = 1.0 / ws.Cell[0];
    m_dScaleY = 1.0 / ws.Cell[1];
    m_dScaleZ = 1.0 / ws.Cell[2];
    double f = 1.0;
    if (unit == Unit::Nanometer && ws.Opt1 == 0)
      f = 10.0;  // nm coordinates in an Angstrom cell
    else if (unit == Unit::Angstrom && ws.Opt1 == 1)
      f = 0.1;  // Angstrom coordinates in a nm cell
    m_dScaleX *= f;
    m_dScaleY *= f;
    m_dScaleZ *= f;
  } else if (unit == Unit::Nanometer && !m_isStandAlone) {
    // Lengths are shown in Angstrom; the write-back scales the box back.
    m_dScaleX = m_dScaleY = m_dScaleZ = 10.0;
  }
}

void WSImporter::pFail(const std::string& message) {
  m_bIsFailed = true;
  MsgBox(message);
}

void WSImporter::Import(const fs::path& worksheet) {
  m_bIsFailed = false;
  bool finished = false;
  auto finish = [this, &finished] {
    finished = true;
    Finish();
  };

  try {
    // The worksheet; a reader failure has shown its own message and leaves
    // the worksheet as far as it was read.  A worksheet of the suite has
    // been read by the view already, which told of any problem and left the
    // view stand-alone then: the problems are listed here only for a
    // worksheet the view took as whole (one changed since).
    m_clWS = std::make_shared<WorkSheet1>();
    m_clWS->LoadFromFile(worksheet, !m_isStandAlone);
    NewWorkSheet(m_clWS);

    // A crystal's cell divides its coordinates and shapes the view.
    if (m_clWS->m_isCrystal) {
      const std::string bad = InvalidCellMessage(m_clWS->Cell);
      if (!bad.empty()) {
        pFail(bad);
        finish();
        return;
      }
    }
    pSetScales();

    if (!mDB::OpenDatabaseFile(DatabaseFileOf(worksheet), m_pDB)) {
      pFail(kNoDatabase);
      finish();
      return;
    }
    m_pDB->SetCancelCheck([this] { return IsQueryCanceled(); });

    m_clActiveAtom = Atom();
    mAtom::InitAtom();

    pReadAtoms(finish);
  } catch (...) {
    // Whatever ends the import closes the progress sheet first.
    if (!finished) finish();
    throw;
  }
}

void WSImporter::pReadAtoms(const std::function<void()>& finish) {
  std::int64_t n = 0;
  try {
    SQLiteStatement count = m_pDB->Prepare(kCountQuery);
    if (!count.Step()) throw DatabaseException("The atom count gave no row.");
    n = count.ColumnInt64(0);
  } catch (const DatabaseCanceledException&) {
    finish();
    return;
  } catch (const DatabaseException&) {
    // No table DA, or a table that cannot be read.
    pFail(kNoAccess);
    finish();
    return;
  }
  if (n < 1) {
    pFail(kNoAtoms);
    finish();
    return;
  }
  // A table (a view above all) may yield more rows than the memory holds:
  // refused before any is read.
  {
    const bool crystal = m_clWS && m_clWS->m_isCrystal;
    const double perRow = RowCost ? RowCost(n, crystal) : BytesPerImportedRow();
    const std::string refusal = util::MemoryRefusal(
        "The atom table of the database file", static_cast<double>(n), "atoms", static_cast<double>(n) * perRow,
        util::AvailableMemory(), "The atom table of the database file is unbounded.",
        "The file is too large to be shown.");
    if (!refusal.empty()) {
      pFail(refusal);
      finish();
      return;
    }
  }

  Start(n);
  try {
    // Any exception from here on leaves this scope, which closes the rows,
    // before Import raises Finish and passes it on.
    SQLiteStatement rs = m_pDB->Prepare(kRowQuery);
    if (n < kBlockedRows) {
      ProcessBlock(rs, n, 1);
    } else {
      const std::int64_t b = n / kBlocks;
      std::int64_t next = 1;
      std::int64_t read = 0;
      bool stopped = false;  // by a refused value or by Cancel
      for (int i = 0; i < kBlocks && !stopped; ++i) {
        stopped = !ProcessBlock(rs, b, next);
        if (stopped) break;
        next += b;
        read += b;
        UpdateProgress(read);
        stopped = IsCanceled();
      }
      if (!stopped && read < n) ProcessBlock(rs, n - read, next);
    }
  } catch (const DatabaseCanceledException&) {
  }
  finish();
}

bool WSImporter::ProcessBlock(SQLiteStatement& rs, std::int64_t rowCount, std::int64_t firstRow) {
  // Columns are found by name; any others are ignored.
  const int cName = rs.RequireColumn("Name");
  // The numbers of a row, each in its column and with the scale that brings
  // it into the scene's units.
  struct Number {
    const char* name;
    int column;
    double scale;
    double* into;
  };
  Atom& a = m_clActiveAtom;
  const std::array<Number, 5> numbers{{
      {"X", rs.RequireColumn("X"), m_dScaleX, &a.X},
      {"Y", rs.RequireColumn("Y"), m_dScaleY, &a.Y},
      {"Z", rs.RequireColumn("Z"), m_dScaleZ, &a.Z},
      {"Occupancy", rs.RequireColumn("Occupancy"), 1.0, &a.Occupancy},
      {"Thermal", rs.RequireColumn("Thermal"), 1.0, &a.Thermal},
  }};
  const int cType = rs.RequireColumn("AtmType");

  for (std::int64_t i = 0; i < rowCount; ++i) {
    if (!rs.Step())
      throw DatabaseException("The table DA ended at row " + Str(firstRow + i - 1) +
                              ", before the rows it counted.");
    a.Name.assign(rs.ColumnTextView(cName));  // keeps the name's buffer
    for (const Number& v : numbers) {
      const double stored = rs.ColumnDouble(v.column);
      *v.into = stored * v.scale;
      // Positions are kept in single precision later on: a value beyond it
      // would become an infinite position.
      if (!InSingleRange(stored) || !InSingleRange(*v.into)) {
        pFail("The number " + Shown(rs.ColumnTextView(v.column)) + " in column " + v.name + " of row " +
              Str(firstRow + i) + " of the database file is too large.");
        return false;
      }
    }
    a.Type = ToType(rs.ColumnInt64(cType));
    NewAtom(m_clActiveAtom, 0.0);
  }
  return true;
}
