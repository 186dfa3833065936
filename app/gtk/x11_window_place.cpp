/*
 * Reads and sets where a GTK window's frame sits on the X11 root window, through Xlib on the
 * connection that GDK already holds. Both public functions first resolve the GTK window to a
 * display and window id; without an X11 surface, reading answers absent and moving does nothing.
 * This include stays above the #ifdef because GTK's headers define the macro tested there.
 */
#include "app/gtk/x11_window_place.h"

#ifdef GDK_WINDOWING_X11
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <gdk/x11/gdkx.h>
#endif

#include <algorithm>
#include <array>
#include <memory>

namespace quillfen::gtk {

#ifdef GDK_WINDOWING_X11

namespace {

struct X11Window {
  Display* display = nullptr;
  Window id = None;
};

// Absent on another backend, and also before the window is realized, when it has no surface yet.
std::optional<X11Window> x11WindowOf(Gtk::Window& window) {
  const auto surface = window.get_surface();
  if (!surface || !GDK_IS_X11_SURFACE(surface->gobj())) {
    return std::nullopt;
  }
  GdkDisplay* display = gdk_surface_get_display(surface->gobj());
  return X11Window{gdk_x11_display_get_xdisplay(display), gdk_x11_surface_get_xid(surface->gobj())};
}

struct XFreer {
  void operator()(void* data) const { XFree(data); }
};

// Left, right, top and bottom of the frame, as the window manager says (nothing where it does
// not).
std::array<long, 4> frameExtents(const X11Window& window) {
  std::array<long, 4> extents{};
  // True looks the atom up without creating it: None means that no window can carry the property,
  // so the extents stay zero.
  const Atom name = XInternAtom(window.display, "_NET_FRAME_EXTENTS", True);
  if (name == None) {
    return extents;
  }
  Atom type = None;
  int format = 0;
  unsigned long count = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(window.display, window.id, name, 0, 4, False, XA_CARDINAL, &type, &format,
                         &count, &after, &data) != Success ||
      data == nullptr) {
    return extents;
  }
  const std::unique_ptr<unsigned char, XFreer> held(data);
  if (type == XA_CARDINAL && format == 32 && count == 4) {
    // Format 32 comes as longs.
    const auto* values = reinterpret_cast<const long*>(data);
    std::copy(values, values + 4, extents.begin());
  }
  return extents;
}

}  // namespace

std::optional<PixelRect> x11FrameOf(Gtk::Window& window) {
  const auto x11 = x11WindowOf(window);
  if (!x11) {
    return std::nullopt;
  }
  XWindowAttributes attributes{};
  if (XGetWindowAttributes(x11->display, x11->id, &attributes) == 0 ||
      attributes.map_state != IsViewable) {
    return std::nullopt;
  }
  int x = 0;
  int y = 0;
  Window child = None;
  // The attributes' own x and y are relative to the parent, which may be the window manager's
  // frame, so the client's corner is translated to the root.
  if (XTranslateCoordinates(x11->display, x11->id, DefaultRootWindow(x11->display), 0, 0, &x, &y,
                            &child) == 0) {
    return std::nullopt;
  }
  const auto [left, right, top, bottom] = frameExtents(*x11);
  // A 640 × 400 client at (105, 130) with extents 5, 5, 30, 5 gives a 650 × 435 frame at (100,
  // 100).
  return PixelRect{{x - left, y - top},
                   {attributes.width + left + right, attributes.height + top + bottom}};
}

void x11MoveFrameTo(Gtk::Window& window, PixelPoint frameOrigin) {
  // Creates the X window without showing it, so the hints can be in place before it is mapped.
  gtk_widget_realize(GTK_WIDGET(window.gobj()));
  const auto x11 = x11WindowOf(window);
  if (!x11) {
    return;
  }
  const int x = static_cast<int>(frameOrigin.x);
  const int y = static_cast<int>(frameOrigin.y);
  // The program's own position, of the frame's top-left corner (north-west gravity): window
  // managers place a new window there instead of where their own rule would.
  XSizeHints hints{};
  long supplied = 0;
  // Setting the hints replaces the whole property, so the existing ones, such as size limits, are
  // read first and kept.
  XGetWMNormalHints(x11->display, x11->id, &hints, &supplied);
  hints.flags |= PPosition | PWinGravity;
  hints.x = x;
  hints.y = y;
  hints.win_gravity = NorthWestGravity;
  XSetWMNormalHints(x11->display, x11->id, &hints);
  XMoveWindow(x11->display, x11->id, x, y);
  // Xlib buffers requests; this sends them now.
  XFlush(x11->display);
}

#else

std::optional<PixelRect> x11FrameOf(Gtk::Window&) {
  return std::nullopt;
}

void x11MoveFrameTo(Gtk::Window&, PixelPoint) {}

#endif

}  // namespace quillfen::gtk
