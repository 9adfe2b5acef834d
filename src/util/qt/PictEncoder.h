#pragma once
// QuickDraw PICT version 2 files, as classic Mac OS programs read them.
//
// Layout written: a 512-byte zero header, picSize (low 16 bits of the size of
// everything after the header), picFrame, the version opcode 0x0011 0x02FF,
// the extended version-2 header opcode 0x0C00 (72 dpi, the image's bounds),
// one DirectBitsRect opcode 0x009A holding the whole image as 32-bit direct
// pixels (srcCopy), and the end opcode 0x00FF.  Rows are stored unpacked
// (packType 1) or run-length packed per colour component (packType 4, each
// row's red, green and blue bytes packed with PackBits after a byte count).
#include <QByteArray>
#include <QImage>

namespace mFiles {

enum class PictPacking {
  Unpacked = 1,       // packType 1: 4 bytes per pixel (pad, red, green, blue)
  ComponentRuns = 4,  // packType 4: each row's R, G, B planes PackBits-encoded
};

// The largest height a PICT frame can hold (signed 16-bit coordinates).
inline constexpr int kPictMaxSide = 32767;
// The largest width: a pixel map's rowBytes (4 bytes a pixel) must stay
// below 0x4000, as its two top bits are flags.
inline constexpr int kPictMaxWidth = 0x3FFF / 4;

// The whole file, header included.  Alpha is dropped: the pixels are
// composited on nothing, as the framebuffer captures are opaque.  Rows that
// are shorter than 8 bytes (one pixel wide) are always stored unpacked, as
// the format requires.  Throws NilObjectException for a null image and
// UnsupportedFormatException for a width above kPictMaxWidth or a height
// above kPictMaxSide.
QByteArray EncodePICT(const QImage& image, PictPacking packing = PictPacking::ComponentRuns);

// PackBits run-length encoding of one block of bytes (as in the packed rows).
QByteArray PackBits(const unsigned char* data, int size);

}  // namespace mFiles
