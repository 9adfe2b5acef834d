#pragma once
// The top-level windows a program (another one, or the test itself) shows
// on the test's display (X11), found by the process id its toolkit records
// on them (_NET_WM_PID).  Tests that use it add X11Windows.cpp and X11.
#include <cstdint>
#include <string>
#include <vector>

namespace uitest {

// The titles of the program's windows that are on screen; none when the
// display cannot be opened.
std::vector<std::string> ShownWindowTitles(std::int64_t pid);

// Asks the program's shown window of that title (any, for an empty title)
// to close, as a window manager's close button does (the WM_DELETE_WINDOW
// message).  False when it has no such window.
bool CloseWindow(std::int64_t pid, const std::string& title);

// The same for one window given by its X11 id (a top-level widget's winId).
// False when the display cannot be opened.
bool CloseWindow(std::uint64_t window);

}  // namespace uitest
