/*
 * Throttles progress reports for an item loop. Step decides when Report runs and polls IsCanceled.
 * Report stamps pTicks, the earliest clock reading for the next report.
 */
#include "util/LoopProgress.h"

#include <cmath>

#include "platform/Clock.h"
#include "util/Formatting.h"

namespace ProgressWindow {

LoopProgress::LoopProgress(ProgressWindow* sheet, double divisor)
    : sheet_(sheet), divisor_(divisor) {
  pTicks = 0;
  pStartTicks = platform::Microseconds();
}

bool LoopProgress::Step(std::int64_t i) {
  // Because pTicks starts at 0, item 0 reports at once.
  if (i % kItemStep == 0 && pTicks < platform::Microseconds()) Report(Fraction(i, divisor_));
  if (IsCanceled()) {
    Finish();
    return true;
  }
  return false;
}

void LoopProgress::Report(double fraction) {
  // Microseconds become 1/60 s ticks; one second gives about 60.
  double elapsed = (platform::Microseconds() - pStartTicks) / kMicrosecondsPerTick;
  if (sheet_) {
    sheet_->SetText(mSubRoutines::FormatTicks(static_cast<float>(elapsed), static_cast<float>(fraction)));
    sheet_->SetProgress(Percent(fraction));
  }
  // The interval counts from the end of this report.
  pTicks = platform::Microseconds() + kReportInterval;
}

bool LoopProgress::IsCanceled() const { return sheet_ != nullptr && sheet_->Canceled(); }

void LoopProgress::Finish() {
  if (sheet_) sheet_->Finish();
}

double LoopProgress::Fraction(std::int64_t i, double divisor) {
  if (!(divisor > 0)) return 0.0;
  return static_cast<double>(i) / divisor;
}

std::int32_t LoopProgress::Percent(double fraction) {
  double percent = fraction * 100.0;
  // NaN is tested first, because it fails both comparisons.
  if (std::isnan(percent) || percent <= 0) return 0;
  if (percent >= 100) return 100;
  return static_cast<std::int32_t>(percent);
}

} // namespace ProgressWindow
