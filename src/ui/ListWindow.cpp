/*
 * Provides the common frame of the list windows: a tool window of a given size, a read-only table
 * prepared by SetUpTable, columns widened by FitColumns, and a close that only hides. SetUpTable
 * sets equal starting widths, and FitColumns, run once rows are in the model, only ever widens
 * them, so it can be called again safely. closeEvent reads the Quitting flag of AppServices.
 */
#include "ui/ListWindow.h"

#include "platform/qt/Fonts.h"
#include "ui/AppServices.h"

#include <QCloseEvent>
#include <QHeaderView>
#include <QStyle>
#include <QTableView>

#include <algorithm>

ListWindow::ListWindow(const QString& title, int width, int height, QWidget* parent) : QWidget(parent) {
  // Qt::Tool keeps the window floating above its parent; once flags are set explicitly, only the
  // title-bar buttons listed here appear.
  setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                 Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint);
  setWindowTitle(title);
  // The 64-pixel floor keeps the window from being dragged down to nothing.
  setMinimumSize(64, 64);
  setMaximumSize(32000, 32000);
  resize(width, height);
}

void ListWindow::SetUpTable(QTableView& table, int columns, int tableWidth) {
  table.setFont(platform::FontOfSize(10));
  table.setEditTriggers(QAbstractItemView::NoEditTriggers);
  table.setSelectionBehavior(QAbstractItemView::SelectRows);
  table.setSelectionMode(QAbstractItemView::ExtendedSelection);
  table.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  table.setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  table.setSortingEnabled(false);
  table.setDragEnabled(false);
  table.setWordWrap(false);
  // Rows of one fixed height and no row headings: the view never asks the
  // model about rows it does not show.
  table.verticalHeader()->hide();
  table.verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  QHeaderView* header = table.horizontalHeader();
  header->setSectionResizeMode(QHeaderView::Interactive);
  header->setSortIndicatorShown(false);
  header->setStretchLastSection(false);
  // Integer division drops the remainder: 3 columns over 400 pixels give 133 each, leaving one
  // pixel unused.
  for (int c = 0; c < columns; ++c) table.setColumnWidth(c, tableWidth / columns);
}

void ListWindow::FitColumns(QTableView& table) {
  const QAbstractItemModel* model = table.model();
  if (model == nullptr) return;
  QHeaderView* header = table.horizontalHeader();
  const QFontMetrics metrics(table.font());
  // The item view leaves the focus frame's margin and one pixel on either
  // side of a cell's text.
  const int margin = 2 * (table.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &table) + 1) + 2;
  // An empty model reads no rows, so only the heading hints count.
  const int rows = std::min(model->rowCount(), kFitRows);
  for (int c = 0; c < model->columnCount(); ++c) {
    int width = header->sectionSizeHint(c);
    for (int r = 0; r < rows; ++r)
      width = std::max(width, metrics.horizontalAdvance(model->data(model->index(r, c)).toString()) + margin);
    if (table.columnWidth(c) < width) table.setColumnWidth(c, width);
  }
}

void ListWindow::closeEvent(QCloseEvent* event) {
  const AppServices* app = AppServices::Instance();
  // Without an AppServices instance, the window is treated as running and hides.
  if (app != nullptr && app->Quitting) {
    event->accept();
    return;
  }
  hide();
  // Ignoring the event keeps Qt from closing the widget, so its table and selection remain for the
  // next show.
  event->ignore();
}
