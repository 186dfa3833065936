#include "app/gtk/x11_game_window.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <glib-unix.h>
#include <glib.h>

#include <map>
#include <memory>
#include <optional>

#include "app/gtk/xlib_handles.h"

namespace quillfen::gtk {

namespace {

// What the wait looks for on one display connection, and what it has seen. DOSBox-X maps its
// window 40-70 ms after its start, empty and at 640 × 400 (which it draws into at once when it is
// exposed), and gives it its size as the game starts, within milliseconds of the game's first
// write: so a window that the wait sees from its creation counts once it is mapped and then takes
// another size than the one it was mapped at.
class GameWindowWatch {
 public:
  GameWindowWatch(Display* display, pid_t pid, const std::string& windowClass)
      : display_(display),
        root_(DefaultRootWindow(display)),
        pid_(pid),
        windowClass_(windowClass),
        pidAtom_(XInternAtom(display, "_NET_WM_PID", False)),
        clientListAtom_(XInternAtom(display, "_NET_CLIENT_LIST", False)) {}

  // From here on every new top-level window is seen; then the windows that are there already:
  // the root's children (each one not yet mapped is watched as a new one) and the managed ones,
  // inside their frames. A game window that is mapped already has been for a while (its first
  // size cannot be told any more): it counts at once.
  void start() {
    XSelectInput(display_, root_, SubstructureNotifyMask | PropertyChangeMask);
    Window rootReturn = None;
    Window parent = None;
    Window* children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(display_, root_, &rootReturn, &parent, &children, &count) != 0 && children) {
      const std::unique_ptr<Window, XFreer> held(children);
      for (unsigned int i = 0; i < count && !found_; ++i) {
        if (isMapped(children[i])) {
          lookAtMapped(children[i]);
        } else {
          watch(children[i]);
        }
      }
    }
    lookAtManagedWindows();
    handlePending();
  }

  // Handles what the server has sent; on the main thread, from the main loop.
  void handlePending() {
    while (!found_ && XPending(display_) > 0) {
      XEvent event;
      XNextEvent(display_, &event);
      switch (event.type) {
        case CreateNotify:
          if (event.xcreatewindow.parent == root_) {
            watch(event.xcreatewindow.window);
          }
          break;
        case MapNotify:
          mapped(event.xmap.window);
          break;
        case ConfigureNotify:
          configured(event.xconfigure);
          break;
        case DestroyNotify:
          watched_.erase(event.xdestroywindow.window);
          break;
        case PropertyNotify:
          // A window that was made before the wait and mapped since.
          if (event.xproperty.window == root_ && event.xproperty.atom == clientListAtom_) {
            lookAtManagedWindows();
          }
          break;
        default:
          break;
      }
    }
  }

  bool found() const { return found_; }

 private:
  // The size a watched window was mapped at; absent until it is mapped.
  struct Size {
    int width = 0;
    int height = 0;
  };

  // A top-level window from its creation: its map and sizes are told to whoever listens on the
  // window itself once a window manager has put it into a frame.
  void watch(Window window) {
    XSelectInput(display_, window, StructureNotifyMask);
    watched_.try_emplace(window);
  }

  void mapped(Window window) {
    const auto watched = watched_.find(window);
    if (watched == watched_.end() || watched->second || !isTheGames(window)) {
      return;
    }
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(display_, window, &attributes) != 0) {
      watched->second = Size{attributes.width, attributes.height};
    }
  }

  void configured(const XConfigureEvent& event) {
    const auto watched = watched_.find(event.window);
    if (watched != watched_.end() && watched->second &&
        (event.width != watched->second->width || event.height != watched->second->height)) {
      found_ = true;
    }
  }

