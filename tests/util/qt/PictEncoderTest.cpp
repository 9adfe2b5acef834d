// The PICT writer, checked by reading its output back with a small,
// independent reader of the same layout.
#include "util/qt/PictEncoder.h"

#include "platform/RuntimeException.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Reads a PICT 2 file of the layout the writer promises; throws on anything else.
struct Pict {
  // Low 16 bits of the body length as the file states it; ReadPict compares it with the real body
  // length once everything else has been read.
  int picSize = 0;
  // Signed frame edges in the file's order: top, left, bottom, right. A 100 x 40 picture at the
  // origin reads 0, 0, 40, 100, so width() is 100 and height() is 40.
  int top = 0, left = 0, bottom = 0, right = 0;
  int packType = 0;
  int rowBytes = 0;
  std::vector<QRgb> pixels;  // row by row
  int width() const { return right - left; }
  int height() const { return bottom - top; }
  // Index y * width + x into the row-by-row vector; std::vector::at throws std::out_of_range for a
  // point outside the picture.
  QRgb at(int x, int y) const { return pixels.at(std::size_t(y) * width() + x); }
};

// Big-endian cursor over a borrowed byte array. Every read advances pos_ and throws
// std::runtime_error instead of reading past the end, so a truncated file fails ReadPict rather
// than yielding garbage.
class Reader {
public:
  explicit Reader(const QByteArray& b) : b_(b) {}
  int U8() {
    if (pos_ >= b_.size()) throw std::runtime_error("past the end");
    // The unsigned char cast keeps bytes of 0x80 and above in 0..255 instead of sign-extending
    // them.
    return static_cast<unsigned char>(b_[pos_++]);
  }
  int U16() { int hi = U8(); return hi << 8 | U8(); }
  // Two's complement reading of the 16 bits, so 0xFFFE gives -2.
  int S16() { return std::int16_t(U16()); }
  // The high half is held as uint32_t so that shifting it left by 16 cannot overflow int.
  std::uint32_t U32() { std::uint32_t hi = U16(); return hi << 16 | std::uint32_t(U16()); }
  void Expect16(int v, const char* what) {
    if (U16() != v) throw std::runtime_error(what);
  }
  void Expect32(std::uint32_t v, const char* what) {
    if (U32() != v) throw std::runtime_error(what);
  }
  void Rect(int& t, int& l, int& bo, int& r) { t = S16(); l = S16(); bo = S16(); r = S16(); }
  // Every rectangle in the header must repeat the picture frame exactly.
  void ExpectRect(const Pict& p, const char* what) {
    int t, l, bo, r;
    Rect(t, l, bo, r);
    if (t != p.top || l != p.left || bo != p.bottom || r != p.right) throw std::runtime_error(what);
  }
  QByteArray Take(int n) {
    if (pos_ + n > b_.size()) throw std::runtime_error("data past the end");
    QByteArray out = b_.mid(pos_, n);
    pos_ += n;
    return out;
  }
  qsizetype pos() const { return pos_; }
  qsizetype size() const { return b_.size(); }

private:
  // Only a reference is kept, so the array must outlive the Reader; in ReadPict the local body
  // does.
  const QByteArray& b_;
  qsizetype pos_ = 0;
};

// PackBits decoding of exactly `expected` bytes from `src`.
QByteArray UnpackBits(const QByteArray& src, int expected) {
  QByteArray out;
  int i = 0;
  while (i < src.size()) {
    const int n = std::int8_t(src[i++]);
    if (n >= 0) {
      out.append(src.mid(i, n + 1));
      i += n + 1;
    } else if (n != -128) {
      // For example, header 0xFE is -2, so the following byte is written 1 - (-2) = 3 times.
      out.append(QByteArray(1 - n, src[i++]));
    }
  }
  if (out.size() != expected) throw std::runtime_error("packed row has the wrong length");
  return out;
}

