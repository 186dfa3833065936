#include "app/gtk/monitor_work_area.h"

#ifdef GDK_WINDOWING_X11
#include <gdk/x11/gdkx.h>
#endif

namespace quillfen::gtk {

namespace {

Glib::RefPtr<Gdk::Monitor> monitorOf(Gtk::Window& window) {
  const auto display = window.get_display();
  if (!display) {
    return {};
  }
  if (const auto surface = window.get_surface()) {
    if (auto monitor = display->get_monitor_at_surface(surface)) {
      return monitor;
    }
  }
  const auto monitors = display->get_monitors();
  if (!monitors || monitors->get_n_items() == 0) {
    return {};
  }
  return std::dynamic_pointer_cast<Gdk::Monitor>(monitors->get_object(0));
}

}  // namespace

std::optional<PixelSize> monitorWorkArea(Gtk::Window& window) {
  const auto monitor = monitorOf(window);
  if (!monitor) {
    return std::nullopt;
  }
#ifdef GDK_WINDOWING_X11
  if (GDK_IS_X11_MONITOR(monitor->gobj())) {
    GdkRectangle area{};
    // Less the panels and docks (the whole monitor where the window manager tells none). GDK
    // gives it in its own units; X11 clients such as the emulator are sized in device pixels.
    gdk_x11_monitor_get_workarea(monitor->gobj(), &area);
    const int scale = monitor->get_scale_factor();
    return PixelSize{std::int64_t{area.width} * scale, std::int64_t{area.height} * scale};
  }
#endif
  // Wayland has no work area for clients, and scales every client's window itself.
  Gdk::Rectangle geometry;
  monitor->get_geometry(geometry);
  return PixelSize{geometry.get_width(), geometry.get_height()};
}

std::optional<PixelSize> monitorSize(Gtk::Window& window) {
  const auto monitor = monitorOf(window);
  if (!monitor) {
    return std::nullopt;
  }
  Gdk::Rectangle geometry;
  monitor->get_geometry(geometry);
  int scale = 1;
#ifdef GDK_WINDOWING_X11
  // X11 clients are sized in device pixels; Wayland scales every client's window itself.
  if (GDK_IS_X11_MONITOR(monitor->gobj())) {
    scale = monitor->get_scale_factor();
  }
#endif
  return PixelSize{std::int64_t{geometry.get_width()} * scale,
                   std::int64_t{geometry.get_height()} * scale};
}

std::optional<PixelPoint> monitorWorkAreaOrigin(Gtk::Window& window) {
#ifdef GDK_WINDOWING_X11
  const auto monitor = monitorOf(window);
  if (monitor && GDK_IS_X11_MONITOR(monitor->gobj())) {
    GdkRectangle area{};
    gdk_x11_monitor_get_workarea(monitor->gobj(), &area);
    const int scale = monitor->get_scale_factor();
    return PixelPoint{std::int64_t{area.x} * scale, std::int64_t{area.y} * scale};
  }
#else
  static_cast<void>(window);
#endif
  return std::nullopt;
}

}  // namespace quillfen::gtk
