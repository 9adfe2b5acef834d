#pragma once
// A picture as the program shares it: one object with its pixels and its
// transparency mode.  Every holder of the same object sees every change made
// through another holder.
#include <QImage>
#include <QString>

#include <memory>

class Picture {
public:
  // The pixels are kept as 32-bit RGB (opaque); pixel access reads and writes
  // them directly.
  explicit Picture(const QImage& image);

  // Reads a picture file (BMP, PNG, ...); nullptr when the file is missing or
  // cannot be read as a picture.
  static std::shared_ptr<Picture> Open(const QString& path);

  int Width() const { return Image.width(); }
  int Height() const { return Image.height(); }

  // The pixels as drawn: with Transparent == 1 every pure white pixel,
  // RGB (255, 255, 255), becomes fully transparent; any other mode draws
  // every pixel opaque.
  QImage ImageToDraw() const;

  QImage Image;
  // 0: opaque; 1: pure white is drawn as transparent.
  int Transparent = 0;
};
