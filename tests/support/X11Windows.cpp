/*
 * Finds and acts on top-level windows of the X display for UI tests. Each public function opens
 * its own display connection, which DisplayPtr closes on every return, so nothing is shared
 * between calls. ShownWindows lists the root window's children, keeps those whose _NET_WM_PID
 * matches and that are viewable, and reads their _NET_WM_NAME titles through Property;
 * ShownWindowTitles and the title-based CloseWindow build on it. Closing sends a WM_DELETE_WINDOW
 * client message. FrameButtonsOf decodes _MOTIF_WM_HINTS, and HoldOptionKey locks the Alt modifier
 * through XKB.
 */
#include "X11Windows.h"

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <memory>
#include <optional>

namespace uitest {
namespace {

// Lets unique_ptr close the connection on every return path, including the early ones.
struct DisplayCloser {
  void operator()(Display* d) const { XCloseDisplay(d); }
};
using DisplayPtr = std::unique_ptr<Display, DisplayCloser>;

// One property of a window as bytes; nullopt when the window has none of
// that type.
std::optional<std::string> Property(Display* d, ::Window w, Atom name, Atom type) {
  Atom actualType = 0;
  int format = 0;
  unsigned long items = 0, after = 0;
  unsigned char* data = nullptr;
  // The length is counted in 32-bit units, so at most 65536 of them are read. A property of
  // another type comes back with a different actualType, and any data Xlib still handed over is
  // freed below.
  if (XGetWindowProperty(d, w, name, 0, 1 << 16, False, type, &actualType, &format, &items, &after, &data) !=
          Success ||
      actualType != type || !data) {
    if (data) XFree(data);
    return std::nullopt;
  }
  // Xlib gives format-32 data as an array of C long, so each item takes sizeof(long) bytes: 3
  // items are 24 bytes where long is 8 bytes. For formats 8 and 16, each item takes format/8
  // bytes.
  const std::size_t bytes = format == 32 ? items * sizeof(long) : items * static_cast<std::size_t>(format / 8);
  std::string value(reinterpret_cast<const char*>(data), bytes);
  XFree(data);
  return value;
}

struct Shown {
  ::Window window;
  std::string title;
};

// The viewable top-level windows of process pid with their titles.
std::vector<Shown> ShownWindows(Display* d, std::int64_t pid) {
  std::vector<Shown> shown;
  const Atom pidAtom = XInternAtom(d, "_NET_WM_PID", False);
  const Atom nameAtom = XInternAtom(d, "_NET_WM_NAME", False);
  const Atom utf8 = XInternAtom(d, "UTF8_STRING", False);
  ::Window root = 0, parent = 0;
  ::Window* children = nullptr;
  unsigned int count = 0;
  // A failed tree query gives an empty list rather than an error.
  if (!XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &count)) return shown;
  for (unsigned int i = 0; i < count; ++i) {
    const auto owner = Property(d, children[i], pidAtom, XA_CARDINAL);
    // The pid is read as the first long of the property, and a property shorter than one long is
    // skipped.
    if (!owner || owner->size() < sizeof(long) || *reinterpret_cast<const long*>(owner->data()) != pid) continue;
    XWindowAttributes attributes;
    // IsViewable leaves out unmapped windows and windows with an unmapped ancestor.
    if (!XGetWindowAttributes(d, children[i], &attributes) || attributes.map_state != IsViewable) continue;
    // A window without a UTF-8 title still counts, with an empty title.
    shown.push_back({children[i], Property(d, children[i], nameAtom, utf8).value_or(std::string())});
  }
  if (children) XFree(children);
  return shown;
}

}  // namespace

std::vector<std::string> ShownWindowTitles(std::int64_t pid) {
  std::vector<std::string> titles;
  // Without a display the result is empty, the same as a process with no shown windows.
  const DisplayPtr d(XOpenDisplay(nullptr));
  if (!d) return titles;
  for (const Shown& s : ShownWindows(d.get(), pid)) titles.push_back(s.title);
  return titles;
}

