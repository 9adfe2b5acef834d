#pragma once
// An optional log of when things happen, for measuring the program from the
// outside (bench/onscreen.sh).  It is off unless the environment variable
// LUMIVANE_TIMING_LOG names a file; then every mark appends one line
//   <wall-clock milliseconds since the Unix epoch, 3 decimals> <text>
// to that file.  Marks may come from any thread.  When off, a mark costs one
// test of a flag.
#include <string_view>

namespace platform {

// The log is on.
bool TimingLogOn();
// Appends `text` with the current time when the log is on.
void TimingMark(std::string_view text);

} // namespace platform
