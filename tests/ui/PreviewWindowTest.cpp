// The picture preview: built visible at 300 by 300; Init sizes it to the
// picture within the screen, or reports a missing picture and closes.
#include "ui/wPreview.h"

#include "FakeMessages.h"
#include "UiTestSupport.h"

#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QScrollBar>

using namespace uitest;
using Preview = wPreview::wPreview;

namespace {

const char* const kCannotOpen =
    "Could not open the specified image file.  File may be broken,44 or the memory may not be sufficuent.";

std::shared_ptr<Picture> Solid(int w, int h, QColor color = Qt::red) {
  QImage image(w, h, QImage::Format_RGB32);
  image.fill(color);
  return std::make_shared<Picture>(image);
}

} // namespace

TEST(PreviewWindow, OpensVisibleAt300By300) {
  QPointer<Preview> p = new Preview;
  EXPECT_TRUE(p->isVisible());
  EXPECT_EQ(p->size(), QSize(300, 300));
  EXPECT_EQ(p->minimumSize(), QSize(64, 64));
  EXPECT_TRUE(p->windowTitle().isEmpty());
  EXPECT_EQ(p->cPreview->geometry(), QRect(0, 0, 285, 285));
  EXPECT_EQ(p->sbVertical->geometry(), QRect(285, -1, 16, 287));
  EXPECT_EQ(p->sbHorizontal->geometry(), QRect(0, 284, 287, 16));
  for (QScrollBar* bar : {p->sbVertical, p->sbHorizontal}) {
    EXPECT_EQ(bar->minimum(), 0);
    EXPECT_EQ(bar->maximum(), 100);
    EXPECT_EQ(bar->pageStep(), 20);
  }
  EXPECT_TRUE(p->testAttribute(Qt::WA_DeleteOnClose));
  p->close();
  EXPECT_TRUE(WaitFor([&] { return p.isNull(); }));
}

TEST(PreviewWindow, NoPictureIsReportedAndTheWindowCloses) {
  FakeMessages messages;
  QPointer<Preview> p = new Preview;
  p->Init(nullptr);
  EXPECT_EQ(messages.shown, std::vector<std::string>{kCannotOpen});
  EXPECT_TRUE(WaitFor([&] { return p.isNull(); }));  // closed and gone
}

TEST(PreviewWindow, TakesThePictureSizeWithinTheScreen) {
  QScreen* screen = QGuiApplication::primaryScreen();
  ASSERT_NE(screen, nullptr);
  const QSize s = screen->geometry().size();  // 1600 by 1200 under the test server

  struct Case {
    QSize picture;
    QSize maximum;
    QSize window;
  };
  const std::vector<Case> cases = {
      {{100, 80}, {115, 95}, {115, 95}},                 // picture size plus 15
      {{285, 285}, {300, 300}, {300, 300}},              // the size it already has
      {{s.width() + 500, s.height()}, {s.width() + 515, s.height() + 15}, {s.width(), s.height() - 40}},
      {{21, 30}, {64, 64}, {64, 64}},                    // the minimum size holds
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.picture.width()) + "x" + std::to_string(c.picture.height()));
    QPointer<Preview> p = new Preview;
    p->Init(Solid(c.picture.width(), c.picture.height()));
    EXPECT_EQ(p->maximumSize(), c.maximum);
    EXPECT_EQ(p->size(), c.window);
    EXPECT_EQ(p->cPreview->size(), c.window - QSize(15, 15));
    delete p;
  }
}

TEST(PreviewWindow, ScrollRangesFollowTheWindowSize) {
  QPointer<Preview> p = new Preview;
  p->Init(Solid(400, 300));
  ASSERT_EQ(p->size(), QSize(415, 315));
  EXPECT_EQ(p->sbHorizontal->maximum(), 0);  // at its maximum size nothing scrolls
  EXPECT_EQ(p->sbVertical->maximum(), 0);
  p->resize(215, 165);
  EXPECT_EQ(p->sbHorizontal->maximum(), 400 - 200);
  EXPECT_EQ(p->sbVertical->maximum(), 300 - 150);
  p->sbHorizontal->setValue(200);
  p->resize(315, 165);  // larger: the value keeps within the new range
  EXPECT_EQ(p->sbHorizontal->maximum(), 100);
  EXPECT_EQ(p->sbHorizontal->value(), 100);
  delete p;
}

TEST(PreviewWindow, SmallPictureStandsAtTheTruncatedHalvesOffset) {
  EXPECT_EQ(Preview::Offset(50, 21), 15);  // 25 - 10, not 14
  EXPECT_EQ(Preview::Offset(49, 49), 0);
  EXPECT_EQ(Preview::Offset(100, 300), 0);

  QPointer<Preview> p = new Preview;
  p->Init(Solid(21, 30, Qt::blue));
  ASSERT_TRUE(QTest::qWaitForWindowExposed(p));
  const QImage shot = p->cPreview->grab().toImage();
  ASSERT_EQ(shot.size(), QSize(49, 49));
  const int x0 = Preview::Offset(49, 21), y0 = Preview::Offset(49, 30);
  EXPECT_EQ(x0, 14);
  EXPECT_EQ(y0, 9);
  EXPECT_EQ(shot.pixelColor(x0, y0), QColor(Qt::blue));
  EXPECT_EQ(shot.pixelColor(x0 + 20, y0 + 29), QColor(Qt::blue));
  EXPECT_NE(shot.pixelColor(x0 - 1, y0), QColor(Qt::blue));
  EXPECT_NE(shot.pixelColor(x0 + 21, y0), QColor(Qt::blue));
  delete p;
}

TEST(PreviewWindow, ScrolledPictureShowsItsOffsetPart) {
  // Left half red, right half green; scrolled to the right edge the canvas
  // shows green only.
  QImage image(600, 100, QImage::Format_RGB32);
  image.fill(Qt::red);
  for (int y = 0; y < 100; ++y)
    for (int x = 300; x < 600; ++x) image.setPixelColor(x, y, Qt::green);
  QPointer<Preview> p = new Preview;
  p->Init(std::make_shared<Picture>(image));
  p->resize(215, 115);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(p));
  // Every answer of the display server to the two resizes is in, so a late
  // one to the size Init set no longer undoes the second.
  QGuiApplication::sync();
  ASSERT_EQ(p->size(), QSize(215, 115));
  EXPECT_EQ(p->sbHorizontal->maximum(), 400);
  QImage shot = p->cPreview->grab().toImage();
  EXPECT_EQ(shot.pixelColor(0, 0), QColor(Qt::red));
  p->sbHorizontal->setValue(400);
  shot = p->cPreview->grab().toImage();
  EXPECT_EQ(shot.pixelColor(0, 0), QColor(Qt::green));
  EXPECT_EQ(shot.pixelColor(199, 99), QColor(Qt::green));
  delete p;
}
