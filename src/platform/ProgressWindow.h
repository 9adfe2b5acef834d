#pragma once
// The progress sheet of a long computation and the protocol that runs the
// computation on a worker thread behind it.
//
// ProgressWindow::ProgressWindow is the state one sheet shares between its
// worker and the user-interface thread.  The worker only posts values into it
// (SetProgress, SetText, Finish) and reads whether the user cancelled
// (Canceled); it never touches a control.  The user interface (the Qt sheet,
// platform/qt/ProgressSheet.h) copies the values to its controls on a 100 ms
// timer and sets the cancel flag from its Cancel button; the worker's Finish
// reaches it at once through the finish notifier.  Every member may be
// called from any thread.
//
// platform::RunWithProgress is the owner's side: it starts the worker on a
// real thread, shows the sheet modally unless the worker has already
// finished, joins the worker and returns whether the user cancelled.
//
// One job at a time: every task behind a sheet, and every user action made
// of several such tasks (a load, a redraw), runs inside a JobScope.  While
// one is open no other job may start and nothing the job uses may be
// destroyed; the user interface refuses or postpones such requests
// (JobRunning) and carries out what it postponed once the last scope has
// closed (SetJobsEndedNotifier).
#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <string>

namespace ProgressWindow {

class ProgressWindow {
public:
  // Creating the sheet clears both flags: a worker's Finish always comes
  // after it.
  ProgressWindow() = default;
  ProgressWindow(const ProgressWindow&) = delete;
  ProgressWindow& operator=(const ProgressWindow&) = delete;

  // True once the user pressed Cancel (or Escape) on the sheet.
  bool Canceled() const { return m_bIsCanceled.load(); }
  // The worker is done (at its end, on cancel or after a failure); the
  // finish notifier, when set, is called at once (on the calling thread).
  void Finish();
  // The user-interface side's hook for Finish: called from the finishing
  // thread, or at once here when the worker has already finished.  An empty
  // function removes it; once that returns, the old hook is never called
  // again.
  void SetFinishNotifier(std::function<void()> notifier);
  // True once the sheet has been the active window.
  bool IsActivated() const { return m_bIsActivated.load(); }
  // The percentage done; kept within 0 to 100.
  void SetProgress(std::int32_t value);
  // The one-line status text (the remaining time).
  void SetText(const std::string& text);

  // Read and set by the user-interface side.
  bool IsFinished() const { return m_bIsFinished.load(); }
  std::int32_t Progress() const { return m_iProgress.load(); }
  std::string Text() const;
  // The Cancel button's action: sets the flag and nothing else.
  void Cancel() { m_bIsCanceled.store(true); }
  // The sheet became the active window.
  void Activate() { m_bIsActivated.store(true); }

  // The task's title, set by the owner before the worker starts.
  std::string Title;

private:
  std::atomic<bool> m_bIsActivated{false};
  std::atomic<bool> m_bIsCanceled{false};
  std::atomic<bool> m_bIsFinished{false};
  std::atomic<std::int32_t> m_iProgress{0};
  mutable std::mutex m_textMutex;
  std::string m_sText;
  std::mutex m_notifierMutex;
  std::function<void()> m_fFinished;
};

} // namespace ProgressWindow

namespace platform {

// A window that a sheet attaches to, as the lower layers see it: an opaque
// handle made by the user-interface side (platform/qt/ProgressSheet.h,
// AsWindow).  nullptr means no parent window.
class Window;

// Shows a sheet while its worker runs.
class ProgressPresenter {
public:
  virtual ~ProgressPresenter() = default;
  // Called on the owner's thread while the worker runs: shows the sheet over
  // `parent` and returns once it has closed, which happens after the worker's
  // Finish.  May also return at once; the owner joins the worker afterwards.
  virtual void ShowModalWithin(ProgressWindow::ProgressWindow& sheet, Window* parent) = 0;
  // Called on the owner's thread once the sheet has closed (or was never
  // shown), before the owner joins the worker: returns when `ended` gives
  // true.  A user interface keeps serving what the worker asks of it
  // meanwhile (a message box shown from the worker), so the join cannot
  // wait on it.  The default returns at once; the join does the waiting.
  virtual void WaitForWorker(const std::function<bool()>& ended) { (void)ended; }
  // Called on the worker thread just before the work begins.  The default
  // returns at once.  A presenter that stands in for the user (in a test)
  // may hold the worker here until it has acted on the sheet from the
  // owner's thread, so that the act comes while the task runs, however
  // short its work.
  virtual void WorkerStarts(ProgressWindow::ProgressWindow& sheet) { (void)sheet; }
};

// The presenter of code without a user interface (tools and tests): shows
// nothing and returns at once, so the owner just waits for its worker.
class WaitingProgressPresenter : public ProgressPresenter {
public:
  void ShowModalWithin(ProgressWindow::ProgressWindow&, Window*) override {}
};

// Installs the presenter that RunWithProgress uses without an explicit one
// (nullptr restores the waiting presenter); returns the previous one.
ProgressPresenter* SetProgressPresenter(ProgressPresenter* presenter);

// One job of the program, from its start to its end (nested scopes count
// as one job).  Open and close a scope on the same thread.
class JobScope {
public:
  JobScope();
  ~JobScope();
  JobScope(const JobScope&) = delete;
  JobScope& operator=(const JobScope&) = delete;
};
// True while a JobScope is open.
bool JobRunning();
// Called when the last open JobScope closes, on the thread that closes it
// (the user interface postpones its work from there to its event loop).
// Returns the previous notifier.
std::function<void()> SetJobsEndedNotifier(std::function<void()> notifier);

// The work of one task; it runs on the worker thread and reports to the sheet.
using ProgressWork = std::function<void(ProgressWindow::ProgressWindow& sheet)>;

// Runs one task behind a new sheet titled `title`, as a job (JobScope):
//   1. creates the sheet and sets its Title,
//   2. starts `work` on a new thread (a thread that cannot be started ends
//      the task as in 5),
//   3. unless the sheet is already marked finished, has the presenter show it
//      over `parent` until it closes,
//   4. joins the worker, so the caller may read the data shared with it,
//   5. rethrows here an exception that escaped `work` (the sheet is marked
//      finished in that case too, so it closes and nothing waits forever),
//      except an allocation that failed or a thread that could not be
//      started (platform/StepFailure.h): that one ends the task as Cancel
//      does, with a message that says why, and the result is true,
//   6. returns the sheet's Canceled: true when the user cancelled.
// The sheet is marked finished when `work` returns or throws, whether or not
// the work called Finish itself.
bool RunWithProgress(Window* parent, const std::string& title, const ProgressWork& work,
                     ProgressPresenter& presenter);
// The same with the installed presenter.
bool RunWithProgress(Window* parent, const std::string& title, const ProgressWork& work);

} // namespace platform
