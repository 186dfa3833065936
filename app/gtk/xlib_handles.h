// IgnoredXErrors, DisplayCloser, XFreer: Xlib used before the toolkit opens the display.
#pragma once

#include <X11/Xlib.h>

namespace quillfen::gtk {

// Xlib before the toolkit has opened the display, on the main thread.

// While the display is asked: Xlib's own handler would end the process on any error reply (a
// window that went away between two requests, say).
class IgnoredXErrors {
 public:
  IgnoredXErrors() : earlier_(XSetErrorHandler(ignore)) {}
  IgnoredXErrors(const IgnoredXErrors&) = delete;
  IgnoredXErrors& operator=(const IgnoredXErrors&) = delete;
  ~IgnoredXErrors() { XSetErrorHandler(earlier_); }

 private:
  static int ignore(Display*, XErrorEvent*) { return 0; }
  XErrorHandler earlier_;
};

struct DisplayCloser {
  void operator()(Display* display) const { XCloseDisplay(display); }
};

struct XFreer {
  void operator()(void* data) const { XFree(data); }
};

}  // namespace quillfen::gtk
