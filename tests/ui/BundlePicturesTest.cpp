// The pictures in the bundle: our own icons and logo, one shared object per
// accessor, retry while a file is missing, the cursor preparation and the
// standard cursor in place of a missing picture.
#include "ui/BundlePictures.h"

#include <QCursor>
#include <QFile>
#include <QPixmap>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace {

// A 16 by 16 RGB32 image in pure white by default, the background the icon rim rules work on.
QImage WhiteImage(int w = 16, int h = 16) {
  QImage image(w, h, QImage::Format_RGB32);
  image.fill(qRgb(255, 255, 255));
  return image;
}

TEST(BundlePicturesTest, TheFivePicturesAreInTheBundle) {
  const std::vector<std::pair<const char*, std::function<std::shared_ptr<Picture>()>>> icons = {
      {"IconMove", IconMove}, {"IconRotate", IconRotate}, {"iconRotateZ", iconRotateZ}, {"IconScale", IconScale}};
  for (const auto& [name, accessor] : icons) {
    SCOPED_TRACE(name);
    // Each accessor gives a 16 by 16 picture drawn in both pure black and pure white.
    std::shared_ptr<Picture> icon = accessor();
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->Width(), 16);
    EXPECT_EQ(icon->Height(), 16);
    // Black strokes on white.
    bool black = false, white = false;
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x) {
        black |= icon->Image.pixel(x, y) == qRgb(0, 0, 0);
        white |= icon->Image.pixel(x, y) == qRgb(255, 255, 255);
      }
    EXPECT_TRUE(black);
    EXPECT_TRUE(white);
    // The same object on every call.
    EXPECT_EQ(accessor().get(), icon.get());
  }
  std::shared_ptr<Picture> logo = LOGOPelmora();
  ASSERT_NE(logo, nullptr);
  // The logo must fit the about box's 205 by 60 canvas.
  EXPECT_LE(logo->Width(), 205);
  EXPECT_LE(logo->Height(), 60);
  EXPECT_EQ(LOGOPelmora().get(), logo.get());
  // The files are in the resources folder under their exact names.
  for (const char* file : {"IconMove.bmp", "IconRotate.bmp", "iconRotateZ.bmp", "IconScale.bmp", "LOGOPelmora.bmp"})
    EXPECT_TRUE(QFile::exists(BundleResourcesFolder() + "/" + file)) << file;
}

TEST(BundlePicturesTest, AChangeThroughOneReferenceIsSeenThroughEveryOther) {
  // IconScale's picture is shared for the whole run, so the test puts back both the mode and the
  // pixel it changed; otherwise later tests would see them.
  std::shared_ptr<Picture> first = IconScale();
  ASSERT_NE(first, nullptr);
  const int before = first->Transparent;
  const QRgb pixel = first->Image.pixel(0, 15);
  first->Transparent = 1;
  first->Image.setPixel(0, 15, qRgb(1, 2, 3));
  EXPECT_EQ(IconScale()->Transparent, 1);
  EXPECT_EQ(IconScale()->Image.pixel(0, 15), qRgb(1, 2, 3));
  first->Transparent = before;
  first->Image.setPixel(0, 15, pixel);
}

TEST(BundlePicturesTest, AMissingFileGivesNothingUntilItIsThere) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  PictureSlot slot("IconMove.bmp");
  // A missing file gives null on each call, and each call looks for the file again.
  EXPECT_EQ(slot.Get(dir.path()), nullptr);
  EXPECT_EQ(slot.Get(dir.path()), nullptr);

  ASSERT_TRUE(WhiteImage().save(dir.filePath("IconMove.bmp"), "BMP"));
  std::shared_ptr<Picture> read = slot.Get(dir.path());
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(read->Width(), 16);
  // Kept from then on, even when the file goes away.
  QFile::remove(dir.filePath("IconMove.bmp"));
  // Once read, the picture is kept: the same object comes back after the file is deleted.
  EXPECT_EQ(slot.Get(dir.path()).get(), read.get());
}

TEST(BundlePicturesTest, AnUnreadableFileOrNoFolderGivesNothing) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  QFile junk(dir.filePath("IconRotate.bmp"));
  ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
  // A file that starts like a BMP but cannot be decoded.
  junk.write("BM not really a picture");
  junk.close();
  PictureSlot unreadable("IconRotate.bmp");
  EXPECT_EQ(unreadable.Get(dir.path()), nullptr);
  PictureSlot noFolder("IconRotate.bmp");
  EXPECT_EQ(noFolder.Get(dir.filePath("NoSuchFolder")), nullptr);
  // A missing folder and an empty folder path give null as well.
  EXPECT_EQ(noFolder.Get(QString()), nullptr);
}

// InitIconPicture: rims of near-white round black strokes.
struct RimCase {
  const char* name;
  // Each case draws these pixels on a white 16 by 16 image, and expected lists only the pixels
  // InitIconPicture must change.
  std::vector<std::pair<QPoint, QRgb>> set;       // pixels put on a white picture
  std::vector<std::pair<QPoint, QRgb>> expected;  // pixels that differ from the set picture afterwards
};

