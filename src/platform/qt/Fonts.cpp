/*
 * Builds plain fonts sized in pixels, falling back to the system font of the wanted kind, and
 * measures text widths in them.
 */
#include "platform/qt/Fonts.h"

#include <QFontDatabase>
#include <QFontMetrics>

#include <algorithm>

namespace platform {

QFont FontOfSize(int size, FontKind kind, const char* family) {
  const QString name = family ? QString::fromUtf8(family) : QString();
  QFont font;
  if (!name.isEmpty() && QFontDatabase::hasFamily(name)) {
    font = QFont(name);
  } else {
    font = QFontDatabase::systemFont(kind == FontKind::Monospaced ? QFontDatabase::FixedFont
                                                                  : QFontDatabase::GeneralFont);
  }
  // Any size of 0 or below gets kSystemTextSize.
  font.setPixelSize(size > 0 ? size : kSystemTextSize);
  font.setBold(false);
  font.setItalic(false);
  font.setUnderline(false);
  return font;
}

int TextWidth(const QFont& font, const QString& text) {
  const QFontMetrics metrics(font);
  // The ink's right edge plus one can pass the advance when a glyph overhangs it, so the larger of
  // the two is taken.
  return std::max(metrics.horizontalAdvance(text), metrics.boundingRect(text).right() + 1);
}

} // namespace platform
