// The progress sheet on screen, with real worker threads.
#include "platform/qt/ProgressSheet.h"
#include "platform/RuntimeException.h"
#include "util/Formatting.h"

#include "TextFits.h"
#include "X11Windows.h"

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>
#include <vector>

using Sheet = ProgressWindow::ProgressWindow;
using namespace std::chrono_literals;

namespace {

// The progress sheet on screen, if any.
platform::ProgressSheet* VisibleSheet() {
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (auto* sheet = qobject_cast<platform::ProgressSheet*>(w); sheet && sheet->isVisible()) return sheet;
  }
  return nullptr;
}

// Waits on a worker thread (a bounded time) until the condition holds.
template <typename F>
bool WaitFor(F condition, std::chrono::milliseconds limit = 20s) {
  auto end = std::chrono::steady_clock::now() + limit;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(2ms);
  }
  return true;
}

// Counts the window system's client messages (a close request is one) that
// reach the program while it exists.
class ClientMessages : public QAbstractNativeEventFilter {
public:
  ClientMessages() { QCoreApplication::instance()->installNativeEventFilter(this); }
  ~ClientMessages() override { QCoreApplication::instance()->removeNativeEventFilter(this); }
  bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
    if (type == "xcb_generic_event_t" &&
        (static_cast<const xcb_generic_event_t*>(message)->response_type & 0x7f) == XCB_CLIENT_MESSAGE)
      ++count;
    return false;
  }
  int count = 0;
};

// Calls `step` on the UI thread every 10 ms (also while a modal sheet runs
// its own event loop) until it returns true.
class Poller {
public:
  explicit Poller(std::function<bool()> step) : step_(std::move(step)) {
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      if (step_()) timer_.stop();
    });
    timer_.start(10);
  }

private:
  std::function<bool()> step_;
  QTimer timer_;
};

class ProgressSheetTest : public ::testing::Test {
protected:
  void SetUp() override {
    platform::InstallQtProgressPresenter();
    parent_.resize(500, 400);
    parent_.setWindowTitle("owner");
    parent_.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&parent_));
  }
  void TearDown() override { platform::SetProgressPresenter(nullptr); }

  QWidget parent_;
};

} // namespace

TEST_F(ProgressSheetTest, ControlsTextsAndSizes) {
  Sheet state;
  platform::ProgressSheet sheet(state, &parent_);
  EXPECT_FALSE(sheet.isVisible());
  EXPECT_EQ(sheet.windowModality(), Qt::ApplicationModal);  // one job at a time
  // 300 by 84, wider by what the status label needs beyond its 130.
  const int wider = sheet.sStatus->width() - 130;
  EXPECT_GE(wider, 0);
  EXPECT_EQ(sheet.size(), QSize(300 + wider, 84));
  EXPECT_EQ(sheet.minimumSize(), sheet.size());
  EXPECT_EQ(sheet.maximumSize(), sheet.size());
  EXPECT_FALSE(sheet.windowFlags() & Qt::WindowCloseButtonHint);
  EXPECT_FALSE(sheet.windowFlags() & Qt::WindowMinMaxButtonsHint);
  EXPECT_EQ(sheet.windowTitle(), "");

  EXPECT_EQ(sheet.barProgress->geometry(), QRect(20, 25, 120, 12));
  EXPECT_EQ(sheet.barProgress->minimum(), 0);
  EXPECT_EQ(sheet.barProgress->maximum(), 100);
  EXPECT_EQ(sheet.barProgress->value(), 0);

  EXPECT_EQ(sheet.sStatus->geometry(), QRect(152, 21, 130 + wider, 20));
  EXPECT_EQ(sheet.sStatus->text(), "");
  EXPECT_TRUE(sheet.sStatus->alignment() & Qt::AlignLeft);
  EXPECT_FALSE(sheet.sStatus->wordWrap());
  EXPECT_EQ(sheet.sStatus->textInteractionFlags(), Qt::NoTextInteraction);
  EXPECT_EQ(sheet.sStatus->font().pixelSize(), 12);  // pixels, whatever the screen's dpi
  {
    // A monospaced font: narrow and wide letters take the same room.
    QFontMetrics metrics(sheet.sStatus->font());
    EXPECT_EQ(metrics.horizontalAdvance("iiii"), metrics.horizontalAdvance("MMMM"));
  }
  EXPECT_EQ(sheet.sStatus->palette().color(QPalette::WindowText), QColor(Qt::black));

  EXPECT_EQ(sheet.pbCancel->geometry(), QRect(211 + wider, 44, 69, 20));
  EXPECT_EQ(sheet.pbCancel->text(), "Cancel");
  EXPECT_FALSE(sheet.pbCancel->isDefault());
  EXPECT_FALSE(sheet.pbCancel->autoDefault());
  EXPECT_EQ(sheet.pbCancel->font().pixelSize(), 12);

  EXPECT_TRUE(sheet.UIUpdateTimer->isActive());  // from creation on
  EXPECT_EQ(sheet.UIUpdateTimer->interval(), 100);
  EXPECT_FALSE(sheet.UIUpdateTimer->isSingleShot());
}

