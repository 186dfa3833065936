/*
 * Finds windows on an X server by their exact title and reads their place, picture, class or
 * number, or sends them activation and close requests. Each X query opens its own connection,
 * searches the window tree down from the root where a title is given, and closes the connection on
 * return, so calls share only Xlib's process-wide error handler. Failure to connect and a missing
 * window come back as ordinary empty, false or zero results. The last function needs no X server:
 * it takes the window class from a desktop entry's text.
 */
#include "tests/e2e/x11_windows.h"
// Before Xlib, whose macros (None, Status) would break GoogleTest's headers.
#include "tests/support/test_support.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <bit>
#include <memory>
#include <optional>
#include <vector>

namespace quillfen::testing {

namespace {

// unique_ptr skips its deleter for a null pointer, so a connection that failed to open never
// reaches XCloseDisplay.
struct DisplayClose {
  void operator()(Display* display) const { XCloseDisplay(display); }
};
using DisplayPointer = std::unique_ptr<Display, DisplayClose>;
// An XImage owns a separate pixel buffer; XDestroyImage releases both, where XFree on the
// structure would leave the pixels behind.
struct ImageDestroy {
  void operator()(XImage* image) const { XDestroyImage(image); }
};
using ImagePointer = std::unique_ptr<XImage, ImageDestroy>;

// Windows come and go while the tree is read (a launcher's start makes and drops some); a request
// about one that has gone fails, and must not end the test as Xlib's own handler would.
int ignoreError(Display* /*display*/, XErrorEvent* /*error*/) {
  // Returning lets the process go on; the failed Xlib call still reports through its own result,
  // such as zero from XGetWindowAttributes.
  return 0;
}

// The handler goes in before the connection opens, so it covers every request made on it. A null
// name means the display named by DISPLAY; the pointer is empty if that cannot be reached.
DisplayPointer openDisplay() {
  XSetErrorHandler(ignoreError);
  return DisplayPointer(XOpenDisplay(nullptr));
}

// Prefers the UTF-8 _NET_WM_NAME and falls back to the older WM_NAME, which XFetchName reads. A
// window with neither gives nullopt, which compares unequal to every title, even an empty one.
std::optional<std::string> titleOf(Display* display, Window window) {
  const Atom netWmName = XInternAtom(display, "_NET_WM_NAME", False);
  const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
  Atom type = 0;
  int format = 0;
  unsigned long count = 0;
  unsigned long remaining = 0;
  unsigned char* data = nullptr;
  // The length 1024 counts 32-bit units, so up to 4096 bytes of title are read.
  if (XGetWindowProperty(display, window, netWmName, 0, 1024, False, utf8, &type, &format, &count,
                         &remaining, &data) == Success &&
      data != nullptr) {
    std::string title(reinterpret_cast<char*>(data), count);
    XFree(data);
    return title;
  }
  char* name = nullptr;
  if (XFetchName(display, window, &name) && name != nullptr) {
    std::string title(name);
    XFree(name);
    return title;
  }
  return std::nullopt;
}

// Every mapped window with this title, at any depth: a window manager reparents top-level
// windows into frames of its own.
void collectTitled(Display* display, Window window, const std::string& title,
                   std::vector<Window>& found) {
  // Filled in only if the call succeeds, so the map state must be tested after the call's result.
  // IsViewable also requires every ancestor to be mapped.
  XWindowAttributes attributes;
  if (XGetWindowAttributes(display, window, &attributes) && attributes.map_state == IsViewable &&
      titleOf(display, window) == title) {
    // The search stops at a match, so a child repeating its parent's title is not counted again.
    // An unmatched or unmapped window is still searched further down.
    found.push_back(window);
    return;
  }
  Window rootReturn = 0;
  Window parent = 0;
  Window* children = nullptr;
  unsigned int count = 0;
  if (!XQueryTree(display, window, &rootReturn, &parent, &children, &count)) {
    return;
  }
  for (unsigned int i = 0; i < count; ++i) {
    collectTitled(display, children[i], title, found);
  }
  // The child list is the caller's to free, and is null for a window without children.
  if (children != nullptr) {
    XFree(children);
  }
}

std::vector<Window> topLevelsTitled(Display* display, const std::string& title) {
  std::vector<Window> found;
  collectTitled(display, DefaultRootWindow(display), title, found);
  return found;
}

// XQueryTree lists siblings from bottom to top, so among several matching siblings this picks the
// lowest in the stack.
std::optional<Window> findMappedTitled(Display* display, const std::string& title) {
  const auto found = topLevelsTitled(display, title);
  return found.empty() ? std::nullopt : std::optional<Window>(found.front());
}

// Gives at most 16 values, and none if the property is missing or not a 32-bit CARDINAL.
std::vector<long> cardinals(Display* display, Window window, const char* property) {
  const Atom name = XInternAtom(display, property, False);
  Atom type = 0;
  int format = 0;
  unsigned long count = 0;
  unsigned long remaining = 0;
  unsigned char* data = nullptr;
  std::vector<long> values;
  if (XGetWindowProperty(display, window, name, 0, 16, False, XA_CARDINAL, &type, &format, &count,
                         &remaining, &data) == Success &&
      data != nullptr) {
    if (format == 32) {
      // Xlib hands over format 32 data as an array of long, even where long has 64 bits; stepping
      // through it as 32-bit integers would misread it there.
      const auto* longs = reinterpret_cast<const long*>(data);
      values.assign(longs, longs + count);
    }
    XFree(data);
  }
  return values;
}

// A window manager's client message about `window`, sent to `target`, as a pager or the close
// button sends it.
void sendClientMessage(Display* display, Window target, Window window, Atom type, long first,
                       long mask) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = type;
  event.xclient.format = 32;
  event.xclient.data.l[0] = first;
  event.xclient.data.l[1] = CurrentTime;
  // With an empty mask the event goes to the client that created `target`; otherwise to clients
  // that selected one of the mask's events on it. The request is only queued here, so callers
  // flush.
  XSendEvent(display, target, False, mask, &event);
}

}  // namespace

