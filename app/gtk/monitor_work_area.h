// monitorWorkArea, monitorWorkAreaOrigin, monitorSize: the screen that a GTK window is on.
#pragma once

#include <gtkmm.h>

#include <optional>

#include "core/sizes/screen_size.h"

namespace quillfen::gtk {

// The work area of the monitor that `window` is on (its display's first monitor while the window
// is on none), in the pixels that an X11 or Wayland client's window is sized in; absent when the
// display has no monitor. Main thread only.
std::optional<PixelSize> monitorWorkArea(Gtk::Window& window);
// Where that work area begins on the X11 screen, in the same pixels; absent on Wayland, where a
// client cannot place its window, and when the display has no monitor.
std::optional<PixelPoint> monitorWorkAreaOrigin(Gtk::Window& window);
// The whole monitor that the window is on, in the same pixels as monitorWorkArea.
std::optional<PixelSize> monitorSize(Gtk::Window& window);

}  // namespace quillfen::gtk