TEST_F(ProgressSheetTest, EveryStatusTextFitsItsLabelOnScreen) {
  // Remaining times as the workers post them (elapsed ticks at half done),
  // from the first report's unknown time to four digits of minutes.
  struct Case {
    float elapsedTicks, fraction;
    const char* text;
  };
  const Case cases[] = {
      {0, 0, "Remaining time : -- sec"},
      {3600, 0.5f, "Remaining time : 60 sec"},
      {60 * 3540, 0.5f, "Remaining time : 59 min"},
      {60 * 59940, 0.5f, "Remaining time : 999 min"},
      {60 * 599940, 0.5f, "Remaining time : 9999 min"},
  };
  std::vector<QString> texts = {"Opening..."};
  for (const Case& c : cases) {
    EXPECT_EQ(mSubRoutines::FormatTicks(c.elapsedTicks, c.fraction), c.text);
    texts.push_back(QString::fromLatin1(c.text));
  }
  EXPECT_EQ(texts.back(), platform::ProgressSheet::kLongestStatusText);

  Sheet state;
  platform::ProgressSheet sheet(state, &parent_);
  sheet.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet));
  for (const QString& text : texts) {
    state.SetText(text.toStdString());
    ASSERT_TRUE(QTest::qWaitFor([&] { return sheet.sStatus->text() == text; }, 2000));
    EXPECT_TRUE(textfits::LabelFits(*sheet.sStatus));
  }
  EXPECT_TRUE(textfits::ButtonFits(*sheet.pbCancel));
  // The label stays clear of the sheet's right edge, as laid out.
  EXPECT_EQ(sheet.width() - sheet.sStatus->geometry().right() - 1, 18);
  textfits::SaveScreenshot(sheet, "progress-sheet");
  state.Finish();
  EXPECT_TRUE(QTest::qWaitFor([&] { return !sheet.isVisible(); }, 2000));
}

TEST_F(ProgressSheetTest, TimerCopiesValuesAndClosesAfterFinishWithoutCopyingTheLast) {
  Sheet state;
  platform::ProgressSheet sheet(state, &parent_);
  state.SetProgress(30);
  state.SetText("Remaining time : 20 sec");
  EXPECT_FALSE(state.IsActivated());
  sheet.show();
  sheet.activateWindow();
  EXPECT_TRUE(QTest::qWaitFor([&] { return state.IsActivated(); }, 2000));  // Activate
  // The timer's ticks copy the values.
  EXPECT_TRUE(QTest::qWaitFor([&] {
    return sheet.barProgress->value() == 30 && sheet.sStatus->text() == "Remaining time : 20 sec";
  }, 2000));
  EXPECT_EQ(sheet.barProgress->value(), 30);
  EXPECT_EQ(sheet.sStatus->text(), "Remaining time : 20 sec");

  // The close box and Escape do not close it.
  sheet.close();
  EXPECT_TRUE(sheet.isVisible());
  QTest::keyClick(&sheet, Qt::Key_Escape);
  EXPECT_TRUE(sheet.isVisible());
  EXPECT_TRUE(state.Canceled());  // Escape pressed Cancel

  // Values posted right before Finish are never shown.
  state.SetProgress(77);
  state.SetText("Remaining time : 2 sec");
  state.Finish();
  const int ticksBefore = platform::ProgressSheet::TickCount();
  EXPECT_TRUE(QTest::qWaitFor([&] { return !sheet.isVisible(); }, 5000));
  // The first tick after Finish closes the sheet.
  EXPECT_LE(platform::ProgressSheet::TickCount() - ticksBefore, 1);
  EXPECT_FALSE(sheet.UIUpdateTimer->isActive());
  EXPECT_EQ(sheet.barProgress->value(), 30);
  EXPECT_EQ(sheet.sStatus->text(), "Remaining time : 20 sec");
}