std::optional<WindowPlace> placeOfWindowTitled(const std::string& title) {
  DisplayPointer display = openDisplay();
  if (!display) {
    return std::nullopt;
  }
  const Window root = DefaultRootWindow(display.get());
  const auto window = findMappedTitled(display.get(), title);
  if (!window) {
    return std::nullopt;
  }
  XWindowAttributes attributes;
  XGetWindowAttributes(display.get(), *window, &attributes);
  WindowPlace place;
  Window child = 0;
  // The attributes give a position relative to the parent, which may be a window manager's frame.
  // Translating the window's own 0, 0 gives root coordinates: a client area 5, 28 inside a
  // borderless frame at 100, 100 yields 105, 128.
  XTranslateCoordinates(display.get(), *window, root, 0, 0, &place.x, &place.y, &child);
  place.width = attributes.width;
  place.height = attributes.height;
  // The property lists left, right, top, bottom. Unless exactly four values arrive, the frame
  // fields keep what WindowPlace starts with.
  if (const auto extents = cardinals(display.get(), *window, "_NET_FRAME_EXTENTS");
      extents.size() == 4) {
    place.frameLeft = static_cast<int>(extents[0]);
    place.frameRight = static_cast<int>(extents[1]);
    place.frameTop = static_cast<int>(extents[2]);
    place.frameBottom = static_cast<int>(extents[3]);
  }
  return place;
}

ScreenSize screenSize() {
  DisplayPointer display = openDisplay();
  if (!display) {
    return {};
  }
  const int screen = DefaultScreen(display.get());
  return {DisplayWidth(display.get(), screen), DisplayHeight(display.get(), screen)};
}

namespace {

// The picture of `drawable` from its corner, `width` × `height`, as 8-bit RGB rows.
std::optional<WindowImage> imageOf(Display* display, Drawable drawable, int width, int height) {
  const ImagePointer image(XGetImage(display, drawable, 0, 0, static_cast<unsigned>(width),
                                     static_cast<unsigned>(height), AllPlanes, ZPixmap));
  if (!image) {
    return std::nullopt;
  }
  // 8 bits a channel, as on a 24-bit TrueColor screen.
  const auto channel = [](unsigned long pixel, unsigned long mask) {
    // The mask isolates a channel and its trailing zero bits give the shift: pixel 0x336699 with
    // green mask 0x00ff00 leaves 0x6600, shifted by 8 to 0x66.
    return static_cast<std::uint8_t>((pixel & mask) >> std::countr_zero(mask));
  };
  WindowImage result{width, height, {}};
  // The cast comes first so that the product is computed in size_t rather than int. Pixel x, y
  // starts at byte 3 * (y * width + x): at width 4, pixel 1, 2 starts at 27.
  result.rgb.reserve(static_cast<std::size_t>(result.width) * result.height * 3);
  for (int y = 0; y < result.height; ++y) {
    for (int x = 0; x < result.width; ++x) {
      const unsigned long pixel = XGetPixel(image.get(), x, y);
      result.rgb.push_back(channel(pixel, image->red_mask));
      result.rgb.push_back(channel(pixel, image->green_mask));
      result.rgb.push_back(channel(pixel, image->blue_mask));
    }
  }
  return result;
}

}  // namespace

