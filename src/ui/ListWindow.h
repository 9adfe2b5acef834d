#pragma once
// What the atom list and the symmetry-operation list share: a floating,
// resizable window that hides when closed while the program runs (closing
// for good only while the application quits), around one read-only table
// with a heading row, columns of equal width at the start that the user may
// resize, several rows selectable, no horizontal scroll bar, in
// "Lucida Grande" 10.
#include <QWidget>

class QTableView;

class ListWindow : public QWidget {
  Q_OBJECT
public:
  // `width` by `height`, at least 64 by 64, titled `title`; shown at once.
  ListWindow(const QString& title, int width, int height, QWidget* parent);

protected:
  // Sets up `table`, whose model is set, and gives its `columns` columns
  // equal widths over `tableWidth` pixels.
  static void SetUpTable(QTableView& table, int columns, int tableWidth);
  // Widens each column that is narrower than its heading or than the texts
  // of the first rows (at most kFitRows of them, so a long list is not read
  // whole); a column is never made narrower, so widths the user chose stay.
  static void FitColumns(QTableView& table);
  static constexpr int kFitRows = 100;
  void closeEvent(QCloseEvent* event) override;
};
