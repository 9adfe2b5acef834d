#pragma once
// Acts once, as the user would while the task titled `title` runs, then
// hands the task's sheets to the presenter that was installed before.
//
// The task's worker is held before its work begins until the act is done,
// on the owner's thread, when the sheet is about to be put up.  So the act
// comes while the task runs however short its work is: a task that ends
// within a millisecond still gets it, where a sheet that only shows once
// the work is under way would be skipped.  A worker held for kHoldLimit
// with no act goes on, and Acted() says what happened instead.
#include "platform/ProgressWindow.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <utility>

namespace testsupport {

class WhenTaskRuns : public platform::ProgressPresenter {
public:
  static constexpr std::chrono::seconds kHoldLimit{10};

  WhenTaskRuns(std::string title, std::function<void(ProgressWindow::ProgressWindow&)> act)
      : title_(std::move(title)), act_(std::move(act)) {
    real_ = platform::SetProgressPresenter(this);
  }
  ~WhenTaskRuns() override { platform::SetProgressPresenter(real_); }
  WhenTaskRuns(const WhenTaskRuns&) = delete;
  WhenTaskRuns& operator=(const WhenTaskRuns&) = delete;

  void WorkerStarts(ProgressWindow::ProgressWindow& sheet) override {
    std::unique_lock<std::mutex> lock(mutex_);
    if (started_ || sheet.Title != title_) return;
    started_ = true;
    heldTooLong_ = !acted_.wait_for(lock, kHoldLimit, [this] { return done_; });
  }
  void ShowModalWithin(ProgressWindow::ProgressWindow& sheet, platform::Window* parent) override {
    if (!Done() && sheet.Title == title_) {
      // Whatever the act does, the worker goes on once it is over.
      struct Release {
        WhenTaskRuns& self;
        ~Release() {
          {
            const std::lock_guard<std::mutex> lock(self.mutex_);
            self.done_ = true;
          }
          self.acted_.notify_all();
        }
      } release{*this};
      act_(sheet);
    }
    real_->ShowModalWithin(sheet, parent);
  }
  void WaitForWorker(const std::function<bool()>& ended) override { real_->WaitForWorker(ended); }

  bool Done() const {
    const std::lock_guard<std::mutex> lock(mutex_);
    return done_;
  }
  // Whether the act was done while the task ran, and if not, what happened.
  ::testing::AssertionResult Acted() const {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (done_ && !heldTooLong_) return ::testing::AssertionSuccess();
    if (done_)
      return ::testing::AssertionFailure() << "the act for the task \"" << title_ << "\" came only after its worker "
                                           << "had been held " << kHoldLimit.count() << " s and went on";
    if (started_)
      return ::testing::AssertionFailure() << "the task \"" << title_ << "\" ran, but its sheet was never about to "
                                           << "be put up, so nothing was done while it ran";
    return ::testing::AssertionFailure() << "no task \"" << title_ << "\" ran, so nothing was done while it ran";
  }

private:
  std::string title_;
  std::function<void(ProgressWindow::ProgressWindow&)> act_;
  platform::ProgressPresenter* real_ = nullptr;
  mutable std::mutex mutex_;
  std::condition_variable acted_;
  bool started_ = false;
  bool done_ = false;
  bool heldTooLong_ = false;
};

} // namespace testsupport