TEST(BundlePicturesTest, InitIconPictureRimsBlackStrokes) {
  const QRgb black = qRgb(0, 0, 0);
  const QRgb rim = qRgb(254, 254, 254);
  // Only pure black at a non-border pixel rims its eight neighbours, and only the pure white ones
  // among them turn 254. In the (8, 8) case, the pixel at (9, 8) is 254 and not white, so it stays
  // as set and is left out of the list.
  std::vector<RimCase> cases = {
      {"black only at (0, 0): a border pixel is never a centre", {{{0, 0}, black}}, {}},
      {"black at (1, 1): its 3 by 3 block turns near-white",
       {{{1, 1}, black}},
       {{{0, 0}, rim}, {{1, 0}, rim}, {{2, 0}, rim}, {{0, 1}, rim}, {{2, 1}, rim}, {{0, 2}, rim}, {{1, 2}, rim},
        {{2, 2}, rim}}},
      {"RGB (1, 1, 1) is not black", {{{5, 5}, qRgb(1, 1, 1)}}, {}},
      {"RGB (255, 255, 254) is not white",
       {{{8, 8}, black}, {{9, 8}, qRgb(255, 255, 254)}},
       {{{7, 7}, rim}, {{8, 7}, rim}, {{9, 7}, rim}, {{7, 8}, rim}, {{7, 9}, rim}, {{8, 9}, rim}, {{9, 9}, rim}}},
      {"black at (14, 14) reaches row and column 15",
       {{{14, 14}, black}},
       {{{13, 13}, rim}, {{14, 13}, rim}, {{15, 13}, rim}, {{13, 14}, rim}, {{15, 14}, rim}, {{13, 15}, rim},
        {{14, 15}, rim}, {{15, 15}, rim}}},
  };
  for (const RimCase& c : cases) {
    SCOPED_TRACE(c.name);
    QImage image = WhiteImage();
    for (const auto& [p, rgb] : c.set) image.setPixel(p, rgb);
    Picture picture(image);
    InitIconPicture(&picture);
    // Preparing an icon always sets transparency mode 1, even when no rim is drawn.
    EXPECT_EQ(picture.Transparent, 1);
    QImage want = image;
    for (const auto& [p, rgb] : c.expected) want.setPixel(p, rgb);
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x)
        EXPECT_EQ(picture.Image.pixel(x, y), want.pixel(x, y)) << "pixel " << x << ", " << y;
  }
}

TEST(BundlePicturesTest, TransparencyModeOneDrawsPureWhiteTransparent) {
  QImage image = WhiteImage();
  image.setPixel(3, 3, qRgb(0, 0, 0));
  image.setPixel(4, 3, qRgb(254, 254, 254));
  Picture picture(image);
  // In mode 0 nothing is see-through. In mode 1 only pure white gets alpha 0, so the 254 rim stays
  // visible around the strokes.
  EXPECT_EQ(qAlpha(picture.ImageToDraw().pixel(0, 0)), 255);
  picture.Transparent = 1;
  const QImage drawn = picture.ImageToDraw();
  EXPECT_EQ(qAlpha(drawn.pixel(0, 0)), 0);
  EXPECT_EQ(drawn.pixel(3, 3), qRgba(0, 0, 0, 255));
  EXPECT_EQ(drawn.pixel(4, 3), qRgba(254, 254, 254, 255));
}

TEST(BundlePicturesTest, CursorsFromTheIconsAndTheStandardCursorForAMissingOne) {
  // A prepared icon: its own cursor, hot spot (7, 7), white see-through.
  Picture prepared(IconMove()->Image);
  InitIconPicture(&prepared);
  // The hot spot is the cross's centre. The rimmed icon's white corner shows as see-through, and
  // the stroke at (7, 7) stays black.
  const QCursor cursor = CursorFromPicture(&prepared, 7, 7);
  EXPECT_EQ(cursor.shape(), Qt::BitmapCursor);
  EXPECT_EQ(cursor.hotSpot(), QPoint(7, 7));
  const QImage shown = cursor.pixmap().toImage();
  ASSERT_EQ(shown.size(), QSize(16, 16));
  EXPECT_EQ(qAlpha(shown.pixel(15, 15)), 0);       // a white corner
  EXPECT_EQ(shown.pixel(7, 7), qRgb(0, 0, 0));     // the centre of the cross

  // A picture that could not be read: start-up goes on with the arrow.
  QTemporaryDir dir;
  PictureSlot missing("IconScale.bmp");
  std::shared_ptr<Picture> none = missing.Get(dir.path());
  ASSERT_EQ(none, nullptr);
  // A null picture, from a file that could not be read, is accepted by InitIconPicture without
  // throwing and gives the standard arrow cursor, so start-up can go on.
  EXPECT_NO_THROW(InitIconPicture(none.get()));
  EXPECT_EQ(CursorFromPicture(none.get(), 7, 7).shape(), Qt::ArrowCursor);
}

} // namespace
