#pragma once
// The top-level windows a program (another one, or the test itself) shows
// on the test's display (X11), found by the process id its toolkit records
// on them (_NET_WM_PID), their stacking order, and the Option key as the
// display's keyboard holds it.  Tests that use it add X11Windows.cpp and X11.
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

// The buttons that the frame of a shown top-level window (an X11 window id,
// as QWidget::winId gives it) may offer, as its toolkit asks the window
// manager for them (_MOTIF_WM_HINTS: the functions allowed and, for the
// minimise and maximise buttons, the decorations drawn).  A window without
// the hints is offered everything.
struct FrameButtons {
  bool close = true;
  bool minimise = true;
  bool maximise = true;
};
FrameButtons FrameButtonsOf(unsigned long window);

// Sends the window (an X11 window id) the window manager's close request
// (WM_DELETE_WINDOW), as its close button would.  False without a display.
bool CloseWindow(unsigned long window);

// The top-level windows of the display (X11 window ids) in their stacking
// order, from the bottom one to the top one; none without a display.
std::vector<unsigned long> StackingOrder();

// Holds the Option (Alt) key down on the test's display as far as a query of
// the keyboard's state tells (its modifier is locked, so no key event is
// sent), or lets it go.  False without a display.
bool HoldOptionKey(bool down);

}  // namespace uitest
