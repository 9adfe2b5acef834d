// The atom list and the symmetry-operation list: their rows, refills, and
// hiding on close.
#include "ui/wBrowser.h"
#include "ui/wSymmetry.h"

#include "../scene/SceneTestSupport.h"
#include "ElementTableEnvironment.h"
#include "TextFits.h"
#include "UiTestSupport.h"
#include "crystal/Model.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QStyle>
#include <QTableView>
#include <QTableWidget>

using namespace uitest;

namespace {

using scenetest::At;

QString Cell(const QAbstractItemModel& model, int row, int column) {
  return model.data(model.index(row, column)).toString();
}

QStringList Headings(const QAbstractItemModel& model) {
  QStringList h;
  for (int c = 0; c < model.columnCount(); ++c) h << model.headerData(c, Qt::Horizontal).toString();
  return h;
}

// Every heading and cell text of the table shows whole: the column is at
// least as wide as the heading's size hint and as the text with the item
// view's margins; and the user may resize every column.
void ExpectColumnsFit(const QTableView& table) {
  const QAbstractItemModel& model = *table.model();
  const QHeaderView& header = *table.horizontalHeader();
  const QFontMetrics metrics(table.font());
  const int margin = 2 * (table.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &table) + 1);
  for (int c = 0; c < model.columnCount(); ++c) {
    SCOPED_TRACE(model.headerData(c, Qt::Horizontal).toString().toStdString());
    EXPECT_EQ(header.sectionResizeMode(c), QHeaderView::Interactive);
    EXPECT_GE(table.columnWidth(c), header.sectionSizeHint(c));
    for (int r = 0; r < model.rowCount(); ++r) {
      const QString text = model.data(model.index(r, c)).toString();
      EXPECT_GE(table.columnWidth(c), metrics.horizontalAdvance(text) + margin) << text.toStdString();
    }
  }
}

} // namespace

TEST(ListWindows, ColumnsOpenWideEnoughForValuesAndHeadingsAndKeepTheUsersWidths) {
  wBrowser::wBrowser atoms;
  ExpectColumnsFit(*atoms.lBrowser);  // the headings of the empty list
  atoms.Show({At("Si12345", 14, -0.1234567, 0.9876543, 12.34567), At("O1", 8, 1e-20, -123456.8, 0.5)});
  ASSERT_EQ(atoms.lBrowser->model()->rowCount(), 2);
  ExpectColumnsFit(*atoms.lBrowser);

  wSymmetry::wSymmetry symmetry;
  ExpectColumnsFit(*symmetry.lSymmetry);
  Model model;
  model.InitSymmetry(1, "x,y,z;x-y,x,z+1/6;-y,x-y,z+1/3");
  symmetry.Show(model);
  ASSERT_EQ(symmetry.lSymmetry->rowCount(), 3);
  ExpectColumnsFit(*symmetry.lSymmetry);

  // A width the user chose stays through the next Show.
  for (QTableView* table : {static_cast<QTableView*>(atoms.lBrowser), static_cast<QTableView*>(symmetry.lSymmetry)}) {
    table->horizontalHeader()->resizeSection(2, 170);
    EXPECT_EQ(table->columnWidth(2), 170);
  }
  atoms.Show({At("Na1", 11, 0.5, 0.5, 0.5)});
  symmetry.Show(model);
  EXPECT_EQ(atoms.lBrowser->columnWidth(2), 170);
  EXPECT_EQ(symmetry.lSymmetry->columnWidth(2), 170);
}

