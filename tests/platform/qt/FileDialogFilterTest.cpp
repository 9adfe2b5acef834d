/*
 * Checks that file-type filters become Qt file-dialog name filters. Each kind gives "NAME (*.ext
 * *.EXT)" in the order joined with +. A Qt dialog keeps the list and selects the first, and the
 * ToString form split on ";;" matches the same list.
 */
#include "platform/qt/FileDialogFilter.h"

#include <QFileDialog>
#include <gtest/gtest.h>

namespace {

TEST(FileDialogFilter, PictureKindsBecomeDialogFiltersInOrder) {
  const FileTypeFilter filter =
      typesFiles::PNG() + typesFiles::JPEG() + typesFiles::TIFF() + typesFiles::PICT();
  const QStringList filters = platform::NameFilters(filter);
  EXPECT_EQ(filters, QStringList({"PNG (*.png *.PNG)", "JPEG (*.jpg *.JPG)", "TIFF (*.tif *.TIF)",
                                  "PICT (*.pct *.PCT)"}));

  QFileDialog dialog;
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setNameFilters(filters);
  EXPECT_EQ(dialog.nameFilters(), filters);
  EXPECT_EQ(dialog.selectedNameFilter(), filters.front());
  // The joined string form is the same list in Qt's ";;" notation.
  EXPECT_EQ(QString::fromStdString(filter.ToString()).split(";;"), filters);
}

TEST(FileDialogFilter, CifKindAsSingleFilter) {
  EXPECT_EQ(platform::NameFilter(FileTypes1::CIF()), QString("CIF (*.cif *.CIF)"));
  EXPECT_EQ(platform::NameFilters(FileTypes1::CIF()), QStringList{"CIF (*.cif *.CIF)"});
}

}  // namespace
