/*
 * Holds pixels converted to opaque RGB32 and derives a copy for drawing in which pure white can
 * turn transparent.
 */
#include "platform/qt/Picture.h"

#include <QFileInfo>
#include <QImageReader>

Picture::Picture(const QImage& image) : Image(image.convertToFormat(QImage::Format_RGB32)) {}

std::shared_ptr<Picture> Picture::Open(const QString& path) {
  QFileInfo info(path);
  if (!info.exists() || info.isDir()) return nullptr;
  QImageReader reader(path);
  QImage image = reader.read();
  if (image.isNull()) return nullptr;
  return std::make_shared<Picture>(image);
}

QImage Picture::ImageToDraw() const {
  if (Transparent != 1) return Image;
  QImage out = Image.convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < out.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
    for (int x = 0; x < out.width(); ++x)
      if ((line[x] & 0x00FFFFFFu) == 0x00FFFFFFu) line[x] = 0;
  }
  return out;
}
