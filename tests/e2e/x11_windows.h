#pragma once

#include <filesystem>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quillfen::testing {

// What a window manager does when the user clicks a window's close button: a WM_DELETE_WINDOW
// message to each top-level window with this title. Answers whether one was found.
bool closeWindowsTitled(const std::string& title);
// How many top-level windows with this title are mapped on the display (inside a window
// manager's frames too).
int mappedWindowsTitled(const std::string& title);

// Where a window is on the screen: its own area and, under a window manager, its frame's.
struct WindowPlace {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  // The frame around it (_NET_FRAME_EXTENTS), 0 without a window manager.
  int frameLeft = 0;
  int frameRight = 0;
  int frameTop = 0;
  int frameBottom = 0;
};
struct ScreenSize {
  int width = 0;
  int height = 0;
};

// The first mapped window with this title; absent when there is none.
std::optional<WindowPlace> placeOfWindowTitled(const std::string& title);
ScreenSize screenSize();

// A window's picture as 8-bit RGB rows.
struct WindowImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgb;
  bool operator==(const WindowImage&) const = default;
};
// What the screen shows where the window is; another window in front of it shows too.
std::optional<WindowImage> imageOfWindowTitled(const std::string& title);
// What the whole screen shows.
std::optional<WindowImage> imageOfScreen();
// A window's WM_CLASS: its instance and its class, which docks and task bars match it to a menu
// entry's StartupWMClass by.
struct WindowClass {
  std::string instance;
  std::string className;
  bool operator==(const WindowClass&) const = default;
};
// The class of the first mapped window with this title; absent when there is none or it has no
// class.
std::optional<WindowClass> classOfWindowTitled(const std::string& title);

// Asks the window manager to bring the window to the front, as a click on it would; answers
// whether there was one.
bool activateWindowTitled(const std::string& title);

// A menu entry's StartupWMClass, which docks match windows to it by; empty when it has none.
std::string startupWindowClass(const std::filesystem::path& desktopEntry);

}  // namespace quillfen::testing
