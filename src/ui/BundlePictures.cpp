/*
 * Loads the bundled cursor and logo pictures from the compiled Qt resources. Each picture is read
 * once into its own cache slot. Cursor icons can be given a near-white rim around their black
 * strokes and then turned into mouse cursors.
 */
#include "ui/BundlePictures.h"

#include <QDir>
#include <QPixmap>

// The resources are compiled into this static library; registering them must
// happen outside any namespace.
static void RegisterBundleResources() {
  // The static local runs Q_INIT_RESOURCE only on the first call, however many accessors ask for
  // the folder.
  static const bool registered = [] {
    Q_INIT_RESOURCE(lumivane);
    return true;
  }();
  (void)registered;
}

QString BundleResourcesFolder() {
  RegisterBundleResources();
  return QStringLiteral(":/Resources");
}

std::shared_ptr<Picture> PictureSlot::Get(const QString& folder) {
  if (m_clPicture) return m_clPicture;
  // A failed read leaves m_clPicture empty. The next call tries the file again instead of keeping
  // the failure.
  if (folder.isEmpty() || !QDir(folder).exists()) return nullptr;
  m_clPicture = Picture::Open(QDir(folder).filePath(m_sFileName));
  return m_clPicture;
}

namespace {

std::shared_ptr<Picture> FromBundle(PictureSlot& slot) {
  return slot.Get(BundleResourcesFolder());
}

} // namespace

std::shared_ptr<Picture> IconMove() {
  // The function-local static gives each accessor its own slot, created on first call, so every
  // later call returns the same shared picture.
  static PictureSlot slot(QStringLiteral("IconMove.bmp"));
  return FromBundle(slot);
}

std::shared_ptr<Picture> IconRotate() {
  static PictureSlot slot(QStringLiteral("IconRotate.bmp"));
  return FromBundle(slot);
}

std::shared_ptr<Picture> iconRotateZ() {
  static PictureSlot slot(QStringLiteral("iconRotateZ.bmp"));
  return FromBundle(slot);
}

std::shared_ptr<Picture> IconScale() {
  static PictureSlot slot(QStringLiteral("IconScale.bmp"));
  return FromBundle(slot);
}

std::shared_ptr<Picture> LOGOPelmora() {
  static PictureSlot slot(QStringLiteral("LOGOPelmora.bmp"));
  return FromBundle(slot);
}

void InitIconPicture(Picture* picture) {
  if (!picture) return;
  QImage& image = picture->Image;
  const QRgb black = qRgb(0, 0, 0);
  const QRgb white = qRgb(255, 255, 255);
  const QRgb rim = qRgb(254, 254, 254);
  auto inside = [&](int x, int y) { return x >= 0 && y >= 0 && x < image.width() && y < image.height(); };
  // Centres are examined on rows and columns 1 to 14 only, so the
  // neighbourhood never leaves 0..15.
  for (int y = 1; y <= 14; ++y) {
    for (int x = 1; x <= 14; ++x) {
      // Only pure black centres count. The bounds test also keeps pictures smaller than 16 by 16
      // from being read outside the image.
      if (!inside(x, y) || image.pixel(x, y) != black) continue;
      for (int yy = y - 1; yy <= y + 1; ++yy)
        for (int xx = x - 1; xx <= x + 1; ++xx)
          if (inside(xx, yy) && image.pixel(xx, yy) == white) image.setPixel(xx, yy, rim);
    }
  }
  picture->Transparent = 1;
}

QCursor CursorFromPicture(const Picture* picture, int hotX, int hotY) {
  if (!picture) return QCursor(Qt::ArrowCursor);
  return QCursor(QPixmap::fromImage(picture->ImageToDraw()), hotX, hotY);
}
