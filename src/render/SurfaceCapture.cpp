/*
 * Reads the pixels of a QOpenGLWidget back into a Picture for saving or printing.
 * GetPictureFromOpenGLSurface measures the surface in device pixels and makes its context current.
 * A multisampled surface is handed to Qt's grabFramebuffer. Any other surface has its framebuffer
 * read as padded, bottom-up BGR rows into a buffer that CaptureBufferSize sizes, and
 * PictureFromBottomUpBGR turns those rows into an upright QImage.
 */
#include "render/SurfaceCapture.h"

#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QOpenGLWidget>

#include <cmath>
#include <string>
#include <vector>

#include "platform/RuntimeException.h"
#include "render/OpenGLDrawer.h"

namespace OpenGLModule {

std::size_t CaptureBufferSize(int w, int h) {
  if (w <= 0 || h <= 0) return 0;
  // Each row holds 3 * w bytes and then w mod 4 padding bytes, which brings it to a multiple of 4.
  // For w = 5 a row is 15 + 1 = 16 bytes.
  return static_cast<std::size_t>(h) * (3 * static_cast<std::size_t>(w) + static_cast<std::size_t>(w % 4));
}

QImage PictureFromBottomUpBGR(std::span<const std::uint8_t> rows, int w, int h) {
  if (w <= 0 || h <= 0) return QImage();
  if (rows.size() < CaptureBufferSize(w, h))
    throw OutOfBoundsException("A read-back of " + std::to_string(w) + " x " + std::to_string(h) + " pixels needs " +
                               std::to_string(CaptureBufferSize(w, h)) + " bytes, not " +
                               std::to_string(rows.size()) + ".");
  QImage picture(w, h, QImage::Format_RGB32);
  const std::uint8_t* p = rows.data();
  // The first row in the buffer is the bottom of the surface, so it fills the last scanline.
  for (int y = h - 1; y >= 0; --y) {
    auto* line = reinterpret_cast<QRgb*>(picture.scanLine(y));
    for (int x = 0; x < w; ++x, p += 3) line[x] = qRgb(p[2], p[1], p[0]);
    // Skips the row's padding so that p points at the start of the next row.
    p += w % 4;
  }
  return picture;
}

std::shared_ptr<Picture> GetPictureFromOpenGLSurface(QOpenGLWidget& surface) {
  const qreal ratio = surface.devicePixelRatioF();
  // The sizes are in device pixels, so that a high-density screen is read at full resolution. A
  // width of 100 at ratio 1.5 gives 150.
  const int w = static_cast<int>(std::lround(surface.width() * ratio));
  const int h = static_cast<int>(std::lround(surface.height() * ratio));
  // A surface without a context has never drawn anything.
  if (surface.context() == nullptr || !surface.context()->isValid()) return nullptr;
  // The context must be current before grabFramebuffer or any gl call.
  surface.makeCurrent();
  if (surface.format().samples() > 0) {
    // A multisampled framebuffer cannot be read directly; Qt resolves it.
    return std::make_shared<Picture>(surface.grabFramebuffer());
  }
  std::vector<std::uint8_t> rows(CaptureBufferSize(w, h));
  GLFunctions& gl = CurrentGL();
  surface.context()->functions()->glBindFramebuffer(GL_FRAMEBUFFER, surface.defaultFramebufferObject());
  gl.glReadBuffer(GL_COLOR_ATTACHMENT0);
  // Sets the row alignment to match the w mod 4 padding that CaptureBufferSize and
  // PictureFromBottomUpBGR expect.
  gl.glPixelStorei(GL_PACK_ALIGNMENT, 4);
  // A zero-sized surface gives an empty buffer and is not read, and PictureFromBottomUpBGR then
  // returns a null QImage.
  if (!rows.empty()) gl.glReadPixels(0, 0, w, h, GL_BGR, GL_UNSIGNED_BYTE, rows.data());
  return std::make_shared<Picture>(PictureFromBottomUpBGR(rows, w, h));
}

}  // namespace OpenGLModule
