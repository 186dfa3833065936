#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "core/sizes/screen_size.h"
#include "core/sizes/window_placement.h"

namespace quillfen {

// The views that the controller talks to: the status line, the size chooser and the window. A
// shell makes them with its widgets, builds its window and wires the controls to the controller's
// actions itself, and hands the views in; the controller never owns them, so the shell keeps them
// for as long as the controller lives. Tests implement them with plain values. All are used on
// the main thread only.

class StatusLine {
 public:
  virtual ~StatusLine() = default;
  // Replaces the whole text.
  virtual void setText(std::string_view text) = 0;
};

class SizeChooser {
 public:
  virtual ~SizeChooser() = default;
  virtual void addItem(std::string_view title) = 0;
  // Selects without running the chooser's action.
  virtual void selectItem(std::int64_t index) = 0;
  // -1 when no item is selected.
  virtual std::int64_t selectedIndex() const = 0;
};

// The screen that the launcher is on, each part absent when not known.
struct LauncherScreen {
  std::optional<PixelPoint> workAreaOrigin = std::nullopt;
  std::optional<PixelSize> workArea = std::nullopt;
  // The whole screen's size, which picks fullscreen's output.
  std::optional<PixelSize> size = std::nullopt;
  // The language's: which side of the game's window the launcher's is to go.
  ReadingDirection direction = ReadingDirection::leftToRight;
  // The launcher's window on it: where it is, and its size with its frame.
  std::optional<PixelRect> launcher = std::nullopt;
  std::optional<PixelSize> launcherSize = std::nullopt;
};

class WindowView {
 public:
  virtual ~WindowView() = default;
  // Shows the window and brings the application to the front.
  virtual void show() = 0;
  // Shows the window without taking the focus from the window that has it (the game's, started
  // before); where a shell cannot tell the two apart, as show().
  virtual void showWithoutFocus() { show(); }
  // The work area (less panels and docks) of the monitor that the window is on, in the pixels
  // that the emulator's window is measured in; absent when not known.
  virtual std::optional<PixelSize> workArea() = 0;
  // One line about the emulator that plays the game, below the rest; empty: none.
  virtual void showEngineNote(std::string_view text) = 0;
  // Where that work area begins on the screen, in the same pixels; absent where the emulator's
  // window cannot be placed by position (Wayland) or the place is not known.
  virtual std::optional<PixelPoint> workAreaOrigin() { return std::nullopt; }
  // The whole size of that screen, in the same pixels; absent where it is not known.
  virtual std::optional<PixelSize> screenSize() { return std::nullopt; }
  // The direction in which its language reads, which the window mirrors for.
  virtual ReadingDirection readingDirection() { return ReadingDirection::leftToRight; }
  // The window with its frame, where it is on that screen now; absent before it is shown and where
  // the platform does not say (Wayland).
  virtual std::optional<PixelRect> frame() { return std::nullopt; }
  // Its size with its frame, once it is built (the frame may be a common one's guess).
  virtual std::optional<PixelSize> frameSize() { return std::nullopt; }
  // Puts the window, with its frame, at `frameOrigin` of that screen: where it appears when it is
  // not shown yet. Nothing happens where windows cannot be placed (Wayland).
  virtual void moveTo(PixelPoint frameOrigin) { static_cast<void>(frameOrigin); }
  // A sentence that the note shows in place of its own text while it is not empty: what the player
  // should know of the chosen size on this screen.
  virtual void showSizeNote(std::string_view text) { static_cast<void>(text); }

  // What the getters above tell of its screen now, asked once each.
  LauncherScreen screen() {
    return LauncherScreen{.workAreaOrigin = workAreaOrigin(),
                          .workArea = workArea(),
                          .size = screenSize(),
                          .direction = readingDirection(),
                          .launcher = frame(),
                          .launcherSize = frameSize()};
  }
};

}  // namespace quillfen
