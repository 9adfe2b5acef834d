#include "platform/ProgressWindow.h"
#include "platform/StepFailure.h"
#include "platform/TimingLog.h"

#include <system_error>
#include <thread>
#include <utility>

namespace ProgressWindow {

void ProgressWindow::SetProgress(std::int32_t value) {
  if (value < 0) value = 0;
  if (value > 100) value = 100;
  m_iProgress.store(value);
}

void ProgressWindow::SetText(const std::string& text) {
  std::lock_guard<std::mutex> lock(m_textMutex);
  m_sText = text;
}

void ProgressWindow::Finish() {
  m_bIsFinished.store(true);
  std::lock_guard<std::mutex> lock(m_notifierMutex);
  if (m_fFinished) m_fFinished();
}

void ProgressWindow::SetFinishNotifier(std::function<void()> notifier) {
  std::lock_guard<std::mutex> lock(m_notifierMutex);
  m_fFinished = std::move(notifier);
  if (m_fFinished && m_bIsFinished.load()) m_fFinished();
}

std::string ProgressWindow::Text() const {
  std::lock_guard<std::mutex> lock(m_textMutex);
  return m_sText;
}

} // namespace ProgressWindow

namespace platform {
namespace {
WaitingProgressPresenter gWaiting;
std::atomic<ProgressPresenter*> gPresenter{nullptr};
std::atomic<int> gJobs{0};
std::mutex gJobsMutex;
std::function<void()> gJobsEnded;
} // namespace

JobScope::JobScope() { gJobs.fetch_add(1); }

JobScope::~JobScope() {
  if (gJobs.fetch_sub(1) != 1) return;
  std::function<void()> notifier;
  {
    std::lock_guard<std::mutex> lock(gJobsMutex);
    notifier = gJobsEnded;
  }
  if (notifier) notifier();
}

bool JobRunning() { return gJobs.load() > 0; }

std::function<void()> SetJobsEndedNotifier(std::function<void()> notifier) {
  std::lock_guard<std::mutex> lock(gJobsMutex);
  return std::exchange(gJobsEnded, std::move(notifier));
}

ProgressPresenter* SetProgressPresenter(ProgressPresenter* presenter) {
  ProgressPresenter* previous = gPresenter.exchange(presenter);
  return previous ? previous : &gWaiting;
}

bool RunWithProgress(Window* parent, const std::string& title, const ProgressWork& work,
                     ProgressPresenter& presenter) {
  const JobScope job;
  ProgressWindow::ProgressWindow sheet;
  sheet.Title = title;

  std::exception_ptr failure;
  std::atomic<bool> ended{false};
  std::thread worker;
  try {
    worker = std::thread([&sheet, &work, &presenter, &failure, &ended] {
      try {
        presenter.WorkerStarts(sheet);
        if (work) work(sheet);
      } catch (...) {
        failure = std::current_exception();
      }
      sheet.Finish();
      ended.store(true);
    });
  } catch (const std::system_error&) {
    // No thread for the worker (a limit on threads, or no room for its
    // stack): the task ends before it began.
    if (!ReportStepFailure(std::current_exception())) throw;
    return true;
  }

  try {
    if (!sheet.IsFinished()) presenter.ShowModalWithin(sheet, parent);
    presenter.WaitForWorker([&ended] { return ended.load(); });
  } catch (...) {
    // The sheet could not be shown: stop the worker at its next poll and
    // wait for it before the shared data go away.
    sheet.Cancel();
    worker.join();
    throw;
  }
  worker.join();

  if (failure) {
    // An allocation that failed, or a thread of the work's own that could
    // not start, ends the task as Cancel does: whatever the work held has
    // been freed by now, and the user is told why.
    if (!ReportStepFailure(failure)) std::rethrow_exception(failure);
    return true;
  }
  return sheet.Canceled();
}

bool RunWithProgress(Window* parent, const std::string& title, const ProgressWork& work) {
  ProgressPresenter* presenter = gPresenter.load();
  TimingMark("step-begin " + title);
  const bool canceled = RunWithProgress(parent, title, work, presenter ? *presenter : gWaiting);
  TimingMark("step-end " + title);
  return canceled;
}

} // namespace platform