TEST_F(ProgressSheetTest, ClosingAfterFinishIsNoCancel) {
  Sheet state;
  platform::ProgressSheet sheet(state, &parent_);
  sheet.show();
  state.Finish();
  sheet.close();  // before the timer's tick
  EXPECT_FALSE(sheet.isVisible());
  EXPECT_FALSE(state.Canceled());
  EXPECT_FALSE(sheet.UIUpdateTimer->isActive());
}

TEST_F(ProgressSheetTest, ItsFrameHasNoButtonsAndAWindowManagersCloseIsCancel) {
  Sheet state;
  platform::ProgressSheet sheet(state, &parent_);
  sheet.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet));
  // The window as shown on the display.
  const Qt::WindowFlags flags = sheet.windowHandle()->flags();
  EXPECT_FALSE(flags & (Qt::WindowCloseButtonHint | Qt::WindowMinMaxButtonsHint | Qt::WindowFullscreenButtonHint));
  const uitest::FrameButtons buttons = uitest::FrameButtonsOf(sheet.winId());
  EXPECT_FALSE(buttons.minimise);
  EXPECT_FALSE(buttons.maximise);
  // A window manager may still offer to close it: that is Cancel, and the
  // sheet stays until the worker has finished.
  ASSERT_TRUE(uitest::CloseWindow(sheet.winId()));
  EXPECT_TRUE(QTest::qWaitFor([&] { return state.Canceled(); }, 5000));
  EXPECT_TRUE(sheet.isVisible());
  state.Finish();
  EXPECT_TRUE(QTest::qWaitFor([&] { return !sheet.isVisible(); }, 5000));
}

TEST_F(ProgressSheetTest, CancelButtonStopsTheWorkerAndTheOwnerReturnsTrue) {
  std::atomic<int> items{0};
  std::atomic<bool> workerSawCancel{false};
  std::atomic<bool> itemDone{false};
  bool sawValues = false, stillUpAfterCancel = false, rightTitle = false, rightParent = false;
  QPointer<platform::ProgressSheet> shown;
  int ticksAtCancel = 0;
  int phase = 0;
  Poller poller([&] {
    platform::ProgressSheet* sheet = VisibleSheet();
    if (phase == 0 && sheet && sheet->barProgress->value() == 42 &&
        sheet->sStatus->text() == "Remaining time : 2 sec") {
      sawValues = true;
      rightTitle = sheet->windowTitle() == "Create Atoms In Range";
      rightParent = sheet->parentWidget() == &parent_ && sheet->isModal();
      shown = sheet;
      QTest::mouseClick(sheet->pbCancel, Qt::LeftButton);
      ticksAtCancel = platform::ProgressSheet::TickCount();
      phase = 1;
    } else if (phase == 1 && workerSawCancel && platform::ProgressSheet::TickCount() >= ticksAtCancel + 2) {
      // The worker has seen the Cancel but not finished its current item:
      // the sheet, two ticks of its timer later, still waits for it.
      stillUpAfterCancel = shown && shown->isVisible();
      itemDone = true;
      phase = 2;
      return true;
    }
    return false;
  });

  bool canceled = platform::RunWithProgress(platform::AsWindow(&parent_), "Create Atoms In Range",
      [&](Sheet& state) {
        state.SetProgress(42);
        state.SetText("Remaining time : 2 sec");
        while (!state.Canceled() && items < 1000000) {
          ++items;
          std::this_thread::sleep_for(1ms);
        }
        workerSawCancel = state.Canceled();
        WaitFor([&] { return itemDone.load(); });  // finishing the current item
        state.Finish();
      });

  EXPECT_TRUE(canceled);
  EXPECT_TRUE(sawValues);
  EXPECT_TRUE(rightTitle);
  EXPECT_TRUE(rightParent);
  EXPECT_TRUE(stillUpAfterCancel);
  EXPECT_TRUE(workerSawCancel);
  EXPECT_LT(items.load(), 1000000);
  EXPECT_EQ(VisibleSheet(), nullptr);
}