Pict ReadPict(const QByteArray& file) {
  if (file.size() < 512 || file.left(512) != QByteArray(512, '\0'))
    throw std::runtime_error("no 512-byte zero header");
  // The PICT data proper starts after the 512 zero bytes; all positions and picSize refer to this
  // body.
  const QByteArray body = file.mid(512);
  Reader r(body);
  Pict p;
  p.picSize = r.U16();
  r.Rect(p.top, p.left, p.bottom, p.right);
  r.Expect16(0x0011, "version opcode");
  r.Expect16(0x02FF, "version 2");
  r.Expect16(0x0C00, "header opcode");
  r.Expect16(0xFFFE, "extended header");
  r.Expect16(0, "reserved");
  r.Expect32(0x00480000, "hRes");
  r.Expect32(0x00480000, "vRes");
  r.ExpectRect(p, "header source rect");
  r.Expect32(0, "reserved");
  r.Expect16(0x009A, "DirectBitsRect");
  r.Expect32(0x000000FF, "baseAddr");
  // Bit 15 marks a pixel map and must be set. Bit 14 must be clear, which leaves 14 bits (at most
  // 0x3FFF = 16383) for the byte count of a row.
  const int rb = r.U16();
  if ((rb & 0x8000) == 0) throw std::runtime_error("not a pixel map");
  if ((rb & 0x4000) != 0) throw std::runtime_error("rowBytes overflows into the flag bits");
  p.rowBytes = rb & 0x3FFF;
  r.ExpectRect(p, "bounds");
  r.Expect16(0, "pmVersion");
  // Only 1 and 4 are accepted further on; any other value throws once the first row is read.
  p.packType = r.U16();
  r.Expect32(0, "packSize");
  r.Expect32(0x00480000, "pixmap hRes");
  r.Expect32(0x00480000, "pixmap vRes");
  r.Expect16(16, "pixelType");
  r.Expect16(32, "pixelSize");
  r.Expect16(3, "cmpCount");
  r.Expect16(8, "cmpSize");
  r.Expect32(0, "planeBytes");
  r.Expect32(0, "pmTable");
  r.Expect32(0, "pmReserved");
  r.ExpectRect(p, "srcRect");
  r.ExpectRect(p, "dstRect");
  r.Expect16(0, "srcCopy mode");
  const int w = p.width(), h = p.height();
  // Four bytes per pixel in the unpacked form: a width of 100 gives 400 rowBytes.
  if (p.rowBytes != 4 * w) throw std::runtime_error("rowBytes");
  p.pixels.reserve(std::size_t(w) * h);
  for (int y = 0; y < h; ++y) {
    // Rows shorter than 8 bytes are stored unpacked whatever packType says. Each pixel takes 4
    // bytes: an ignored first byte, then red, green and blue.
    if (p.packType == 1 || p.rowBytes < 8) {
      const QByteArray row = r.Take(p.rowBytes);
      for (int x = 0; x < w; ++x)
        p.pixels.push_back(qRgb(static_cast<unsigned char>(row[4 * x + 1]),
                                static_cast<unsigned char>(row[4 * x + 2]),
                                static_cast<unsigned char>(row[4 * x + 3])));
    } else if (p.packType == 4) {
      // The packed row is preceded by its byte count: 2 bytes when rowBytes exceeds 250, 1 byte
      // otherwise. A width of 63 gives 252 and a 2-byte count; a width of 13 gives 52 and a 1-byte
      // count.
      const int count = p.rowBytes > 250 ? r.U16() : r.U8();
      // Decoded, a packed row holds 3 * w bytes as planes: all reds, then all greens, then all
      // blues.
      const QByteArray row = UnpackBits(r.Take(count), 3 * w);
      for (int x = 0; x < w; ++x)
        p.pixels.push_back(qRgb(static_cast<unsigned char>(row[x]),
                                static_cast<unsigned char>(row[w + x]),
                                static_cast<unsigned char>(row[2 * w + x])));
    } else {
      throw std::runtime_error("unexpected packType");
    }
  }
  // Opcodes sit on even offsets, so one pad byte is skipped after pixel data of odd length.
  if (r.pos() % 2 != 0) r.U8();
  r.Expect16(0x00FF, "end opcode");
  if (r.pos() != r.size()) throw std::runtime_error("bytes after the end opcode");
  // Only 16 bits are stored, so the expected value is the body size modulo 65536; a body of 70000
  // bytes would give 4464.
  if (p.picSize != int(body.size() & 0xFFFF)) throw std::runtime_error("picSize");
  return p;
}

