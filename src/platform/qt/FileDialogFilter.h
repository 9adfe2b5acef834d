#pragma once
// File-type sets as Qt file-dialog name filters.
#include "platform/FileTypes.h"

#include <QString>
#include <QStringList>

namespace platform {

// "Name (*.ext *.EXT)": one kind as a QFileDialog name filter.
QString NameFilter(const FileType& type);
// One name filter per kind, in the filter's order (for QFileDialog::setNameFilters).
QStringList NameFilters(const FileTypeFilter& filter);

}  // namespace platform