// The window system's close (a window's close button) of a window of the
// program during a job is not lost: the window stays while the job runs and
// closes once it has ended, whether it is the window under the sheet or
// another one (the settings window while the main window's load runs); the
// program's other windows stay.
TEST_F(ProgressSheetTest, WindowClosedDuringTheJobClosesWhenTheJobEnds) {
  QWidget other;
  other.resize(200, 150);
  other.setWindowTitle("other");
  struct Case {
    const char* closed;  // the title of the window the window system closes
    QWidget* window;
    QWidget* stays;
  };
  const Case cases[] = {{"other", &other, &parent_}, {"owner", &parent_, &other}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.closed);
    for (QWidget* w : {&parent_, &other}) {
      w->show();
      ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
    }
    ClientMessages arrived;
    std::atomic<bool> taken{false};
    bool sent = false, upDuringTheJob = false;
    Poller poller([&] {
      if (!sent && VisibleSheet()) {
        sent = uitest::CloseWindow(QCoreApplication::applicationPid(), c.closed);
        return !sent;
      }
      // Once the window system's close has reached the program and been handled.
      if (sent && arrived.count > 0) {
        upDuringTheJob = c.window->isVisible() && VisibleSheet();
        taken = true;
        return true;
      }
      return false;
    });
    platform::RunWithProgress(platform::AsWindow(&parent_), "Create Atoms In Range", [&](Sheet& state) {
      WaitFor([&] { return taken.load(); });
      state.Finish();
    });
    EXPECT_TRUE(sent);
    EXPECT_TRUE(upDuringTheJob);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !c.window->isVisible(); }, 5000));
    EXPECT_TRUE(c.stays->isVisible());
  }
}

TEST_F(ProgressSheetTest, CancelAfterTheLastPollPressedTwiceStillReturnsTrue) {
  // The work is complete and the worker polls no more; the user presses
  // Cancel twice before the sheet closes: the owner returns True all the same.
  std::atomic<int> clicks{0};
  Poller poller([&] {
    platform::ProgressSheet* sheet = VisibleSheet();
    if (!sheet || sheet->barProgress->value() != 100) return false;
    QTest::mouseClick(sheet->pbCancel, Qt::LeftButton);
    QTest::mouseClick(sheet->pbCancel, Qt::LeftButton);
    clicks = 2;
    return true;
  });
  std::vector<int> done;
  bool canceled = platform::RunWithProgress(platform::AsWindow(&parent_), "Set Element Size",
      [&](Sheet& state) {
        for (int i = 0; i < 10; ++i) done.push_back(i);
        state.SetProgress(100);
        WaitFor([&] { return clicks.load() == 2; });
        state.Finish();
      });
  EXPECT_EQ(clicks.load(), 2);
  EXPECT_TRUE(canceled);
  EXPECT_EQ(done.size(), 10u);
  EXPECT_EQ(VisibleSheet(), nullptr);
}

TEST_F(ProgressSheetTest, WorkerThatThrowsClosesTheSheetAndTheCallerGetsTheException) {
  std::atomic<bool> seen{false};
  Poller poller([&] {
    if (VisibleSheet()) {
      seen = true;
      return true;
    }
    return false;
  });
  try {
    platform::RunWithProgress(platform::AsWindow(&parent_), "CIF Importer", [&](Sheet& state) {
      state.SetText("Opening...");
      WaitFor([&] { return seen.load(); });
      throw UnsupportedFormatException("Not a CIF file.");
    });
    ADD_FAILURE() << "no exception reached the caller";
  } catch (const UnsupportedFormatException& e) {
    EXPECT_EQ(e.Message, "Not a CIF file.");
  }
  EXPECT_TRUE(seen);
  EXPECT_EQ(VisibleSheet(), nullptr);
}

TEST_F(ProgressSheetTest, FinishedWorkerNeverShowsTheSheet) {
  // The owner's check and the presenter's own check: a finished sheet is
  // never put on screen.
  Sheet state;
  state.Finish();
  platform::QtProgressPresenter presenter;
  const int shownBefore = platform::ProgressSheet::ShownCount();
  const int ticksBefore = platform::ProgressSheet::TickCount();
  presenter.ShowModalWithin(state, platform::AsWindow(&parent_));
  EXPECT_EQ(platform::ProgressSheet::ShownCount(), shownBefore);
  EXPECT_EQ(platform::ProgressSheet::TickCount(), ticksBefore);
  EXPECT_FALSE(state.IsActivated());
  for (QWidget* w : QApplication::topLevelWidgets())
    EXPECT_EQ(qobject_cast<platform::ProgressSheet*>(w), nullptr);

  // A task with no items returns False and leaves no sheet behind.
  EXPECT_FALSE(platform::RunWithProgress(platform::AsWindow(&parent_), "Set Element Size",
                                         [](Sheet& s) { s.Finish(); }));
  // Nor does one come up from what the task left queued.
  QCoreApplication::processEvents();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(VisibleSheet(), nullptr);
}

