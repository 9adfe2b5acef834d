#pragma once
// The capture of the 3-D view as a picture (Save Image, Print).
//
// A QOpenGLWidget draws into a framebuffer object of its own and has no front
// buffer, so the capture reads that framebuffer, which holds the last frame
// shown.  OpenGL hands the pixels over bottom row first, each row w pixels of
// blue, green, red bytes followed by w mod 4 padding bytes (its default pack
// alignment of 4); PictureFromBottomUpBGR turns that into an upright picture.
#include <QImage>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "platform/qt/Picture.h"

class QOpenGLWidget;

namespace OpenGLModule {

// The bytes of a read-back of w x h pixels: h * (3 * w + w mod 4).
std::size_t CaptureBufferSize(int w, int h);

// The upright 32-bit picture of `rows` (bottom row first, BGR, padded as
// above): picture pixel (x, y) is surface pixel (x, h - 1 - y).  A buffer
// shorter than CaptureBufferSize(w, h) is refused with OutOfBoundsException.
QImage PictureFromBottomUpBGR(std::span<const std::uint8_t> rows, int w, int h);

// The picture of what `surface` shows, at its size in device pixels.  Makes
// the surface's context current and leaves it current.  Nullptr for a
// surface without a usable context.
std::shared_ptr<Picture> GetPictureFromOpenGLSurface(QOpenGLWidget& surface);

}  // namespace OpenGLModule
