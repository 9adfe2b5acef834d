#include "ui/ListWindow.h"

#include "platform/qt/Fonts.h"
#include "ui/AppServices.h"

#include <QCloseEvent>
#include <QHeaderView>
#include <QTableView>

ListWindow::ListWindow(const QString& title, int width, int height, QWidget* parent) : QWidget(parent) {
  setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                 Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint);
  setWindowTitle(title);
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
  for (int c = 0; c < columns; ++c) table.setColumnWidth(c, tableWidth / columns);
}

void ListWindow::closeEvent(QCloseEvent* event) {
  const AppServices* app = AppServices::Instance();
  if (app != nullptr && app->Quitting) {
    event->accept();
    return;
  }
  hide();
  event->ignore();
}
