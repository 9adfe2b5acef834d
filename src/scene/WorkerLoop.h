#pragma once
// The scene's workers behind their progress sheets.
//
// RunWorker runs a worker's Event_Run on a worker thread behind a new sheet
// titled `title` over `w` and returns true when the user cancelled.
//
// RunItemLoop is the item loop of the scene's workers: reports after every 1000th item at
// most once per 0.2 s, with the fraction index / last index (0 for a single
// item), polls the sheet's Cancel after every item, and at the end marks
// the sheet finished and sets the worker's Finished; after a cancel the
// sheet is finished and Finished stays false.
//
// A worker has ProgressWindow (the sheet, may be null), pStartTicks, pTicks
// and Finished.  `body` runs the loop; it calls the step it is given after
// each item i and stops when the step returns false, and returns whether it
// ran to the end.
#include "platform/ProgressWindow.h"
#include "util/LoopProgress.h"

#include <cstdint>

namespace scene {

template <class Worker>
bool RunWorker(platform::Window* w, const char* title, Worker& worker) {
  return platform::RunWithProgress(w, title, [&worker](::ProgressWindow::ProgressWindow& sheet) {
    worker.ProgressWindow = &sheet;
    worker.Event_Run();
  });
}

template <class Worker, class Body>
void RunItemLoop(Worker& worker, std::int64_t lastIndex, Body&& body) {
  ::ProgressWindow::LoopProgress progress(worker.ProgressWindow, static_cast<double>(lastIndex));
  worker.pStartTicks = progress.pStartTicks;
  worker.pTicks = progress.pTicks;
  const bool completed = body([&worker, &progress](std::int64_t i) {
    const bool stop = progress.Step(i);
    worker.pTicks = progress.pTicks;
    return !stop;
  });
  if (completed) {
    progress.Finish();
    worker.Finished = true;
  }
}

}  // namespace scene