  void lookAtManagedWindows() {
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display_, root_, clientListAtom_, 0, 4096, False, XA_WINDOW, &type,
                           &format, &count, &after, &data) != Success ||
        data == nullptr) {
      return;
    }
    const std::unique_ptr<unsigned char, XFreer> held(data);
    if (type != XA_WINDOW || format != 32) {
      return;
    }
    // Format 32 comes as longs.
    const auto* windows = reinterpret_cast<const Window*>(data);
    for (unsigned long i = 0; i < count && !found_; ++i) {
      if (!watched_.contains(windows[i])) {
        lookAtMapped(windows[i]);
      }
    }
  }

  // A window that was not watched from its creation counts once it is mapped.
  void lookAtMapped(Window window) {
    if (!found_ && isTheGames(window) && isMapped(window)) {
      found_ = true;
    }
  }

  bool isTheGames(Window window) const {
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display_, window, pidAtom_, 0, 1, False, XA_CARDINAL, &type, &format,
                           &count, &after, &data) == Success &&
        data != nullptr) {
      const std::unique_ptr<unsigned char, XFreer> held(data);
      if (type == XA_CARDINAL && format == 32 && count == 1 &&
          *reinterpret_cast<const long*>(data) == static_cast<long>(pid_)) {
        return true;
      }
    }
    // An engine that names no process (SDL 1.2's) has the launcher's class, which no other
    // window has before the launcher's own.
    XClassHint hint{};
    if (windowClass_.empty() || XGetClassHint(display_, window, &hint) == 0) {
      return false;
    }
    const std::unique_ptr<char, XFreer> name(hint.res_name);
    const std::unique_ptr<char, XFreer> windowClass(hint.res_class);
    return hint.res_class != nullptr && windowClass_ == hint.res_class;
  }

  bool isMapped(Window window) const {
    XWindowAttributes attributes{};
    return XGetWindowAttributes(display_, window, &attributes) != 0 &&
           attributes.map_state != IsUnmapped;
  }

  Display* display_;
  Window root_;
  pid_t pid_;
  std::string windowClass_;
  Atom pidAtom_;
  Atom clientListAtom_;
  // The top-level windows watched from their creation, and the game's size when mapped.
  std::map<Window, std::optional<Size>> watched_;
  bool found_ = false;
};

// A GLib source for as long as it lives.
class Source {
 public:
  explicit Source(guint id) : id_(id) {}
  Source(const Source&) = delete;
  Source& operator=(const Source&) = delete;
  ~Source() { g_source_remove(id_); }

 private:
  guint id_;
};

// On the main thread, from the main loop.
gboolean onDisplay(gint, GIOCondition, gpointer watch) {
  static_cast<GameWindowWatch*>(watch)->handlePending();
  return G_SOURCE_CONTINUE;
}

gboolean onLimit(gpointer timedOut) {
  *static_cast<bool*>(timedOut) = true;
  return G_SOURCE_REMOVE;
}

}  // namespace

GameWindowWait awaitGameWindow(pid_t pid, const std::string& windowClass,
                               std::chrono::milliseconds limit,
                               const std::function<bool()>& running) {
  if (!running()) {
    return GameWindowWait::notRunning;
  }
  const IgnoredXErrors ignored;
  const std::unique_ptr<Display, DisplayCloser> display(XOpenDisplay(nullptr));
  if (!display) {
    return GameWindowWait::unwatched;
  }
  GameWindowWatch watch(display.get(), pid, windowClass);
  watch.start();
  if (watch.found()) {
    return GameWindowWait::shown;
  }
  bool timedOut = false;
  const Source displaySource(
      g_unix_fd_add(ConnectionNumber(display.get()), G_IO_IN, onDisplay, &watch));
  // GLib removes it once it has fired.
  guint limitSource = g_timeout_add(static_cast<guint>(limit.count()), onLimit, &timedOut);
  GameWindowWait outcome = GameWindowWait::shown;
  while (true) {
    if (watch.found()) {
      outcome = GameWindowWait::shown;
      break;
    }
    if (timedOut) {
      outcome = GameWindowWait::timedOut;
      break;
    }
    if (!running()) {
      outcome = GameWindowWait::notRunning;
      break;
    }
    g_main_context_iteration(nullptr, TRUE);
  }
  if (!timedOut) {
    g_source_remove(limitSource);
  }
  return outcome;
}

}  // namespace quillfen::gtk
