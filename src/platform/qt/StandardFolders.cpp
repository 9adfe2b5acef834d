/*
 * Asks Qt for the user's writable Documents and generic configuration folders and passes both to
 * mGlobals::SetStandardFolders as std::string.
 */
#include "platform/qt/StandardFolders.h"

#include <QStandardPaths>

#include "platform/Globals.h"

namespace platform {

void UseQtStandardFolders() {
  const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  const QString preferences = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
  mGlobals::SetStandardFolders(documents.toStdString(), preferences.toStdString());
}

} // namespace platform
