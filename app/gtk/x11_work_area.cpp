/*
 * Works out the usable part of one X11 monitor over a short-lived connection of its own, closed
 * before the answer is returned. The environment is checked first, so no connection is tried when
 * the display looks like Wayland's. Then the monitor is picked and its rectangle cut down by the
 * root window's properties. A missing or odd property leaves the whole monitor; no connection or
 * no monitor gives no answer.
 */
#include "app/gtk/x11_work_area.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/gtk/xlib_handles.h"

namespace quillfen::gtk {

namespace {

// A variable set to the empty string counts as unset.
bool isSet(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && value[0] != '\0';
}

// GDK tries Wayland first unless GDK_BACKEND says otherwise.
bool displayWillBeX11() {
  if (!isSet("DISPLAY")) {
    return false;
  }
  if (isSet("GDK_BACKEND")) {
    // The first entry decides: "x11,wayland" answers true, "wayland,x11" false.
    const std::string_view backends = std::getenv("GDK_BACKEND");
    return backends.substr(0, backends.find(',')) == "x11";
  }
  if (isSet("WAYLAND_DISPLAY")) {
    return false;
  }
  // Wayland's default socket, which GDK connects to without WAYLAND_DISPLAY.
  struct stat found {};
  return !isSet("XDG_RUNTIME_DIR") ||
         ::stat((std::string(std::getenv("XDG_RUNTIME_DIR")) + "/wayland-0").c_str(), &found) != 0;
}

struct MonitorsFreer {
  void operator()(XRRMonitorInfo* monitors) const { XRRFreeMonitors(monitors); }
};

// The CARDINAL values of a root window property; empty when it is not there.
std::vector<long> cardinals(Display* display, const char* property) {
  Atom type = None;
  int format = 0;
  unsigned long count = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  // Absent where no window manager has made it.
  const Atom name = XInternAtom(display, property, True);
  if (name == None) {
    return {};
  }
  // The length counts 32-bit units, so up to 1024 values are read: 256 desktops of four.
  if (XGetWindowProperty(display, DefaultRootWindow(display), name, 0, 1024, False, XA_CARDINAL,
                         &type, &format, &count, &after, &data) != Success ||
      data == nullptr) {
    return {};
  }
  // Owned before the type check, so that the early return below frees it too.
  const std::unique_ptr<unsigned char, XFreer> held(data);
  if (type != XA_CARDINAL || format != 32) {
    return {};
  }
  // Format 32 comes as longs.
  const auto* values = reinterpret_cast<const long*>(data);
  return std::vector<long>(values, values + count);
}

}  // namespace

std::optional<ScreenArea> x11WorkAreaBeforeToolkit() {
  if (!displayWillBeX11()) {
    return std::nullopt;
  }
  // Declared before the display, so the earlier handler comes back after the connection is closed.
  const IgnoredXErrors ignored;
  const std::unique_ptr<Display, DisplayCloser> display(XOpenDisplay(nullptr));
  if (!display) {
    return std::nullopt;
  }
  int count = 0;
  const std::unique_ptr<XRRMonitorInfo, MonitorsFreer> monitors(
      XRRGetMonitors(display.get(), DefaultRootWindow(display.get()), True, &count));
  if (!monitors || count <= 0) {
    return std::nullopt;
  }
  const XRRMonitorInfo* chosen = &monitors.get()[0];
  for (int i = 0; i < count; ++i) {
    if (monitors.get()[i].primary) {
      chosen = &monitors.get()[i];
    }
  }
  long left = chosen->x;
  long top = chosen->y;
  long right = left + chosen->width;
  long bottom = top + chosen->height;
  // The current desktop's work area, as far as it lies on the monitor.
  const auto areas = cardinals(display.get(), "_NET_WORKAREA");
  const auto desktop = cardinals(display.get(), "_NET_CURRENT_DESKTOP");
  // Each desktop has four values (x, y, width, height): desktop 2 starts at index 8 and needs 12
  // values.
  const std::size_t index = desktop.empty() ? 0 : static_cast<std::size_t>(desktop[0]) * 4;
  if (index + 4 <= areas.size()) {
    const long areaRight = areas[index] + areas[index + 2];
    const long areaBottom = areas[index + 1] + areas[index + 3];
    // Without an overlap, the cut would give a negative width or height.
    if (areas[index] < right && areaRight > left && areas[index + 1] < bottom && areaBottom > top) {
      // A monitor 1920 × 1080 at 1920, 0 and an area 3840 × 1053 at 0, 27 leave 1920 × 1053 at
      // 1920, 27.
      left = std::max(left, areas[index]);
      top = std::max(top, areas[index + 1]);
      right = std::min(right, areaRight);
      bottom = std::min(bottom, areaBottom);
    }
  }
  return ScreenArea{{left, top},
                    {right - left, bottom - top},
                    {std::int64_t{chosen->width}, std::int64_t{chosen->height}}};
}

}  // namespace quillfen::gtk
