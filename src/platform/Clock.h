#pragma once
// The microsecond clock.  Workers keep full-range readings as doubles.
// Tests replace the source so that they can step time without sleeping.
#include <functional>

namespace platform {

// Microseconds since an arbitrary fixed point (monotonic).
double Microseconds();

// Replaces the clock source; an empty function restores the real clock.
void SetClockSource(std::function<double()> source);

} // namespace platform