namespace {

void SendDeleteWindow(Display* d, ::Window window) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  // With an empty event mask, the event goes to the client that created the window, which is how a
  // window manager's close request arrives.
  XSendEvent(d, window, False, NoEventMask, &event);
  // Flushes the request before the caller's connection closes, so the message is not lost.
  XSync(d, False);
}

}  // namespace

bool CloseWindow(std::int64_t pid, const std::string& title) {
  const DisplayPtr d(XOpenDisplay(nullptr));
  if (!d) return false;
  for (const Shown& s : ShownWindows(d.get(), pid)) {
    // An empty title matches any window. Only the first match, in tree order, is asked to close.
    if (!title.empty() && s.title != title) continue;
    SendDeleteWindow(d.get(), s.window);
    return true;
  }
  return false;
}

bool CloseWindow(unsigned long window) {
  const DisplayPtr d(XOpenDisplay(nullptr));
  if (!d) return false;
  // The window is not looked up, so true only means the display could be opened.
  SendDeleteWindow(d.get(), static_cast<::Window>(window));
  return true;
}

FrameButtons FrameButtonsOf(unsigned long window) {
  FrameButtons buttons;
  const DisplayPtr d(XOpenDisplay(nullptr));
  if (!d) return buttons;
  const Atom hintsAtom = XInternAtom(d.get(), "_MOTIF_WM_HINTS", False);
  const auto hints = Property(d.get(), static_cast<::Window>(window), hintsAtom, hintsAtom);
  // Hints shorter than three longs leave every button offered.
  if (!hints || hints->size() < 3 * sizeof(long)) return buttons;
  const auto* fields = reinterpret_cast<const long*>(hints->data());
  // flags, functions, decorations; bit 0 of a set means "all but those named".
  constexpr long kFunctionsGiven = 1, kDecorationsGiven = 2, kAll = 1;
  constexpr long kFunctionMinimise = 8, kFunctionMaximise = 16, kFunctionClose = 32;
  constexpr long kDecorationMinimise = 32, kDecorationMaximise = 64;
  const auto offered = [&](long given, long set, long bit) {
    // If the flag for this set is clear, the set says nothing and the button is offered. For
    // example, with flags 1 and functions 33 (1|32), close is "all but close" and so not offered,
    // while functions 32 offers only close.
    if ((fields[0] & given) == 0) return true;
    return (set & kAll) != 0 ? (set & bit) == 0 : (set & bit) != 0;
  };
  const auto function = [&](long bit) { return offered(kFunctionsGiven, fields[1], bit); };
  const auto decoration = [&](long bit) { return offered(kDecorationsGiven, fields[2], bit); };
  buttons.close = function(kFunctionClose);
  // Minimise needs both the function allowed and its decoration drawn.
  buttons.minimise = function(kFunctionMinimise) && decoration(kDecorationMinimise);
  buttons.maximise = function(kFunctionMaximise) && decoration(kDecorationMaximise);
  return buttons;
}

std::vector<unsigned long> StackingOrder() {
  std::vector<unsigned long> order;
  const DisplayPtr d(XOpenDisplay(nullptr));
  if (!d) return order;
  ::Window root = 0, parent = 0;
  ::Window* children = nullptr;
  unsigned int count = 0;
  if (!XQueryTree(d.get(), DefaultRootWindow(d.get()), &root, &parent, &children, &count)) return order;
  // XQueryTree lists the children from the bottom of the stack to the top.
  order.assign(children, children + count);
  if (children) XFree(children);
  return order;
}

bool HoldOptionKey(bool down) {
  const DisplayPtr d(XOpenDisplay(nullptr));
  // Locks Mod1 when down is true; a values mask of 0 releases the lock. False if the display is
  // missing or the request fails.
  if (!d || !XkbLockModifiers(d.get(), XkbUseCoreKbd, Mod1Mask, down ? Mod1Mask : 0)) return false;
  XSync(d.get(), False);
  return true;
}

}  // namespace uitest