std::optional<WindowImage> imageOfWindowTitled(const std::string& title) {
  DisplayPointer display = openDisplay();
  if (!display) {
    return std::nullopt;
  }
  const auto window = findMappedTitled(display.get(), title);
  if (!window) {
    return std::nullopt;
  }
  XWindowAttributes attributes;
  XGetWindowAttributes(display.get(), *window, &attributes);
  // X reads only what is on the screen; asked for more, it fails the whole client.
  int x = 0;
  int y = 0;
  Window child = 0;
  const Window root = DefaultRootWindow(display.get());
  XTranslateCoordinates(display.get(), *window, root, 0, 0, &x, &y, &child);
  const int screen = DefaultScreen(display.get());
  // Touching the edge is allowed: on a screen 1280 wide, a window 300 wide passes at x = 980 but
  // is refused at x = 1000.
  if (x < 0 || y < 0 || x + attributes.width > DisplayWidth(display.get(), screen) ||
      y + attributes.height > DisplayHeight(display.get(), screen)) {
    return std::nullopt;
  }
  return imageOf(display.get(), *window, attributes.width, attributes.height);
}

// The root window spans exactly the screen, so this needs no bounds check before reading.
std::optional<WindowImage> imageOfScreen() {
  DisplayPointer display = openDisplay();
  if (!display) {
    return std::nullopt;
  }
  const int screen = DefaultScreen(display.get());
  return imageOf(display.get(), DefaultRootWindow(display.get()),
                 DisplayWidth(display.get(), screen), DisplayHeight(display.get(), screen));
}

// True means the request was sent, not that the window is active: the window manager, which
// listens on the root window, acts on it later, if at all.
bool activateWindowTitled(const std::string& title) {
  DisplayPointer display = openDisplay();
  if (!display) {
    return false;
  }
  const auto window = findMappedTitled(display.get(), title);
  if (!window) {
    return false;
  }
  // 2: from a pager, the user's own request.
  sendClientMessage(display.get(), DefaultRootWindow(display.get()), *window,
                    XInternAtom(display.get(), "_NET_ACTIVE_WINDOW", False), 2,
                    SubstructureRedirectMask | SubstructureNotifyMask);
  XFlush(display.get());
  return true;
}

// Asks every matching window to close through WM_DELETE_WINDOW, leaving its client to act on it.
// The result tells whether any window was found, so a caller must still wait for them to go.
bool closeWindowsTitled(const std::string& title) {
  DisplayPointer display = openDisplay();
  if (!display) {
    return false;
  }
  const auto windows = topLevelsTitled(display.get(), title);
  const Atom protocols = XInternAtom(display.get(), "WM_PROTOCOLS", False);
  const Atom deleteWindow = XInternAtom(display.get(), "WM_DELETE_WINDOW", False);
  for (Window window : windows) {
    sendClientMessage(display.get(), window, window, protocols, static_cast<long>(deleteWindow),
                      NoEventMask);
  }
  XFlush(display.get());
  return !windows.empty();
}

std::optional<WindowClass> classOfWindowTitled(const std::string& title) {
  DisplayPointer display = openDisplay();
  if (!display) {
    return std::nullopt;
  }
  const auto window = findMappedTitled(display.get(), title);
  XClassHint hint{};
  // Also fails for a window that has set no WM_CLASS. The zeroed hint and the null checks below
  // turn an absent name into an empty string.
  if (!window || XGetClassHint(display.get(), *window, &hint) == 0) {
    return std::nullopt;
  }
  WindowClass found{hint.res_name != nullptr ? hint.res_name : "",
                    hint.res_class != nullptr ? hint.res_class : ""};
  XFree(hint.res_name);
  XFree(hint.res_class);
  return found;
}

int mappedWindowsTitled(const std::string& title) {
  DisplayPointer display = openDisplay();
  if (!display) {
    return 0;
  }
  return static_cast<int>(topLevelsTitled(display.get(), title).size());
}

std::string startupWindowClass(const std::filesystem::path& desktopEntry) {
  const std::string entry = readFile(desktopEntry);
  // The leading newline ties the key to the start of a line, so "#StartupWMClass=" or a longer key
  // ending the same way does not match.
  const std::string key = "\nStartupWMClass=";
  const auto at = entry.find(key);
  if (at == std::string::npos) {
    return "";
  }
  const auto start = at + key.size();
  // For "[Desktop Entry]\nStartupWMClass=foo\n" the key is found at 15, the value starts at 31 and
  // the newline at 34 gives length 3. With no final newline, npos minus start is still larger than
  // what remains, and substr stops at the end.
  return entry.substr(start, entry.find('\n', start) - start);
}

}  // namespace quillfen::testing
