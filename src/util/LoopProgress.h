#pragma once
// The reporting rule of a worker that goes through a list of items behind a
// progress sheet: after item i it posts the remaining time and the
// percentage done when i is a multiple of 1000 and at least 0.2 s have passed
// since its last report (the first report comes right after item 0), and it
// polls the sheet's Cancel after every item.
//
//   ProgressWindow::LoopProgress progress(sheet, lastIndex);
//   for (std::int64_t i = 0; i <= lastIndex; ++i) {
//     ...the item's work...
//     if (progress.Step(i)) return;      // cancelled: Finish already called
//   }
//   progress.Finish();
//   Finished = true;
//
// Clock readings are full-range microseconds (platform::Microseconds) kept as
// doubles.
#include <cstdint>

#include "platform/ProgressWindow.h"

namespace ProgressWindow {

class LoopProgress {
public:
  // Microseconds per tick (one sixtieth of a second) of the elapsed time.
  static constexpr double kMicrosecondsPerTick = 16666.666;
  // The least time between two reports.
  static constexpr double kReportInterval = 200000.0;
  // Reports come at most at every this many items.
  static constexpr std::int64_t kItemStep = 1000;

  // Begins the item loop: pTicks = 0, pStartTicks = the clock.  `sheet` may be
  // null: then nothing is posted and the loop is never cancelled.  `divisor`
  // turns an item index into the fraction done (index / divisor): the index
  // of the last item or the item count, as the worker needs.
  LoopProgress(ProgressWindow* sheet, double divisor);

  // Call after the work of item i: reports when due, then polls Cancel.
  // Returns true when the worker must stop; Finish has then been called.
  bool Step(std::int64_t i);

  // Posts the remaining-time text and the percentage for the fraction done,
  // then holds further reports for 0.2 s.
  void Report(double fraction);

  // True when there is a sheet and its Cancel was pressed.
  bool IsCanceled() const;
  // Marks the sheet finished (when there is one).
  void Finish();

  // i / divisor, or 0 when the divisor is not positive (a list of one item
  // divided by its last index, or no items).
  static double Fraction(std::int64_t i, double divisor);
  // The fraction done as a whole percentage, truncated and kept within 0 to
  // 100 (0 for a fraction that is not a number).
  static std::int32_t Percent(double fraction);

  // The clock reading when the loop began, and the reading before which no
  // further report is made.
  double pStartTicks = 0;
  double pTicks = 0;

private:
  ProgressWindow* sheet_;
  double divisor_;
};

} // namespace ProgressWindow
