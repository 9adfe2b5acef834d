/*
 * Keeps the long version text in a function-local static; an empty text, whether set or never set,
 * makes LongVersion fall back to the short one.
 */
#include "platform/qt/AppVersion.h"

#include <QCoreApplication>

namespace platform {

namespace {
QString& LongVersionSlot() {
  static QString text;
  return text;
}
} // namespace

QString ShortVersion() { return QCoreApplication::applicationVersion(); }

QString LongVersion() {
  const QString& text = LongVersionSlot();
  return text.isEmpty() ? QStringLiteral("Lumivane ") + ShortVersion() : text;
}

void SetLongVersion(const QString& text) { LongVersionSlot() = text; }

} // namespace platform
