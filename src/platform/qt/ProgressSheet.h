#pragma once
// The progress sheet on screen: a dialog over its parent window, modal to
// the whole application, with a progress bar, a one-line status text and a
// Cancel button.  A 100 ms timer copies the values the worker posted into
// the controls; the worker's Finish closes the sheet at once (a queued call
// from the finish notifier), the timer only as a fallback.  Cancel (or
// Escape, or a window manager's close) only sets the cancel flag.  The sheet
// has no close, minimise or maximise button.  The presenter shows a sheet only when
// its task runs longer than kShowDelayMs; until then it waits in an event
// loop that holds back the user's input.  See platform/ProgressWindow.h for
// the protocol.
#include <QDialog>
#include <QObject>

#include <functional>

#include "platform/ProgressWindow.h"

class QEventLoop;
class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;
class QWidget;

namespace platform {

class ProgressSheet : public QDialog {
  Q_OBJECT
public:
  // The timer runs from here on; the sheet stays hidden until shown.
  ProgressSheet(ProgressWindow::ProgressWindow& state, QWidget* parent);

  ProgressWindow::ProgressWindow& State() const { return state_; }

  QProgressBar* barProgress;
  QLabel* sStatus;
  QPushButton* pbCancel;
  QTimer* UIUpdateTimer;

  // The Cancel button: sets the cancel flag; the sheet stays up.
  void pbCancel_Action();
  // Every 100 ms: closes the sheet once the worker has finished, else copies
  // the posted percentage and text into the controls and repaints.
  void UIUpdateTimer_Action();

  // The worker has finished: closes the sheet now (on the UI thread).
  void WorkerFinished();

  static constexpr int kTimerPeriodMs = 100;
  // How long a task runs before its sheet appears.
  static constexpr int kShowDelayMs = 350;
  // How many sheets have been put on screen during the run, and how many
  // update-timer ticks all sheets have had.
  static int ShownCount();
  static int TickCount();
  // The longest status text the sheet is laid out to hold: a remaining time
  // of up to four digits of minutes (almost a week).
  static constexpr const char* kLongestStatusText = "Remaining time : 9999 min";

protected:
  bool event(QEvent* e) override;
  void showEvent(QShowEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  void reject() override;  // Escape

private:
  friend class QtProgressPresenter;
  ProgressWindow::ProgressWindow& state_;
  bool closing_ = false;
  // The presenter's wait before showing the sheet, while it runs.
  QEventLoop* delayLoop_ = nullptr;
};

// Shows sheets as ProgressSheet dialogs on the user-interface thread.
class QtProgressPresenter : public ProgressPresenter {
public:
  void ShowModalWithin(ProgressWindow::ProgressWindow& sheet, Window* parent) override;
  void WaitForWorker(const std::function<bool()>& ended) override;
};

// Installs the Qt presenter for the rest of the run, and the carrying out
// of postponed actions (AfterJobs) once the jobs have ended.
void InstallQtProgressPresenter();

// Runs `action` on the user-interface thread once no job runs (from the
// event loop, after every nested loop of the jobs has unwound); at once
// when no job runs now.  Dropped when `context` is gone by then.
void AfterJobs(QObject* context, std::function<void()> action);
// The same, but always from the event loop (never inside this call).
void PostAfterJobs(QObject* context, std::function<void()> action);

// The handle of a widget's window as the lower layers pass it, and back.
inline Window* AsWindow(QWidget* widget) { return reinterpret_cast<Window*>(widget); }
inline QWidget* AsWidget(Window* window) { return reinterpret_cast<QWidget*>(window); }

} // namespace platform
