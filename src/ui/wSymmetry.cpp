/*
 * Builds the symmetry list window as a 13-column table and refills it from a model's operations.
 * The constructor makes the table, labels and sizes it, and shows the window. resizeEvent keeps
 * the table filling the window above a strip at the bottom. Show calls Fill and then brings the
 * window forward.
 */
#include "crystal/Model.h"
#include "ui/wSymmetry.h"

#include "util/NumberText.h"

#include <QTableWidget>

namespace wSymmetry {

namespace {
constexpr int kColumns = 13;
} // namespace

wSymmetry::wSymmetry(QWidget* parent) : ListWindow(QStringLiteral("Symmetry"), 500, 300, parent) {
  lSymmetry = new QTableWidget(0, kColumns, this);
  lSymmetry->setObjectName(QStringLiteral("lSymmetry"));
  lSymmetry->setGeometry(0, 0, 500, 286);
  lSymmetry->setHorizontalHeaderLabels({QStringLiteral("No"), QStringLiteral("XX"), QStringLiteral("XY"),
                                        QStringLiteral("XZ"), QStringLiteral("XT"), QStringLiteral("YX"),
                                        QStringLiteral("YY"), QStringLiteral("YZ"), QStringLiteral("YT"),
                                        QStringLiteral("ZX"), QStringLiteral("ZY"), QStringLiteral("ZZ"),
                                        QStringLiteral("ZT")});
  SetUpTable(*lSymmetry, kColumns, lSymmetry->viewport()->width());
  FitColumns(*lSymmetry);
  show();
}

void wSymmetry::resizeEvent(QResizeEvent* event) {
  ListWindow::resizeEvent(event);
  // std::max keeps the height at 0 when the window is less than 14 pixels high.
  lSymmetry->setGeometry(0, 0, width(), std::max(0, height() - 14));  // a 14-pixel strip below
}

void wSymmetry::Fill(const Model& model) {
  const auto count = static_cast<int>(model.Sym.Count());
  // clearContents drops the old items but keeps the header labels; a model with no operations
  // leaves zero rows.
  lSymmetry->clearContents();
  lSymmetry->setRowCount(count);
  for (int g = 0; g < count; ++g) {
    lSymmetry->setItem(g, 0, new QTableWidgetItem(QString::number(g + 1)));
    // j picks the output coordinate and k picks an input coordinate or the translation, so item
    // (j, k) goes to column 1 + k + 4 * j; for example, j = 1 and k = 3 give column 8, "YT".
    for (int j = 0; j < 3; ++j)
      for (int k = 0; k < 4; ++k)
        lSymmetry->setItem(g, 1 + k + 4 * j,
                           new QTableWidgetItem(QString::fromStdString(Str(model.Sym(k, j, static_cast<std::size_t>(g))))));
  }
  FitColumns(*lSymmetry);
}

void wSymmetry::Show(const Model& model) {
  Fill(model);
  show();
  raise();
}

} // namespace wSymmetry
