#include "util/qt/PictEncoder.h"

#include "platform/RuntimeException.h"

#include <cstdint>
#include <string>

namespace mFiles {
namespace {

void Put16(QByteArray& out, int v) {
  const auto u = std::uint16_t(v);
  out.append(char(u >> 8));
  out.append(char(u & 0xFF));
}

void Put32(QByteArray& out, std::uint32_t v) {
  out.append(char(v >> 24));
  out.append(char((v >> 16) & 0xFF));
  out.append(char((v >> 8) & 0xFF));
  out.append(char(v & 0xFF));
}

// A QuickDraw Rect: top, left, bottom, right.
void PutRect(QByteArray& out, int top, int left, int bottom, int right) {
  Put16(out, top);
  Put16(out, left);
  Put16(out, bottom);
  Put16(out, right);
}

constexpr std::uint32_t kFixed72 = 0x00480000;  // 72.0 as a 16.16 fixed-point number

}  // namespace

QByteArray PackBits(const unsigned char* data, int size) {
  QByteArray out;
  out.reserve(size + size / 128 + 2);
  int i = 0;
  while (i < size) {
    // Length of the run of equal bytes starting at i (at most 128).
    int run = 1;
    while (i + run < size && run < 128 && data[i + run] == data[i]) ++run;
    if (run >= 3 || (run == 2 && i + run == size)) {
      out.append(char(1 - run));  // -(run - 1) as a signed byte
      out.append(char(data[i]));
      i += run;
      continue;
    }
    // A literal block: up to 128 bytes, ending before the next run of three.
    int start = i;
    int count = 0;
    while (i < size && count < 128) {
      if (i + 2 < size && data[i] == data[i + 1] && data[i] == data[i + 2]) break;
      ++i;
      ++count;
    }
    out.append(char(count - 1));
    out.append(reinterpret_cast<const char*>(data + start), count);
  }
  return out;
}

QByteArray EncodePICT(const QImage& image, PictPacking packing) {
  if (image.isNull()) throw NilObjectException("No picture to encode.");
  const int w = image.width();
  const int h = image.height();
  if (w > kPictMaxWidth || h > kPictMaxSide)
    throw UnsupportedFormatException("The picture is too large for a PICT file (" +
                                     std::to_string(w) + " x " + std::to_string(h) +
                                     " pixels; at most " + std::to_string(kPictMaxWidth) +
                                     " wide and " + std::to_string(kPictMaxSide) + " high).");
  const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
  const int rowBytes = w * 4;
  const bool packed = packing == PictPacking::ComponentRuns && rowBytes >= 8;

  QByteArray pic;  // everything after the 512-byte header
  pic.reserve(packed ? 1024 + h * (w * 3 / 2 + 4) : 1024 + h * rowBytes);
  Put16(pic, 0);  // picSize, filled in at the end
  PutRect(pic, 0, 0, h, w);
  Put16(pic, 0x0011);  // version opcode
  Put16(pic, 0x02FF);  // version 2
  // Extended version-2 header: version -2, reserved, hRes, vRes, source
  // rectangle, reserved.
  Put16(pic, 0x0C00);
  Put16(pic, -2);
  Put16(pic, 0);
  Put32(pic, kFixed72);
  Put32(pic, kFixed72);
  PutRect(pic, 0, 0, h, w);
  Put32(pic, 0);

  // DirectBitsRect: baseAddr, pixel map, source and destination rectangles,
  // transfer mode, pixel data.
  Put16(pic, 0x009A);
  Put32(pic, 0x000000FF);            // baseAddr of a direct pixel map
  Put16(pic, 0x8000 | rowBytes);     // rowBytes, high bit: a pixel map
  PutRect(pic, 0, 0, h, w);          // bounds
  Put16(pic, 0);                     // pmVersion
  Put16(pic, packed ? 4 : 1);        // packType
  Put32(pic, 0);                     // packSize
  Put32(pic, kFixed72);              // hRes
  Put32(pic, kFixed72);              // vRes
  Put16(pic, 16);                    // pixelType: RGBDirect
  Put16(pic, 32);                    // pixelSize
  Put16(pic, 3);                     // cmpCount
  Put16(pic, 8);                     // cmpSize
  Put32(pic, 0);                     // planeBytes
  Put32(pic, 0);                     // pmTable
  Put32(pic, 0);                     // pmReserved
  PutRect(pic, 0, 0, h, w);          // srcRect
  PutRect(pic, 0, 0, h, w);          // dstRect
  Put16(pic, 0);                     // mode: srcCopy

  QByteArray planes(w * 3, '\0');
  for (int y = 0; y < h; ++y) {
    const auto* line = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
    if (!packed) {
      for (int x = 0; x < w; ++x) {
        pic.append('\0');
        pic.append(char(qRed(line[x])));
        pic.append(char(qGreen(line[x])));
        pic.append(char(qBlue(line[x])));
      }
      continue;
    }
    auto* p = reinterpret_cast<unsigned char*>(planes.data());
    for (int x = 0; x < w; ++x) {
      p[x] = static_cast<unsigned char>(qRed(line[x]));
      p[w + x] = static_cast<unsigned char>(qGreen(line[x]));
      p[2 * w + x] = static_cast<unsigned char>(qBlue(line[x]));
    }
    const QByteArray row = PackBits(p, w * 3);
    if (rowBytes > 250)
      Put16(pic, int(row.size()));
    else
      pic.append(char(row.size()));
    pic.append(row);
  }
  if (pic.size() % 2 != 0) pic.append('\0');  // opcodes start on even offsets
  Put16(pic, 0x00FF);                          // end of picture

  const auto size = std::uint32_t(pic.size());
  pic[0] = char((size >> 8) & 0xFF);
  pic[1] = char(size & 0xFF);

  QByteArray file(512, '\0');
  file.append(pic);
  return file;
}

}  // namespace mFiles
