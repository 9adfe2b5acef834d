// The error report window: the report text, the system description merged
// in front of it by the timer, the About path, a null exception, the layout
// when resized, and closing the window while the description is still being
// gathered.
#include "ui/ErrorLogWindow.h"

#include "FakeMessages.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <string>
#include <thread>

namespace {

using ErrorLogWindow::ErrorLogWindow;

// Replaces the description source for one test.
class DescriptionScope {
public:
  explicit DescriptionScope(ErrorLogWindow::DescriptionSource source)
      : previous_(ErrorLogWindow::SetDescriptionSource(std::move(source))) {}
  ~DescriptionScope() { ErrorLogWindow::SetDescriptionSource(previous_); }

private:
  ErrorLogWindow::DescriptionSource previous_;
};

// Whether a thread gathering a window's description still runs in this
// process (the workers carry their name into the system's thread names).
bool DescriptionWorkerRuns() {
  std::error_code ec;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", ec)) {
    std::ifstream comm(task.path() / "comm");
    std::string name;
    if (std::getline(comm, name) && name == "UnameThread") return true;
  }
  return false;
}

const std::string kDescription = "Lumivane 1.2\nMac OS (unknown)\nLANG: en_US.UTF-8\n";

TEST(ErrorLogWindowReport, TheExampleExceptionGivesFiveLines) {
  EXPECT_EQ(ErrorLogWindow::Report({"NilObjectException", "x", {"A", "B"}}),
            "  Exception: NilObjectException\n"
            "Description: x\n"
            "      Stack: \n"
            "   0 A\n"
            "   1 B\n");
}

TEST(ErrorLogWindowReport, EmptyMessageEmptyStackAndOtherObjects) {
  EXPECT_EQ(ErrorLogWindow::Report({"NilObjectException", "", {"A", "B"}}),
            "  Exception: NilObjectException\n"
            "      Stack: \n"
            "   0 A\n"
            "   1 B\n");
  EXPECT_EQ(ErrorLogWindow::Report({"IOException", "disk full", {}}),
            "  Exception: IOException\n"
            "Description: disk full\n"
            "      Stack: \n");
  // An object that is no exception: its class line and the bare stack line.
  std::exception_ptr other;
  try {
    throw 42;
  } catch (...) {
    other = std::current_exception();
  }
  const ExceptionInfo info = DescribeException(other);
  EXPECT_EQ(ErrorLogWindow::Report(info), "  Exception: " + info.ClassName + "\n      Stack: \n");
}

TEST(ErrorLogWindowReport, StackIndicesInFourColumns) {
  ExceptionInfo info{"OutOfBoundsException", "", {}};
  for (int i = 0; i < 12; ++i) info.Stack.push_back("f" + std::to_string(i));
  const std::string text = ErrorLogWindow::Report(info);
  EXPECT_NE(text.find("\n   0 f0\n"), std::string::npos);
  EXPECT_NE(text.find("\n   9 f9\n"), std::string::npos);
  EXPECT_NE(text.find("\n  10 f10\n"), std::string::npos);
  EXPECT_NE(text.find("\n  11 f11\n"), std::string::npos);
  EXPECT_EQ(text.find("f12"), std::string::npos);

  // Five digits keep their last four: index 12345 shows as 2345.
  ExceptionInfo deep{"RuntimeException", "", std::vector<std::string>(12346, "g")};
  const std::string deepText = ErrorLogWindow::Report(deep);
  EXPECT_NE(deepText.find("\n9999 g\n"), std::string::npos);
  EXPECT_EQ(deepText.substr(deepText.size() - 7), "2345 g\n");
}

TEST(ErrorLogWindowReport, AThrownExceptionCarriesItsClassMessageAndStack) {
  std::exception_ptr error;
  try {
    throw NilObjectException("x");
  } catch (...) {
    error = std::current_exception();
  }
  const ExceptionInfo info = DescribeException(error);
  ASSERT_FALSE(info.Stack.empty());
  const std::string text = ErrorLogWindow::Report(info);
  EXPECT_EQ(text.rfind("  Exception: NilObjectException\nDescription: x\n      Stack: \n   0 ", 0), 0u) << text;
}

