// x11FrameOf, x11MoveFrameTo: a GTK window's place on the X11 screen.
#pragma once

#include <gtkmm.h>

#include <optional>

#include "core/sizes/window_placement.h"

namespace quillfen::gtk {

// An X11 window's place on the screen, in the screen's pixels, frame included. Elsewhere
// (Wayland) the compositor places every window and tells no client where: nothing is done there
// and nothing is known. Main thread only.

// The window with the frame that the window manager gives it; absent while it is not shown.
std::optional<PixelRect> x11FrameOf(Gtk::Window& window);

// Asks for the window's frame to be at `frameOrigin`: before it is shown, as the place it is
// shown at (the window manager honours a program's own position), else moved there.
void x11MoveFrameTo(Gtk::Window& window, PixelPoint frameOrigin);

}  // namespace quillfen::gtk
