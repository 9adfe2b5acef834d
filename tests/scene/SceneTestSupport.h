#pragma once
// Support for the scene tests: a progress presenter that records the sheets
// it shows and can press Cancel, a clock that makes every worker wait until
// its sheet is shown, and small model builders.
#include "crystal/Atom.h"
#include "platform/Clock.h"
#include "platform/ProgressWindow.h"
#include "TestAtoms.h"

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace scenetest {

// Stands in for the modal sheet: records the title of every sheet shown,
// waits until its worker marks it finished (as the sheet's timer would close
// it), and presses Cancel on the sheet titled `cancelTitle`, either at once
// or only after the worker has finished (`cancelLate`).
class RecordingPresenter : public platform::ProgressPresenter {
public:
  RecordingPresenter() { previous_ = platform::SetProgressPresenter(this); }
  ~RecordingPresenter() override { platform::SetProgressPresenter(previous_); }
  RecordingPresenter(const RecordingPresenter&) = delete;
  RecordingPresenter& operator=(const RecordingPresenter&) = delete;

  void ShowModalWithin(ProgressWindow::ProgressWindow& sheet, platform::Window*) override {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      titles_.push_back(sheet.Title);
    }
    showing = true;
    const bool cancelThis = sheet.Title == cancelTitle;
    if (cancelThis && !cancelLate) sheet.Cancel();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!sheet.IsFinished() && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    if (cancelThis && cancelLate) sheet.Cancel();
    showing = false;
  }

  std::vector<std::string> Titles() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return titles_;
  }

  std::string cancelTitle;
  bool cancelLate = false;
  std::atomic<bool> showing{false};

private:
  platform::ProgressPresenter* previous_;
  mutable std::mutex mutex_;
  std::vector<std::string> titles_;
};

// A clock that stands still, and on a worker thread waits until a sheet is
// shown: a worker that reads the clock cannot finish before its sheet is up,
// so every such sheet is shown (and recorded) in order.
class ShownSheetClock {
public:
  explicit ShownSheetClock(RecordingPresenter& presenter) : main_(std::this_thread::get_id()) {
    platform::SetClockSource([this, &presenter] {
      if (std::this_thread::get_id() != main_)
        while (!presenter.showing) std::this_thread::yield();
      return 1.0e12;
    });
  }
  ~ShownSheetClock() { platform::SetClockSource({}); }
  ShownSheetClock(const ShownSheetClock&) = delete;
  ShownSheetClock& operator=(const ShownSheetClock&) = delete;

private:
  std::thread::id main_;
};

using testsupport::At;

}  // namespace scenetest
