// The frames of the windows as the display shows them: which of the close,
// minimise and maximise buttons each window's frame offers.
#include "ui/aboutBox.h"
#include "ui/wConfig.h"
#include "ui/wModelViewOpenGL.h"

#include "X11Windows.h"

#include <QPointer>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

TEST(WindowFrames, EachWindowOffersTheButtonsOfItsFrame) {
  struct Case {
    const char* window;
    std::function<QWidget*()> make;  // shown by the test, closed after it
    bool minimise;
    bool maximise;
  };
  std::unique_ptr<wModelViewOpenGL::wModelViewOpenGL> main;
  std::unique_ptr<wConfig::wConfig> settings;
  const Case cases[] = {
      {"model view", [&] { return (main = std::make_unique<wModelViewOpenGL::wModelViewOpenGL>()).get(); }, true,
       true},
      {"about box", [] { return aboutBox::Instance(); }, true, false},
      {"element settings", [&] { return (settings = std::make_unique<wConfig::wConfig>()).get(); }, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.window);
    QPointer<QWidget> w = c.make();
    ASSERT_NE(w, nullptr);
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
    // What the window asks of the window manager, and of the toolkit.
    const uitest::FrameButtons buttons = uitest::FrameButtonsOf(w->winId());
    EXPECT_TRUE(buttons.close);
    EXPECT_EQ(buttons.minimise, c.minimise);
    EXPECT_EQ(buttons.maximise, c.maximise);
    if (!c.maximise) {
      EXPECT_FALSE(w->windowHandle()->flags() & Qt::WindowMaximizeButtonHint);
    }
    w->hide();
  }
  // The about box goes when it closes.
  QPointer<aboutBox::aboutBox> about = aboutBox::Instance();
  about->close();
  EXPECT_TRUE(QTest::qWaitFor([&] { return about.isNull(); }, 5000));
}

}  // namespace