// A picture with flat areas, a gradient and noise, so runs and literals both occur.
QImage TestImage(int w, int h) {
  // A fixed seed makes the picture the same on every run. The seed advances for every pixel, flat
  // ones included, so the noise depends only on the pixel's position.
  QImage image(w, h, QImage::Format_RGB32);
  std::uint32_t seed = 12345;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      seed = seed * 1103515245u + 12345u;
      QRgb c;
      // Integer division splits the columns. With w = 13, columns 0 to 3 are white, 4 to 7 the
      // gradient and 8 to 12 noise; with w = 1, both bounds are 0 and the only column is noise.
      if (x < w / 3) c = qRgb(255, 255, 255);
      else if (x < 2 * w / 3) c = qRgb((x * 7) & 0xFF, (y * 5) & 0xFF, 0x80);
      else c = qRgb(int(seed >> 24), int((seed >> 16) & 0xFF), int((seed >> 8) & 0xFF));
      image.setPixel(x, y, c);
    }
  return image;
}

void ExpectSamePixels(const Pict& pict, const QImage& image) {
  ASSERT_EQ(pict.width(), image.width());
  ASSERT_EQ(pict.height(), image.height());
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      ASSERT_EQ(pict.at(x, y), image.pixel(x, y) | 0xFF000000u) << "pixel " << x << "," << y;
}

TEST(PictEncoder, PackBitsMatchesTheDocumentedExample) {
  const unsigned char in[] = {0xAA, 0xAA, 0xAA, 0x80, 0x00, 0x2A, 0xAA, 0xAA, 0xAA, 0xAA, 0x80, 0x00,
                              0x2A, 0x22, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA};
  const QByteArray packed = mFiles::PackBits(in, int(sizeof in));
  // Traced: three 0xAA become fe aa; the literals 80 00 2a become 02 plus the three bytes; four
  // 0xAA become fd aa; the ten closing 0xAA become f7 aa, because 0xF7 is -9 and 1 - (-9) = 10.
  EXPECT_EQ(packed.toHex(' '), QByteArray("fe aa 02 80 00 2a fd aa 03 80 00 2a 22 f7 aa"));
}

TEST(PictEncoder, PackBitsRoundTripsLongRunsAndLiterals) {
  std::vector<unsigned char> data;
  // One run header covers at most 1 - (-127) = 128 bytes, so 300 equal bytes need several runs.
  data.insert(data.end(), 300, 0x11);                        // longer than one run
  // Neighbouring values differ by 37 modulo 256, so no runs occur; 300 literals need more than one
  // literal header of at most 128 bytes.
  for (int i = 0; i < 300; ++i) data.push_back(static_cast<unsigned char>(i * 37));  // literals
  data.push_back(5);
  data.push_back(5);  // a pair at the end
  const QByteArray packed = mFiles::PackBits(data.data(), int(data.size()));
  const QByteArray back = UnpackBits(packed, int(data.size()));
  EXPECT_EQ(back, QByteArray(reinterpret_cast<const char*>(data.data()), qsizetype(data.size())));
  // Empty input packs to an empty result.
  EXPECT_TRUE(mFiles::PackBits(nullptr, 0).isEmpty());
}

struct PictCase {
  int width, height;
  mFiles::PictPacking packing;
  int expectedPackType;
};

// Google Test calls this to print a parameter in failure messages.
void PrintTo(const PictCase& c, std::ostream* os) {
  *os << c.width << " x " << c.height << " pixels, "
      << (c.packing == mFiles::PictPacking::ComponentRuns ? "packing" : "no packing")
      << " asked, packType " << c.expectedPackType << " expected";
}

// "100x40_Packed": readable names for the parameterised cases.
std::string PictCaseName(const ::testing::TestParamInfo<PictCase>& info) {
  const PictCase& c = info.param;
  return std::to_string(c.width) + "x" + std::to_string(c.height) +
         (c.packing == mFiles::PictPacking::ComponentRuns ? "_Packed" : "_Unpacked");
}