TEST_F(ProgressSheetTest, MessageFromTheWorkerAfterFinishDoesNotHang) {
  // A worker that asks the UI thread for something after Finish (as a
  // blocking call) is served while the owner waits for it.
  std::atomic<bool> served{false};
  bool canceled = platform::RunWithProgress(platform::AsWindow(&parent_), "WS importer",
      [&](Sheet& state) {
        state.Finish();
        std::this_thread::sleep_for(150ms);  // the sheet closes meanwhile
        QMetaObject::invokeMethod(qApp, [&] { served = true; }, Qt::BlockingQueuedConnection);
      });
  EXPECT_FALSE(canceled);
  EXPECT_TRUE(served);
}

TEST_F(ProgressSheetTest, AShortTaskEndsWithItsWorkShowingNoSheetAndWaitingForNoTick) {
  // Tasks whose work ends well inside the sheet's delay: the finish reaches
  // the owner at once, so the sheet's 100 ms timer never ticks and nothing
  // flashes on screen.
  for (int workMs : {0, 2, 10, 30}) {
    SCOPED_TRACE(workMs);
    const int shown = platform::ProgressSheet::ShownCount();
    const int ticks = platform::ProgressSheet::TickCount();
    int runs = 0;
    EXPECT_FALSE(platform::RunWithProgress(platform::AsWindow(&parent_), "Set Element Size", [&](Sheet&) {
      std::this_thread::sleep_for(std::chrono::milliseconds(workMs));
      ++runs;
    }));
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(platform::ProgressSheet::ShownCount(), shown);
    EXPECT_EQ(platform::ProgressSheet::TickCount(), ticks);
    EXPECT_EQ(VisibleSheet(), nullptr);
  }
}

TEST_F(ProgressSheetTest, ALongTaskShowsItsSheetModalToTheWholeApplication) {
  QWidget other;
  other.setWindowTitle("another window");
  other.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&other));
  const int shown = platform::ProgressSheet::ShownCount();
  bool modal = false, otherBlocked = false;
  std::atomic<bool> seen{false};
  Poller poller([&] {
    platform::ProgressSheet* sheet = VisibleSheet();
    if (!sheet) return false;
    modal = QApplication::activeModalWidget() == sheet && sheet->windowModality() == Qt::ApplicationModal;
    // Neither the parent nor any other window takes the user's input.
    otherBlocked = !other.isActiveWindow() && !parent_.isActiveWindow();
    seen = true;
    return true;
  });
  EXPECT_FALSE(platform::RunWithProgress(platform::AsWindow(&parent_), "Create Atoms In Range",
                                         [&](Sheet&) { WaitFor([&] { return seen.load(); }); }));
  EXPECT_TRUE(seen);
  EXPECT_TRUE(modal);
  EXPECT_TRUE(otherBlocked);
  EXPECT_EQ(platform::ProgressSheet::ShownCount(), shown + 1);
  EXPECT_EQ(VisibleSheet(), nullptr);
}

TEST_F(ProgressSheetTest, ActionsAskedForDuringAJobRunOnceItHasEnded) {
  std::vector<std::string> order;
  QObject context;
  auto* gone = new QObject;
  platform::AfterJobs(&context, [&] { order.push_back("now"); });  // no job: at once
  EXPECT_EQ(order, std::vector<std::string>{"now"});
  {
    const platform::JobScope job;
    platform::AfterJobs(&context, [&] { order.push_back("first"); });
    platform::PostAfterJobs(gone, [&] { order.push_back("dropped"); });
    platform::AfterJobs(&context, [&] {
      order.push_back("second");
      EXPECT_FALSE(platform::JobRunning());
    });
    platform::RunWithProgress(platform::AsWindow(&parent_), "Set Element Size", [](Sheet&) {});
    QCoreApplication::processEvents();
    EXPECT_EQ(order.size(), 1u);  // still running
    delete gone;
  }
  EXPECT_EQ(order.size(), 1u);  // from the event loop, not inside the job's end
  EXPECT_TRUE(QTest::qWaitFor([&] { return order.size() == 3; }, 2000));
  EXPECT_EQ(order, (std::vector<std::string>{"now", "first", "second"}));
}
