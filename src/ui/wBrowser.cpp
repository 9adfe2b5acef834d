/*
 * Implements the atom browser. The model flattens an atom vector into parallel arrays: the label
 * bytes one after another with their end offsets, the coordinates interleaved, and the types. It
 * formats a cell's text only when the view asks for it through data. The window puts a table view
 * over that model and two labels under it, and moves them in resizeEvent. Fill and Show pass a new
 * atom vector through SetAtoms, update the count and refit the columns.
 */
#include "ui/wBrowser.h"

#include "crystal/mAtom.h"
#include "platform/qt/Fonts.h"
#include "util/NumberText.h"

#include <QLabel>
#include <QTableView>

#include <limits>

namespace wBrowser {

namespace {
constexpr int kColumns = 6;
} // namespace

// ---------------------------------------------------------- AtomTableModel

void AtomTableModel::SetAtoms(const std::vector<Atom>& atoms) {
  // The new arrays are made whole before the reset: memory that runs out
  // leaves the table as it was.
  const std::size_t n = atoms.size();
  // The label lengths are summed first so the names buffer is allocated once rather than grown as
  // labels are appended.
  std::size_t chars = 0;
  for (const Atom& a : atoms) chars += a.Name.size();
  std::vector<char> names;
  names.reserve(chars);
  std::vector<std::uint64_t> nameEnd(n);
  std::vector<double> xyz(3 * n);
  std::vector<int> type(n);
  for (std::size_t i = 0; i < n; ++i) {
    const Atom& a = atoms[i];
    names.insert(names.end(), a.Name.begin(), a.Name.end());
    // The ends are cumulative: labels "Fe" and "O1" give names "FeO1" with ends 2 and 4.
    nameEnd[i] = names.size();
    xyz[3 * i] = a.X;
    xyz[3 * i + 1] = a.Y;
    xyz[3 * i + 2] = a.Z;
    type[i] = a.Type;
  }
  // Only the swaps sit between begin and end of the reset, and vector swaps do not allocate, so
  // the view never sees a half-built model.
  beginResetModel();
  m_aNames.swap(names);
  m_aNameEnd.swap(nameEnd);
  m_aXYZ.swap(xyz);
  m_aType.swap(type);
  // The counter restarts so that CellsMade counts cells of this list only.
  m_iCellsMade.store(0, std::memory_order_relaxed);
  endResetModel();
}

int AtomTableModel::rowCount(const QModelIndex& parent) const {
  if (parent.isValid()) return 0;
  // A view counts rows in int: a list beyond that shows its first rows.
  return static_cast<int>(std::min<std::int64_t>(Count(), std::numeric_limits<int>::max()));
}

int AtomTableModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : kColumns; }

QVariant AtomTableModel::data(const QModelIndex& index, int role) const {
  if (role != Qt::DisplayRole || !index.isValid()) return {};
  const auto i = static_cast<std::size_t>(index.row());
  // A row past the stored atoms yields an empty value, not a read past the arrays.
  if (i >= m_aType.size()) return {};
  m_iCellsMade.fetch_add(1, std::memory_order_relaxed);
  switch (index.column()) {
    case 0:
      // The running number is one-based: row 0 shows "1".
      return QString::number(static_cast<qulonglong>(i) + 1);
    case 1: {
      // A label starts where the previous one ended, or at 0 for row 0. With "FeO1", row 1 reads 2
      // bytes from offset 2.
      const std::uint64_t begin = i == 0 ? 0 : m_aNameEnd[i - 1];
      return QString::fromUtf8(m_aNames.data() + begin, static_cast<qsizetype>(m_aNameEnd[i] - begin));
    }
    case 2:
    case 3:
    case 4:
      // Columns 2 to 4 pick offsets 0 to 2 of the atom's triple: row 2, column 4 (Z) reads
      // m_aXYZ[8].
      return QString::fromStdString(Str(m_aXYZ[3 * i + static_cast<std::size_t>(index.column() - 2)]));
    case 5:
      return QString::fromStdString(mAtom::AtomNoToName(m_aType[i]));
    default:
      return {};
  }
}

QVariant AtomTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
  static const char* const kHeadings[kColumns] = {"No", "Name", "X", "Y", "Z", "Type"};
  if (role != Qt::DisplayRole || orientation != Qt::Horizontal || section < 0 || section >= kColumns) return {};
  return QString::fromLatin1(kHeadings[section]);
}

// ---------------------------------------------------------------- wBrowser

wBrowser::wBrowser(QWidget* parent) : ListWindow(QStringLiteral("Browser"), 300, 300, parent) {
  Model = new AtomTableModel(this);
  lBrowser = new QTableView(this);
  lBrowser->setObjectName(QStringLiteral("lBrowser"));
  lBrowser->setModel(Model);
  lBrowser->setGeometry(0, 0, 300, 280);
  SetUpTable(*lBrowser, kColumns, lBrowser->viewport()->width());
  FitColumns(*lBrowser);

  const QFont font = platform::FontOfSize(0);
  stNumAtoms = new QLabel(QStringLiteral("^0"), this);
  stNumAtoms->setObjectName(QStringLiteral("stNumAtoms"));
  stNumAtoms->setAlignment(Qt::AlignCenter);
  stAtoms = new QLabel(QStringLiteral("Atoms"), this);
  stAtoms->setObjectName(QStringLiteral("stAtoms"));
  stAtoms->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  for (QLabel* label : {stNumAtoms, stAtoms}) label->setFont(font);
  setTabOrder(lBrowser, stNumAtoms);
  show();
}

void wBrowser::resizeEvent(QResizeEvent* event) {
  ListWindow::resizeEvent(event);
  // The table follows all four edges; the labels the left and bottom.
  lBrowser->setGeometry(0, 0, width(), std::max(0, height() - 20));
  stNumAtoms->setGeometry(1, height() - 20, 72, 20);
  stAtoms->setGeometry(80, height() - 20, 72, 20);
}

void wBrowser::Fill(const std::vector<Atom>& atoms) {
  Model->SetAtoms(atoms);
  // The count is taken from atoms.size(), not from rowCount, which is capped at the int maximum,
  // so the label shows the full number.
  stNumAtoms->setText(QString::number(static_cast<qulonglong>(atoms.size())));
  FitColumns(*lBrowser);
}

void wBrowser::Show(const std::vector<Atom>& atoms) {
  Fill(atoms);
  show();
  raise();
}

} // namespace wBrowser
