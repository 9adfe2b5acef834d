// Exceptions that nothing caught on the user-interface thread end in the
// error report window, one report at a time; the program goes on.
#include "AppTestSupport.h"

#include "ChildDeadline.h"
#include "platform/RuntimeException.h"
#include "ui/ErrorLogWindow.h"

#include <QEvent>
#include <QPlainTextEdit>
#include <QTimer>

#include <thread>

using namespace apptest;

namespace {

// An object whose handling of one event kind throws.
class Thrower : public QObject {
public:
  static QEvent::Type Kind() {
    static const auto kind = static_cast<QEvent::Type>(QEvent::registerEventType());
    return kind;
  }
  std::function<void()> raise;
  int handled = 0;

protected:
  bool event(QEvent* e) override {
    if (e->type() != Kind()) return QObject::event(e);
    ++handled;
    raise();
    return true;
  }
};

struct Seen {
  int windows = 0;
  QString text;
  bool modal = false;
};

} // namespace

TEST(UnhandledExceptions, ReachTheErrorReportWindow) {
  Thrower thrower;
  thrower.raise = [] { throw NilObjectException("The picture is missing."); };
  Seen seen;
  bool second = false;
  // Once the report is up: a second failure meanwhile opens no second
  // report; then the report is read and closed.
  std::function<void()> watch = [&] {
    auto reports = VisibleWindows<ErrorLogWindow::ErrorLogWindow>();
    if (reports.empty()) {
      QTimer::singleShot(20, watch);
      return;
    }
    if (!second) {
      second = true;
      QCoreApplication::postEvent(&thrower, new QEvent(Thrower::Kind()));
    }
    if (thrower.handled < 2) {  // the second failure not handled yet
      QTimer::singleShot(20, watch);
      return;
    }
    ErrorLogWindow::ErrorLogWindow* report = reports.front();
    seen.windows = static_cast<int>(reports.size());
    seen.modal = report->isModal();
    WaitFor([&] { return report->efLog->toPlainText().startsWith("Lumivane test system"); }, 3000);
    seen.text = report->efLog->toPlainText();
    report->close();
  };
  QTimer::singleShot(0, watch);

  QCoreApplication::postEvent(&thrower, new QEvent(Thrower::Kind()));
  // The report runs modally from the event loop and ends when it is closed.
  WaitFor([&] { return !seen.text.isEmpty() && VisibleWindows<ErrorLogWindow::ErrorLogWindow>().empty(); }, 10000);

  EXPECT_EQ(thrower.handled, 2);
  EXPECT_EQ(seen.windows, 1);
  EXPECT_TRUE(seen.modal);
  EXPECT_TRUE(seen.text.startsWith("Lumivane test system\n"
                                   "  Exception: NilObjectException\n"
                                   "Description: The picture is missing.\n"
                                   "      Stack: \n"))
      << seen.text.toStdString();
  // The program goes on: the next event is handled as usual.
  thrower.raise = [] {};
  QCoreApplication::postEvent(&thrower, new QEvent(Thrower::Kind()));
  EXPECT_TRUE(WaitFor([&] { return thrower.handled == 3; }));
  EXPECT_TRUE(VisibleWindows<ErrorLogWindow::ErrorLogWindow>().empty());
}

TEST(UnhandledExceptions, AnyExceptionIsReportedWithItsClass) {
  Thrower thrower;
  thrower.raise = [] { throw std::out_of_range("index 7"); };
  QString text;
  std::function<void()> watch = [&] {
    auto reports = VisibleWindows<ErrorLogWindow::ErrorLogWindow>();
    if (reports.empty()) {
      QTimer::singleShot(20, watch);
      return;
    }
    text = reports.front()->efLog->toPlainText();
    reports.front()->close();
  };
  QTimer::singleShot(0, watch);
  QCoreApplication::postEvent(&thrower, new QEvent(Thrower::Kind()));
  EXPECT_TRUE(WaitFor([&] { return !text.isEmpty(); }, 10000));
  EXPECT_TRUE(text.contains("  Exception: std::out_of_range\nDescription: index 7\n")) << text.toStdString();
}

TEST(UnhandledExceptionsDeathTest, TheLastResortReportsAndAborts) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // An exception that leaves a worker thread's function ends the program;
  // its report goes to standard error first.
  const childdeadline::DeathTestDeadline deadline;
  EXPECT_DEATH(
      {
        std::set_terminate(&App::Terminate);
        std::thread worker([] { throw IOException("The worker failed."); });
        worker.join();
      },
      "  Exception: IOException\nDescription: The worker failed\\.\n");
}
