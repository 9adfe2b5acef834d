// The picture preview: built visible at 300 by 300; Init sizes it to the
// picture within the screen, or reports a missing picture and closes.
#include "ui/wPreview.h"

#include "FakeMessages.h"
#include "UiTestSupport.h"
#include "ui/Menu.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QPrinter>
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

TEST(PreviewWindow, PictureLargerThanTheScreenScrollsByWhatTheCanvasLacks) {
  const QSize s = QGuiApplication::primaryScreen()->geometry().size();
  QPointer<Preview> p = new Preview;
  p->Init(Solid(s.width() + 300, s.height() + 200));
  ASSERT_EQ(p->size(), QSize(s.width(), s.height() - 40));
  EXPECT_EQ(p->sbHorizontal->maximum(), s.width() + 300 - (s.width() - 15));
  EXPECT_EQ(p->sbVertical->maximum(), s.height() + 200 - (s.height() - 40 - 15));
  delete p;
}

TEST(PreviewWindow, CtrlDragPansThePictureWithinTheScrollRanges) {
  QPointer<Preview> p = new Preview;
  p->Init(Solid(600, 500));
  p->resize(215, 215);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(p));
  QGuiApplication::sync();
  ASSERT_EQ(p->sbHorizontal->maximum(), 400);
  p->sbHorizontal->setValue(50);
  p->sbVertical->setValue(50);
  QWidget* canvas = p->cPreview;

  // Without Ctrl the drag does nothing.
  QTest::mousePress(canvas, Qt::LeftButton, {}, QPoint(100, 100));
  QTest::mouseMove(canvas, QPoint(110, 90));
  QTest::mouseRelease(canvas, Qt::LeftButton, {}, QPoint(110, 90));
  EXPECT_EQ(p->sbHorizontal->value(), 50);
  EXPECT_EQ(p->sbVertical->value(), 50);

  // With Ctrl: 10 to the right lowers the horizontal value by 10, 20 up
  // raises the vertical one by 20; the values stop at 0.
  EXPECT_TRUE(p->cPreview_MouseDown(100, 100, true));
  p->cPreview_MouseDrag(110, 80);
  EXPECT_EQ(p->sbHorizontal->value(), 40);
  EXPECT_EQ(p->sbVertical->value(), 70);
  p->cPreview_MouseDrag(190, 80);
  EXPECT_EQ(p->sbHorizontal->value(), 0);
  EXPECT_FALSE(p->cPreview_MouseDown(100, 100, false));

  // The same through real events: the press with Ctrl, the drag without.
  p->sbHorizontal->setValue(50);
  QTest::mousePress(canvas, Qt::LeftButton, Qt::ControlModifier, QPoint(100, 100));
  QMouseEvent move(QEvent::MouseMove, QPointF(95, 100), canvas->mapToGlobal(QPointF(95, 100)), Qt::NoButton,
                   Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(canvas, &move);
  QTest::mouseRelease(canvas, Qt::LeftButton, {}, QPoint(95, 100));
  EXPECT_EQ(p->sbHorizontal->value(), 55);
  delete p;
}

TEST(PreviewWindow, PageSetupAndPrintShareThePageSettingsAndPrintThePicture) {
  Scratch scratch;
  const QString pdf = QString::fromStdString((scratch.dir / "printed.pdf").string());
  QPointer<Preview> p = new Preview;
  int dialogs = 0;
  p->PrintDialog = [&](QPrinter&) { return ++dialogs, false; };
  p->_FilePrint_Action();  // no picture: no dialog
  EXPECT_EQ(dialogs, 0);

  p->Init(Solid(120, 90, Qt::blue));
  p->_FilePrint_Action();  // cancelled: nothing printed
  EXPECT_EQ(dialogs, 1);
  EXPECT_FALSE(fs::exists(scratch.dir / "printed.pdf"));

  p->PageSetupDialog = [](QPrinter& printer) { printer.setPageOrientation(QPageLayout::Landscape); };
  p->_FilePageSetup_Action();
  p->PrintDialog = [&](QPrinter& printer) {
    EXPECT_EQ(printer.pageLayout().orientation(), QPageLayout::Landscape);  // the settings of Page Setup
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    return true;
  };
  p->_FilePrint_Action();
  std::ifstream in(scratch.dir / "printed.pdf", std::ios::binary);
  std::string head(5, '\0');
  in.read(head.data(), 5);
  EXPECT_EQ(head, "%PDF-");
  EXPECT_GT(fs::file_size(scratch.dir / "printed.pdf"), 500u);

  // The menu items are bound to the window and enabled while it is in front.
  p->show();
  QApplication::setActiveWindow(p);
  Menu::Instance().EnableMenuItems();
  EXPECT_TRUE(FilePrint()->isEnabled());
  EXPECT_TRUE(FilePageSetup()->isEnabled());
  EXPECT_FALSE(Menu::Instance().Dispatch(QStringLiteral("FileClose")));
  EXPECT_TRUE(WaitFor([&] { return p.isNull(); }));
}
