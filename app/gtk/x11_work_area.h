// x11WorkAreaBeforeToolkit: the X11 monitor's work area, read before the toolkit starts.
#pragma once

#include <optional>

#include "core/sizes/screen_size.h"

namespace quillfen::gtk {

// The work area of a monitor, in the X11 screen's pixels.
struct ScreenArea {
  PixelPoint origin;
  PixelSize size;
  // The whole monitor's.
  PixelSize monitor;
};

// Before the toolkit opens the display: the work area that GDK will tell the launcher's window
// on an X11 display, when the display will be X11's (GDK_BACKEND, or no Wayland compositor to
// prefer) and can be reached. It is the primary monitor's (the first one's where none is
// primary) less the window manager's panels (_NET_WORKAREA), as GDK's own; absent on Wayland,
// where a client learns no work area before its window.
std::optional<ScreenArea> x11WorkAreaBeforeToolkit();

}  // namespace quillfen::gtk
