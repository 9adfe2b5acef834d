// Watches the screen for a structure's pixels, as a user would: polls the
// X screen every 5 ms and prints, once a window whose title
// contains <title> shows at least <pixels> "structure" pixels, the
// milliseconds since <t0> (Unix epoch milliseconds) and the pixel count,
// then exits.  Of several such windows the largest is watched.
//
//   bench_onscreen_watch <title> <t0-ms> [pixels=1500] [timeout-s=300]
//
// A structure pixel is a coloured one: its channels differ by more than 60
// (the programs' backgrounds, frames, text and controls are grey, white or
// black), leaving out the colour of a progress bar's fill (Fusion's
// highlight, about 48,140,198).  Prints "timeout" when nothing showed.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

namespace {

// Windows come and go while they are looked at: their errors are ignored.
int IgnoreErrors(Display*, XErrorEvent*) { return 0; }

double NowMs() {
  return std::chrono::duration<double, std::milli>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// The largest viewable window under `w` whose name contains `title`.
void Find(Display* d, Window w, const char* title, Window& best, long& bestArea) {
  char* name = nullptr;
  if (XFetchName(d, w, &name) && name != nullptr) {
    const bool match = std::strstr(name, title) != nullptr;
    XFree(name);
    XWindowAttributes a;
    if (match && XGetWindowAttributes(d, w, &a) && a.map_state == IsViewable && long(a.width) * a.height > bestArea) {
      best = w;
      bestArea = long(a.width) * a.height;
    }
  }
  Window root = 0, parent = 0, *children = nullptr;
  unsigned n = 0;
  if (!XQueryTree(d, w, &root, &parent, &children, &n)) return;
  for (unsigned i = 0; i < n; ++i) Find(d, children[i], title, best, bestArea);
  if (children) XFree(children);
}

bool Structure(unsigned long p) {
  const int r = int(p >> 16 & 0xFF), g = int(p >> 8 & 0xFF), b = int(p & 0xFF);
  const int hi = std::max(r, std::max(g, b)), lo = std::min(r, std::min(g, b));
  if (hi - lo <= 60) return false;
  return !(std::abs(r - 48) < 30 && std::abs(g - 140) < 30 && std::abs(b - 198) < 30);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s <title> <t0-ms> [pixels] [timeout-s]\n", argv[0]);
    return 2;
  }
  const char* title = argv[1];
  const double t0 = std::atof(argv[2]);
  const long need = argc > 3 ? std::atol(argv[3]) : 1500;
  const double timeout = (argc > 4 ? std::atof(argv[4]) : 300.0) * 1000.0;
  Display* d = nullptr;
  while ((d = XOpenDisplay(nullptr)) == nullptr) {
    if (NowMs() - t0 > timeout) return 1;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  XSetErrorHandler(&IgnoreErrors);
  const Window root = DefaultRootWindow(d);
  while (NowMs() - t0 < timeout) {
    Window w = 0;
    long area = 0;
    Find(d, root, title, w, area);
    XWindowAttributes a;
    int x = 0, y = 0;
    Window child = 0;
    if (w != 0 && XGetWindowAttributes(d, w, &a) && XTranslateCoordinates(d, w, root, 0, 0, &x, &y, &child)) {
      // The window's rectangle as the screen shows it (other windows on top
      // count as what the user sees).
      const int sw = DisplayWidth(d, DefaultScreen(d)), sh = DisplayHeight(d, DefaultScreen(d));
      const int x0 = std::max(0, x), y0 = std::max(0, y);
      const int x1 = std::min(sw, x + a.width), y1 = std::min(sh, y + a.height);
      if (x1 > x0 && y1 > y0) {
        const double shot = NowMs();
        XImage* image = XGetImage(d, root, x0, y0, unsigned(x1 - x0), unsigned(y1 - y0), AllPlanes, ZPixmap);
        if (image != nullptr) {
          long count = 0;
          for (int j = 0; j < image->height; ++j)
            for (int i = 0; i < image->width; ++i) count += Structure(XGetPixel(image, i, j));
          XDestroyImage(image);
          if (count >= need) {
            std::printf("%.0f %ld\n", shot - t0, count);
            return 0;
          }
        }
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  std::printf("timeout\n");
  return 1;
}
