#pragma once
// The progress sheet on screen: a window-modal dialog over its parent window
// with a progress bar, a one-line status text and a Cancel button.  A 100 ms
// timer copies the values the worker posted into the controls and closes the
// sheet once the worker has finished; Cancel (or Escape) only sets the
// cancel flag.  See platform/ProgressWindow.h for the protocol.
#include <QDialog>

#include "platform/ProgressWindow.h"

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

  static constexpr int kTimerPeriodMs = 100;
  // The longest status text the sheet is laid out to hold: a remaining time
  // of up to four digits of minutes (almost a week).
  static constexpr const char* kLongestStatusText = "Remaining time : 9999 min";

protected:
  bool event(QEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  void reject() override;  // Escape

private:
  ProgressWindow::ProgressWindow& state_;
  bool closing_ = false;
};

// Shows sheets as ProgressSheet dialogs on the user-interface thread.
class QtProgressPresenter : public ProgressPresenter {
public:
  void ShowModalWithin(ProgressWindow::ProgressWindow& sheet, Window* parent) override;
  void WaitForWorker(const std::function<bool()>& ended) override;
};

// Installs the Qt presenter for the rest of the run.
void InstallQtProgressPresenter();

// The handle of a widget's window as the lower layers pass it, and back.
inline Window* AsWindow(QWidget* widget) { return reinterpret_cast<Window*>(widget); }
inline QWidget* AsWidget(Window* window) { return reinterpret_cast<QWidget*>(window); }

} // namespace platform
