// The about box: one instance at a time, its controls and texts, and the
// logo painted centred with white see-through, or nothing without a logo.
#include "ui/aboutBox.h"

#include "platform/qt/AppVersion.h"
#include "ui/BundlePictures.h"

#include "TextFits.h"

#include <QCoreApplication>
#include <QFrame>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

namespace {

// Installs a logo source for one test and puts the previous one back when the scope ends, so later
// tests get the bundle logo again.
class LogoScope {
public:
  explicit LogoScope(aboutBox::aboutBox::LogoSource source) : previous_(aboutBox::aboutBox::SetLogoSource(std::move(source))) {}
  ~LogoScope() { aboutBox::aboutBox::SetLogoSource(previous_); }

private:
  aboutBox::aboutBox::LogoSource previous_;
};

// The window as painted, with the canvas at (12, 12).
QImage Painted(aboutBox::aboutBox* box) {
  box->show();
  EXPECT_TRUE(QTest::qWaitForWindowExposed(box));
  // grab renders the window's widgets, so pixel positions are in window coordinates. The
  // conversion to RGB32 drops alpha and lets pixels compare with qRgb values.
  return box->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

void CloseAndSettle(aboutBox::aboutBox* box) {
  // The QPointer turns null once closing has destroyed the window, which is what the wait below
  // checks for.
  QPointer<aboutBox::aboutBox> gone = box;
  box->close();
  EXPECT_TRUE(QTest::qWaitFor([&] { return gone.isNull(); }, 1000));
}

TEST(AboutBoxTest, LongVersionTextIsTheRestAfterTheFirstCommaAndBlank) {
  // The text after the first comma followed by a blank; "A,B" has no such pair and so comes back
  // whole.
  EXPECT_EQ(aboutBox::aboutBox::LongVersionText("Version 1.2.3, build 45"), "build 45");
  EXPECT_EQ(aboutBox::aboutBox::LongVersionText("A, B, C"), "B, C");
  EXPECT_EQ(aboutBox::aboutBox::LongVersionText("A,B"), "A,B");
  EXPECT_EQ(aboutBox::aboutBox::LongVersionText(""), "");
}

TEST(AboutBoxTest, LogoOriginCentresThePicture) {
  EXPECT_EQ(aboutBox::aboutBox::LogoOrigin({205, 60}, {205, 60}), QPoint(0, 0));
  // The logo is centred: ((205-105)/2, (60-40)/2) gives (50, 10).
  EXPECT_EQ(aboutBox::aboutBox::LogoOrigin({205, 60}, {105, 40}), QPoint(50, 10));
  // A logo larger than the canvas gets a negative origin, (205-211)/2 = -3 and (60-64)/2 = -2, so
  // it is cut evenly on both sides.
  EXPECT_EQ(aboutBox::aboutBox::LogoOrigin({205, 60}, {211, 64}), QPoint(-3, -2));
}

TEST(AboutBoxTest, OneWindowAtATime) {
  aboutBox::aboutBox* first = aboutBox::Instance();
  first->Show();
  // While the window exists, Instance returns that same one.
  EXPECT_EQ(aboutBox::Instance(), first);
  QPointer<aboutBox::aboutBox> gone = first;
  first->PushButton1->click();  // OK closes the window, which goes away
  EXPECT_TRUE(QTest::qWaitFor([&] { return gone.isNull(); }, 1000));
  aboutBox::aboutBox* second = aboutBox::Instance();
  ASSERT_NE(second, nullptr);
  // Once the first window is gone, Instance makes a new one that stays hidden until Show is
  // called.
  EXPECT_FALSE(second->isVisible());  // a fresh window, shown by Show
  CloseAndSettle(second);
}

TEST(AboutBoxTest, WindowControlsAndTexts) {
  QCoreApplication::setApplicationVersion("1.2.3");
  // The long version's part after ", " is what LongVersion shows, as the table below expects
  // "build 45".
  platform::SetLongVersion("Lumivane 1.2.3, build 45");
  aboutBox::aboutBox* box = aboutBox::Instance();
  EXPECT_EQ(box->windowTitle(), "About Lumivane");
  EXPECT_EQ(box->size(), QSize(362, 186));
  EXPECT_EQ(box->minimumSize(), box->maximumSize());  // not resizable
  EXPECT_TRUE(box->windowFlags() & Qt::WindowStaysOnTopHint);
  EXPECT_TRUE(box->windowFlags() & Qt::WindowCloseButtonHint);
  EXPECT_TRUE(box->windowFlags() & Qt::WindowMinimizeButtonHint);
  EXPECT_FALSE(box->windowFlags() & Qt::WindowMaximizeButtonHint);

  struct Label {
    QLabel* label;
    QRect place;
    QString text;
    int pixels;
    Qt::Alignment horizontal;
    bool multiline;
  };
  // Expected place, text, pixel size, alignment and wrapping for each label. The disclaimer is
  // expected to be empty.
  const Label labels[] = {
      {box->StaticText1, {230, 12, 120, 26}, "Lumivane", 20, Qt::AlignRight, false},
      {box->ShortVersion, {270, 50, 80, 16}, "1.2.3", 11, Qt::AlignRight, false},
      {box->LongVersion, {220, 93, 130, 32}, "build 45", 11, Qt::AlignLeft, true},
      {box->lblDisclaimer, {12, 142, 250, 32}, "", 11, Qt::AlignLeft, true},
      {box->StaticText6, {12, 70, 205, 19}, "Pelmora", 16, Qt::AlignHCenter, false},
  };
  for (const Label& l : labels) {
    SCOPED_TRACE(l.label->objectName().toStdString());
    EXPECT_EQ(l.label->geometry(), l.place);
    EXPECT_EQ(l.label->text(), l.text);
    EXPECT_EQ(l.label->font().pixelSize(), l.pixels);  // pixels, whatever the screen's dpi
    EXPECT_FALSE(l.label->font().bold());
    EXPECT_EQ(l.label->alignment() & Qt::AlignHorizontal_Mask, l.horizontal);
    EXPECT_EQ(l.label->wordWrap(), l.multiline);
    EXPECT_EQ(l.label->palette().color(QPalette::WindowText), QColor(Qt::black));
    EXPECT_EQ(l.label->textInteractionFlags(), Qt::NoTextInteraction);
  }
  EXPECT_EQ(box->StaticText5->geometry(), QRect(12, 98, 190, 32));
  EXPECT_FALSE(box->StaticText5->text().isEmpty());
  EXPECT_EQ(box->Canvas1->geometry(), QRect(12, 12, 205, 60));
  EXPECT_EQ(box->Canvas1->focusPolicy(), Qt::NoFocus);
  EXPECT_EQ(box->Separator1->geometry(), QRect(12, 137, 287, 4));
  EXPECT_FALSE(box->Separator1->isEnabled());
  EXPECT_EQ(box->PushButton1->geometry(), QRect(289, 154, 61, 20));
  EXPECT_EQ(box->PushButton1->text(), "OK");
  EXPECT_FALSE(box->PushButton1->isDefault());
  EXPECT_FALSE(box->PushButton1->autoDefault());
  CloseAndSettle(box);
  // The long version is global state, so it is reset for the tests that follow.
  platform::SetLongVersion(QString());
}

TEST(AboutBoxTest, EveryTextFitsItsControlOnScreen) {
  // The program's own version texts.
  QCoreApplication::setApplicationVersion("1.0.0");
  // Uses the real Qt version, so the fit check covers the longest text the program shows.
  platform::SetLongVersion(QStringLiteral("Lumivane 1.0.0, Qt %1").arg(QString::fromLatin1(qVersion())));
  aboutBox::aboutBox* box = aboutBox::Instance();
  box->Show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(box));
  for (QLabel* label : {box->StaticText1, box->ShortVersion, box->LongVersion, box->StaticText5, box->StaticText6}) {
    EXPECT_FALSE(label->text().isEmpty()) << label->objectName().toStdString();
    EXPECT_TRUE(textfits::LabelFits(*label));
  }
  EXPECT_TRUE(textfits::ButtonFits(*box->PushButton1));
  textfits::SaveScreenshot(*box, "about-box");
  CloseAndSettle(box);
  platform::SetLongVersion(QString());
}

TEST(AboutBoxTest, ASmallLogoIsPaintedCentredWithWhiteSeeThrough) {
  auto logo = std::make_shared<Picture>([] {
    QImage image(105, 40, QImage::Format_RGB32);
    image.fill(qRgb(200, 0, 0));
    image.setPixel(1, 1, qRgb(255, 255, 255));
    return image;
  }());
  // The lambda hands the box the same shared picture each time, so the test can see what the box
  // changed on it.
  LogoScope scope([logo] { return logo; });
  aboutBox::aboutBox* box = aboutBox::Instance();
  const QImage shot = Painted(box);
  const QPoint canvas(12, 12);
  const QRgb red = qRgb(200, 0, 0);
  const QRgb background = shot.pixel(canvas + QPoint(0, 0));
  EXPECT_NE(background, red);
  // The 105 by 40 logo starts at (50, 10) and ends at (50+104, 10+39) = (154, 49). The pixels at
  // (49, 10), (155, 49) and (50, 50) lie just outside it.
  EXPECT_EQ(shot.pixel(canvas + QPoint(50, 10)), red);    // top left of the logo
  EXPECT_EQ(shot.pixel(canvas + QPoint(154, 49)), red);   // bottom right
  EXPECT_EQ(shot.pixel(canvas + QPoint(49, 10)), background);
  EXPECT_EQ(shot.pixel(canvas + QPoint(155, 49)), background);
  EXPECT_EQ(shot.pixel(canvas + QPoint(50, 50)), background);
  EXPECT_EQ(shot.pixel(canvas + QPoint(51, 11)), background);  // the white pixel lets the window show
  // Painting the logo has set the shared picture to transparency mode 1, which is why its white
  // pixel shows the background.
  EXPECT_EQ(logo->Transparent, 1);
  CloseAndSettle(box);
}

TEST(AboutBoxTest, TheBundleLogoIsPainted) {
  std::shared_ptr<Picture> logo = LOGOPelmora();
  ASSERT_NE(logo, nullptr);
  aboutBox::aboutBox* box = aboutBox::Instance();
  const QImage shot = Painted(box);
  // Places the bundle logo the way the box centres it, so each logo pixel can be compared at its
  // window position.
  const QPoint origin = QPoint(12, 12) + aboutBox::aboutBox::LogoOrigin({205, 60}, {logo->Width(), logo->Height()});
  int compared = 0;
  for (int y = 0; y < logo->Height(); y += 3)
    for (int x = 0; x < logo->Width(); x += 3) {
      const QRgb p = logo->Image.pixel(x, y);
      // White logo pixels are drawn see-through, so they show the window rather than themselves
      // and are skipped.
      if (p == qRgb(255, 255, 255)) continue;
      ++compared;
      EXPECT_EQ(shot.pixel(origin + QPoint(x, y)), p) << x << ", " << y;
    }
  // Sampling every third pixel must compare more than 100 pixels, so a mostly white logo cannot
  // pass without being checked.
  EXPECT_GT(compared, 100);
  CloseAndSettle(box);
}

TEST(AboutBoxTest, WithoutALogoTheCanvasStaysEmpty) {
  // A source that returns a null picture, as when the logo file cannot be read.
  LogoScope scope([] { return std::shared_ptr<Picture>(); });
  aboutBox::aboutBox* box = aboutBox::Instance();
  QImage shot;
  EXPECT_NO_THROW(shot = Painted(box));
  const QRgb background = shot.pixel(12, 12);
  // The canvas spans columns 12 to 216, since it is 205 wide, and every second pixel there must
  // equal its top-left corner.
  for (int y = 12; y < 70; y += 2)  // the label "Pelmora" starts at row 70
    for (int x = 12; x < 217; x += 2) ASSERT_EQ(shot.pixel(x, y), background) << x << ", " << y;
  // Painting again is as quiet.
  box->Canvas1->repaint();
  CloseAndSettle(box);
}

} // namespace
