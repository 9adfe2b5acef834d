#pragma once
// The window that reports an exception nothing else caught: the exception's
// class name, message and call stack, under a description of the program and
// the machine.  The description is gathered on a worker thread while the
// window is already open and merged in by a 1 s timer; the worker writes only
// into state it shares with the window, so it can never write into a window
// that has been closed.  Every use creates a new window, which deletes itself
// when it is closed.
#include "platform/RuntimeException.h"

#include <QDialog>

#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

class QPlainTextEdit;
class QPushButton;
class QTimer;

namespace ErrorLogWindow {

// A small spinning busy indicator.
class BusyWheel : public QWidget {
  Q_OBJECT
public:
  explicit BusyWheel(QWidget* parent = nullptr);

protected:
  void paintEvent(QPaintEvent* event) override;
  void timerEvent(QTimerEvent* event) override;

private:
  int m_iStep = 0;
};

class ErrorLogWindow : public QDialog {
  Q_OBJECT
public:
  // Builds the window ("Error", 450 by 300) and starts gathering the system
  // description.  Not shown yet: Show (show()) or ShowModal shows it.
  explicit ErrorLogWindow(QWidget* parent = nullptr);

  // Shows the report of the exception modally and returns once the window
  // has closed (it is deleted by then).  No exception (a null pointer):
  // the message box "unknown exception!", then the window is shown without
  // a report and without waiting.
  void ShowModal(std::exception_ptr error);
  // The same for an exception already described.
  void ShowModal(const ExceptionInfo& info);

  // The report text, each line ended by "\n":
  //   "  Exception: " class name
  //   "Description: " message           (only when the message is not empty)
  //   "      Stack: "
  //   one line per stack entry: the index right-aligned in four columns
  //   (its last four digits), a blank and the entry.
  static std::string Report(const ExceptionInfo& info);

  // Where the system description comes from (by default
  // mSubRoutines::GetUname with the application's short version).  The
  // function runs on the worker thread.  Returns the previous source; an
  // empty function restores the default.
  using DescriptionSource = std::function<std::string()>;
  static DescriptionSource SetDescriptionSource(DescriptionSource source);

  QPlainTextEdit* efLog = nullptr;
  QPushButton* pbOK = nullptr;
  BusyWheel* wheel = nullptr;
  QTimer* TimerForUIUpdate = nullptr;

protected:
  void resizeEvent(QResizeEvent* event) override;

private:
  // What the worker shares with the window: the description, empty until
  // the worker has produced it.
  struct UnameShared {
    std::mutex lock;
    std::string text;
  };

  void pbOK_Action();
  void TimerForUIUpdate_Action();
  void Event_Open();
  void pLayout();

  std::shared_ptr<UnameShared> m_sUname;
};

} // namespace ErrorLogWindow