class PictRoundTrip : public ::testing::TestWithParam<PictCase> {};

TEST_P(PictRoundTrip, HeaderOpcodesAndEveryPixelReadBack) {
  const PictCase c = GetParam();
  const QImage image = TestImage(c.width, c.height);
  const QByteArray file = mFiles::EncodePICT(image, c.packing);
  Pict pict;
  // A throw stops the test here, so the checks below never run on a default Pict.
  ASSERT_NO_THROW(pict = ReadPict(file));
  EXPECT_EQ(pict.top, 0);
  EXPECT_EQ(pict.left, 0);
  EXPECT_EQ(pict.packType, c.expectedPackType);
  // The 512-byte header is even, and the body ends on an even offset because of the padding before
  // the end opcode.
  EXPECT_EQ(file.size() % 2, 0);
  ExpectSamePixels(pict, image);
}

INSTANTIATE_TEST_SUITE_P(
    PictEncoder, PictRoundTrip,
    ::testing::Values(
        PictCase{100, 40, mFiles::PictPacking::ComponentRuns, 4},  // 400 rowBytes: 2-byte counts
        PictCase{13, 7, mFiles::PictPacking::ComponentRuns, 4},    // 52 rowBytes: 1-byte counts
        PictCase{100, 40, mFiles::PictPacking::Unpacked, 1},
        PictCase{1, 5, mFiles::PictPacking::ComponentRuns, 1},     // rows under 8 bytes stay unpacked
        PictCase{63, 1, mFiles::PictPacking::ComponentRuns, 4},    // 252 rowBytes: 2-byte counts
        PictCase{mFiles::kPictMaxWidth, 2, mFiles::PictPacking::ComponentRuns, 4},  // widest
        PictCase{mFiles::kPictMaxWidth, 2, mFiles::PictPacking::Unpacked, 1}),
    PictCaseName);

TEST(PictEncoder, FlatPictureIsPackedSmallAndAlphaIsDropped) {
  QImage image(640, 480, QImage::Format_ARGB32);
  image.fill(qRgba(255, 255, 255, 255));
  image.setPixel(320, 240, qRgba(200, 10, 20, 255));
  image.setPixel(0, 0, qRgba(0, 0, 255, 0));  // transparent: its colour is kept, alpha dropped
  const QByteArray file = mFiles::EncodePICT(image);
  // Unpacked, the pixels alone would take 640 * 480 * 4 = 1,228,800 bytes; the bound is 30,720.
  EXPECT_LT(file.size(), 640 * 480 / 10);
  const Pict pict = ReadPict(file);
  EXPECT_EQ(pict.width(), 640);
  EXPECT_EQ(pict.height(), 480);
  EXPECT_EQ(pict.at(320, 240), qRgb(200, 10, 20));
  EXPECT_EQ(pict.at(319, 240), qRgb(255, 255, 255));
  EXPECT_EQ(pict.at(639, 479), qRgb(255, 255, 255));
  EXPECT_EQ(pict.at(0, 0), qRgb(0, 0, 255));
}

TEST(PictEncoder, RefusesNullAndOversizedPictures) {
  EXPECT_THROW(mFiles::EncodePICT(QImage()), NilObjectException);
  // rowBytes of a wider picture would run into the pixel map's flag bits.
  EXPECT_EQ(mFiles::kPictMaxWidth, 4095);
  EXPECT_THROW(mFiles::EncodePICT(QImage(mFiles::kPictMaxWidth + 1, 1, QImage::Format_RGB32)),
               UnsupportedFormatException);
  // 8192 * 4 = 32768 is 0x8000, the pixel-map flag itself.
  EXPECT_THROW(mFiles::EncodePICT(QImage(8192, 1, QImage::Format_RGB32)),
               UnsupportedFormatException);
  // Height is limited separately, by kPictMaxSide.
  EXPECT_THROW(mFiles::EncodePICT(QImage(1, mFiles::kPictMaxSide + 1, QImage::Format_RGB32)),
               UnsupportedFormatException);
}

}  // namespace