TEST(ErrorLogWindowTest, WindowSettings) {
  DescriptionScope scope([] { return kDescription; });
  QPointer<ErrorLogWindow> w = new ErrorLogWindow;
  EXPECT_EQ(w->windowTitle(), "Error");
  EXPECT_EQ(w->size(), QSize(450, 300));
  EXPECT_EQ(w->minimumSize(), QSize(64, 64));
  EXPECT_EQ(w->maximumSize(), QSize(32000, 32000));
  EXPECT_TRUE(w->windowFlags() & Qt::WindowCloseButtonHint);
  EXPECT_TRUE(w->windowFlags() & Qt::WindowMaximizeButtonHint);
  EXPECT_FALSE(w->windowFlags() & Qt::WindowMinimizeButtonHint);
  EXPECT_EQ(w->efLog->geometry(), QRect(0, 0, 450, 248));
  EXPECT_TRUE(w->efLog->isReadOnly());
  EXPECT_TRUE(w->efLog->toPlainText().isEmpty());
  EXPECT_EQ(w->efLog->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
  EXPECT_EQ(w->efLog->font().pixelSize(), 12);  // pixels, whatever the screen's dpi
  EXPECT_EQ(w->pbOK->geometry(), QRect(350, 260, 80, 20));
  EXPECT_EQ(w->pbOK->text(), "OK");
  EXPECT_TRUE(w->pbOK->isDefault());
  EXPECT_EQ(w->wheel->geometry(), QRect(20, 264, 16, 16));
  EXPECT_TRUE(w->TimerForUIUpdate->isActive());
  EXPECT_EQ(w->TimerForUIUpdate->interval(), 1000);

  // Resizing keeps OK 20 pixels from the right and bottom, the log flush
  // with the left, top and right edges and 52 pixels above the bottom, and
  // the wheel in its place.
  w->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
  w->resize(600, 400);
  EXPECT_TRUE(QTest::qWaitFor([&] { return w->size() == QSize(600, 400); }));
  EXPECT_EQ(w->pbOK->geometry(), QRect(500, 360, 80, 20));
  EXPECT_EQ(w->efLog->geometry(), QRect(0, 0, 600, 348));
  EXPECT_EQ(w->wheel->geometry(), QRect(20, 264, 16, 16));
  w->close();
  EXPECT_TRUE(QTest::qWaitFor([&] { return w.isNull(); }));  // closed windows go away
}

// ShowModal with the description arriving before or after the report is
// set: the final text is always the description followed by the report.
TEST(ErrorLogWindowTest, ShowModalShowsTheDescriptionAboveTheReport) {
  for (const int delayMs : {0, 1500}) {
    SCOPED_TRACE(delayMs);
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    DescriptionScope scope([released] {
      released.wait();
      return kDescription;
    });
    QPointer<ErrorLogWindow> w = new ErrorLogWindow;
    if (delayMs == 0) {
      release.set_value();
      // The worker is done before the report is set.
      ASSERT_TRUE(QTest::qWaitFor([] { return !DescriptionWorkerRuns(); }));
    } else {
      QTimer::singleShot(delayMs, [&] { release.set_value(); });
    }
    std::exception_ptr error;
    try {
      throw NilObjectException("x");
    } catch (...) {
      error = std::current_exception();
    }
    // The example exception with its stack A, B through the window, and a
    // thrown one with its captured stack.
    const ExceptionInfo example{"NilObjectException", "x", {"A", "B"}};
    const std::string report = delayMs == 0 ? std::string("  Exception: NilObjectException\n"
                                                          "Description: x\n"
                                                          "      Stack: \n"
                                                          "   0 A\n"
                                                          "   1 B\n")
                                            : ErrorLogWindow::Report(DescribeException(error));
    std::string shown;
    bool wheelHidden = false, timerStopped = false, wasModal = false;
    QElapsedTimer clock;
    clock.start();
    std::function<void()> poll = [&] {
      if (!w) return;
      if (w->efLog->toPlainText().toStdString() == kDescription + report || clock.elapsed() > 5000) {
        shown = w->efLog->toPlainText().toStdString();
        wheelHidden = w->wheel->isHidden();
        timerStopped = !w->TimerForUIUpdate->isActive();
        wasModal = w->isModal() && QApplication::activeModalWidget() == w;
        w->pbOK->click();
        return;
      }
      QTimer::singleShot(50, poll);
    };
    QTimer::singleShot(50, poll);
    if (delayMs == 0)
      w->ShowModal(example);
    else
      w->ShowModal(error);
    EXPECT_EQ(shown, kDescription + report);
    EXPECT_TRUE(wheelHidden);
    EXPECT_TRUE(timerStopped);
    EXPECT_TRUE(wasModal);
    EXPECT_TRUE(QTest::qWaitFor([&] { return w.isNull(); }));
  }
}

TEST(ErrorLogWindowTest, AboutPathShowsTheDescriptionAlone) {
  DescriptionScope scope([] { return kDescription; });
  QPointer<ErrorLogWindow> w = new ErrorLogWindow;
  w->setWindowTitle("About Lumivane");
  w->show();
  EXPECT_FALSE(w->isModal());
  EXPECT_FALSE(w->wheel->isHidden());
  EXPECT_TRUE(QTest::qWaitFor([&] { return w->efLog->toPlainText().toStdString() == kDescription; }, 3000));
  EXPECT_EQ(w->windowTitle(), "About Lumivane");
  EXPECT_TRUE(w->wheel->isHidden());
  EXPECT_FALSE(w->TimerForUIUpdate->isActive());
  w->close();
}

TEST(ErrorLogWindowTest, WithoutADescriptionTheTimerGoesOnAndTheWheelSpins) {
  auto gathered = std::make_shared<std::atomic<bool>>(false);
  DescriptionScope scope([gathered] {
    gathered->store(true);
    return std::string();
  });
  QPointer<ErrorLogWindow> w = new ErrorLogWindow;
  QSignalSpy ticks(w->TimerForUIUpdate, &QTimer::timeout);
  w->show();
  // The worker has gathered nothing and ended, and the timer has ticked since.
  ASSERT_TRUE(QTest::qWaitFor([&] { return gathered->load() && !DescriptionWorkerRuns(); }));
  const qsizetype ticksBefore = ticks.count();
  ASSERT_TRUE(QTest::qWaitFor([&] { return ticks.count() > ticksBefore; }, 3000));
  EXPECT_TRUE(w->TimerForUIUpdate->isActive());
  EXPECT_FALSE(w->wheel->isHidden());
  EXPECT_TRUE(w->efLog->toPlainText().isEmpty());
  w->close();
}

TEST(ErrorLogWindowTest, TheDefaultDescriptionIsTheSystemDescription) {
  DescriptionScope scope({});  // the default source
  const QString version = QCoreApplication::applicationVersion();
  QCoreApplication::setApplicationVersion("9.8.7");
  QPointer<ErrorLogWindow> w = new ErrorLogWindow;
  w->show();
  EXPECT_TRUE(QTest::qWaitFor([&] { return !w->efLog->toPlainText().isEmpty(); }, 5000));
  EXPECT_TRUE(w->efLog->toPlainText().startsWith("Lumivane 9.8.7\n")) << w->efLog->toPlainText().toStdString();
  EXPECT_TRUE(w->efLog->toPlainText().endsWith("\n"));
  w->close();
  QCoreApplication::setApplicationVersion(version);
}

TEST(ErrorLogWindowTest, NoExceptionShowsTheMessageOnlyAndDoesNotWait) {
  DescriptionScope scope([] { return kDescription; });
  FakeMessages messages;
  QPointer<ErrorLogWindow> w = new ErrorLogWindow;
  // Returns at once: no window waits for a description.
  w->ShowModal(std::exception_ptr());
  EXPECT_EQ(messages.shown, std::vector<std::string>{"unknown exception!"});
  ASSERT_FALSE(w.isNull());
  EXPECT_FALSE(w->isModal());
  EXPECT_TRUE(w->efLog->toPlainText().isEmpty());
  w->close();
}

TEST(ErrorLogWindowTest, ClosingTheWindowWhileTheDescriptionIsGathered) {
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  auto gathering = std::make_shared<std::atomic<bool>>(false);
  auto finished = std::make_shared<std::atomic<int>>(0);
  DescriptionScope scope([released, gathering, finished] {
    gathering->store(true);
    released.wait();
    finished->fetch_add(1);
    return kDescription;
  });
  QPointer<ErrorLogWindow> w = new ErrorLogWindow;
  w->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
  // The worker is inside the description (its thread carries its name by
  // then) and waits for `release` below: a close that waited for it would
  // never return.
  ASSERT_TRUE(QTest::qWaitFor([&] { return gathering->load(); }));
  w->pbOK->click();
  EXPECT_TRUE(QTest::qWaitFor([&] { return w.isNull(); }));

  // The worker finishes after the window has gone; its result goes nowhere.
  EXPECT_TRUE(DescriptionWorkerRuns());
  release.set_value();
  EXPECT_TRUE(QTest::qWaitFor([&] { return finished->load() == 1; }, 3000));
  EXPECT_TRUE(QTest::qWaitFor([] { return !DescriptionWorkerRuns(); }));

  // A new window works as before.
  DescriptionScope quick([] { return kDescription; });
  QPointer<ErrorLogWindow> again = new ErrorLogWindow;
  again->show();
  EXPECT_TRUE(QTest::qWaitFor([&] { return again->efLog->toPlainText().toStdString() == kDescription; }, 3000));
  again->close();
}

TEST(ErrorLogWindowTest, EscapeClosesTheWindow) {
  DescriptionScope scope([] { return kDescription; });
  QPointer<ErrorLogWindow> w = new ErrorLogWindow;
  w->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
  QTest::keyClick(w, Qt::Key_Escape);
  EXPECT_TRUE(QTest::qWaitFor([&] { return w.isNull(); }));
}

} // namespace