TEST(AtomList, RowsOfTheAtomsWithAnUnknownTypeAndASecondShow) {
  wBrowser::wBrowser w;
  EXPECT_TRUE(w.isVisible());
  EXPECT_EQ(w.windowTitle(), "Browser");
  EXPECT_EQ(w.size(), QSize(300, 300));
  EXPECT_TRUE(w.windowFlags() & Qt::Tool);  // floats above the document windows
  EXPECT_EQ(w.lBrowser->geometry(), QRect(0, 0, 300, 280));
  EXPECT_EQ(w.stNumAtoms->geometry(), QRect(1, 280, 72, 20));
  EXPECT_EQ(w.stAtoms->geometry(), QRect(80, 280, 72, 20));
  EXPECT_EQ(w.stNumAtoms->text(), "^0");
  EXPECT_TRUE(textfits::LabelFits(*w.stAtoms));
  EXPECT_TRUE(textfits::LabelFits(*w.stNumAtoms, QStringLiteral("1000000")));
  const QAbstractItemModel& model = *w.lBrowser->model();
  EXPECT_EQ(Headings(model), (QStringList{"No", "Name", "X", "Y", "Z", "Type"}));
  // Equal shares at the start, widened where a heading needs more.
  for (int c = 1; c < 6; ++c) EXPECT_GE(w.lBrowser->columnWidth(c), w.lBrowser->columnWidth(0));

  w.Show({At("Fe1", 26, 0.25, -1.5, 3), At("Xx9", -1, 0.1, 0.2, 0.3), At("O2", 8, 1e-20, 0, 123456.789)});
  EXPECT_EQ(w.stNumAtoms->text(), "3");
  ASSERT_EQ(model.rowCount(), 3);
  const QStringList first{Cell(model, 0, 0), Cell(model, 0, 1), Cell(model, 0, 2),
                          Cell(model, 0, 3), Cell(model, 0, 4), Cell(model, 0, 5)};
  EXPECT_EQ(first, (QStringList{"1", "Fe1", "0.25", "-1.5", "3", "Fe"}));
  EXPECT_EQ(Cell(model, 1, 1), "Xx9");
  EXPECT_EQ(Cell(model, 1, 5), "");  // no element of that number
  EXPECT_EQ(Cell(model, 2, 0), "3");
  EXPECT_EQ(Cell(model, 2, 2), "1e-20");
  EXPECT_EQ(Cell(model, 2, 4), "123456.8");

  // A second Show with fewer atoms: none of the old rows, no selection; the
  // close box only hides, and Show brings the same window back.
  w.lBrowser->selectAll();
  EXPECT_TRUE(w.close() == false);
  EXPECT_FALSE(w.isVisible());
  w.Show({At("Na1", 11, 0, 0, 0)});
  EXPECT_TRUE(w.isVisible());
  EXPECT_EQ(model.rowCount(), 1);
  EXPECT_EQ(Cell(model, 0, 1), "Na1");
  EXPECT_FALSE(w.lBrowser->selectionModel()->hasSelection());
  w.Show({});
  EXPECT_EQ(model.rowCount(), 0);
  EXPECT_EQ(w.stNumAtoms->text(), "0");

  FakeApp app;
  app.Quitting = true;
  EXPECT_TRUE(w.close());
}

TEST(AtomList, AMillionRowsOpenWithoutTouchingEveryRow) {
  std::vector<Atom> atoms(1000000, At("C1", 6, 0.5, 0.25, 0.125));
  atoms.back().Name = "Last";
  wBrowser::wBrowser w;
  w.Show(atoms);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  QApplication::processEvents();
  EXPECT_EQ(w.Model->Count(), 1000000);
  EXPECT_EQ(w.stNumAtoms->text(), "1000000");
  EXPECT_LT(w.Model->CellsMade(), 2000);  // only the rows on screen
  w.lBrowser->scrollToBottom();
  QApplication::processEvents();
  EXPECT_EQ(Cell(*w.lBrowser->model(), 999999, 1), "Last");
  EXPECT_LT(w.Model->CellsMade(), 4000);
}

TEST(SymmetryList, RowsOfTheIdentityAndOfAScrewOperation) {
  wSymmetry::wSymmetry w;
  EXPECT_TRUE(w.isVisible());
  EXPECT_EQ(w.windowTitle(), "Symmetry");
  EXPECT_EQ(w.size(), QSize(500, 300));
  EXPECT_EQ(w.lSymmetry->geometry(), QRect(0, 0, 500, 286));
  QStringList headings;
  for (int c = 0; c < w.lSymmetry->columnCount(); ++c) headings << w.lSymmetry->horizontalHeaderItem(c)->text();
  EXPECT_EQ(headings, (QStringList{"No", "XX", "XY", "XZ", "XT", "YX", "YY", "YZ", "YT", "ZX", "ZY", "ZZ", "ZT"}));

  Model model;
  model.InitSymmetry(1, "x,y,z;-x,y+1/2,-z");
  w.Show(model);
  w.Show(model);  // twice: the rows are not doubled
  ASSERT_EQ(w.lSymmetry->rowCount(), 2);
  const auto row = [&](int r) {
    QStringList cells;
    for (int c = 0; c < 13; ++c) cells << w.lSymmetry->item(r, c)->text();
    return cells;
  };
  EXPECT_EQ(row(0), (QStringList{"1", "1", "0", "0", "0", "0", "1", "0", "0", "0", "0", "1", "0"}));
  EXPECT_EQ(row(1), (QStringList{"2", "-1", "0", "0", "0", "0", "1", "0", "0.5", "0", "0", "-1", "0"}));
  EXPECT_EQ(w.lSymmetry->editTriggers(), QAbstractItemView::NoEditTriggers);

  // Closed, then shown again filled; wider window, wider list, same strip.
  EXPECT_FALSE(w.close());
  EXPECT_FALSE(w.isVisible());
  Model none;
  w.Show(none);
  EXPECT_TRUE(w.isVisible());
  EXPECT_EQ(w.lSymmetry->rowCount(), static_cast<int>(none.Sym.Count()));
  w.resize(700, 400);
  EXPECT_EQ(w.lSymmetry->geometry(), QRect(0, 0, 700, 386));
}
