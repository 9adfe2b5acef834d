#pragma once
// The atom list window ("Browser"): one row per atom with its running
// number, label, coordinates and element symbol, and the atom count below.
// The table is a view over a model that keeps the atoms in a few contiguous
// arrays and makes each cell's text only when the view shows it, so a list
// of millions of rows opens at once and scrolls smoothly.  The model-view
// window makes one on first use and calls Show with an atom array each time
// the menu item is chosen, and Fill while it is on screen when a load
// replaces the model.
#include "crystal/Atom.h"
#include "ui/ListWindow.h"

#include <QAbstractTableModel>

#include <atomic>
#include <cstdint>
#include <vector>

class QLabel;
class QTableView;

namespace wBrowser {

// The message when memory does not suffice for the list.
inline constexpr char kNoMemoryMessage[] = "There is not enough memory to list the atoms of this model.";

// The atoms as the table shows them: columns "No", "Name", "X", "Y", "Z",
// "Type".
class AtomTableModel : public QAbstractTableModel {
  Q_OBJECT
public:
  using QAbstractTableModel::QAbstractTableModel;

  // Takes a copy of the atoms' labels, coordinates and types (the array
  // itself is not kept); the view drops its rows and selection.  Memory
  // that runs out (std::bad_alloc) leaves the table as it was.
  void SetAtoms(const std::vector<Atom>& atoms);
  std::int64_t Count() const { return static_cast<std::int64_t>(m_aType.size()); }

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

  // How many cell texts have been made since the last SetAtoms.
  std::int64_t CellsMade() const { return m_iCellsMade.load(std::memory_order_relaxed); }

private:
  std::vector<char> m_aNames;            // every label, one after another
  std::vector<std::uint64_t> m_aNameEnd;  // the end of label i in m_aNames
  std::vector<double> m_aXYZ;            // x, y, z of atom i at 3i
  std::vector<int> m_aType;
  mutable std::atomic<std::int64_t> m_iCellsMade{0};
};

class wBrowser : public ListWindow {
  Q_OBJECT
public:
  // The window, 300 by 300, with an empty table and the count "^0"; shown
  // at once.
  explicit wBrowser(QWidget* parent = nullptr);

  // Refills the table and the count from the atoms; the window stays as it
  // is on screen (neither shown nor raised).
  void Fill(const std::vector<Atom>& atoms);
  // Fills the window and shows it in front, also when it was hidden.
  void Show(const std::vector<Atom>& atoms);

  QTableView* lBrowser = nullptr;
  AtomTableModel* Model = nullptr;
  QLabel* stNumAtoms = nullptr;
  QLabel* stAtoms = nullptr;

protected:
  void resizeEvent(QResizeEvent* event) override;
};

} // namespace wBrowser
