/*
 * Turns the text form of each file type into a Qt name filter, keeping the filter's order.
 */
#include "platform/qt/FileDialogFilter.h"

namespace platform {

QString NameFilter(const FileType& type) { return QString::fromStdString(type.ToString()); }

QStringList NameFilters(const FileTypeFilter& filter) {
  QStringList filters;
  filters.reserve(qsizetype(filter.Types.size()));
  for (const auto& type : filter.Types) filters << NameFilter(type);
  return filters;
}

}  // namespace platform
