#pragma once

// Where the game's window and the launcher's window go on one screen.

#include <cstdint>
#include <optional>

#include "core/sizes/screen_size.h"

namespace quillfen {

// Where the game's window and the launcher's go on one screen, so that the player sees both: side
// by side where they fit, the launcher first in the reading direction; else the game below the
// launcher's status line; else the game centred, as it would be alone. Every rectangle is a
// window with its frame, in the screen's pixels.

struct PixelRect {
  PixelPoint origin;
  PixelSize size;

  std::int64_t right() const { return origin.x + size.width; }
  std::int64_t bottom() const { return origin.y + size.height; }
  bool contains(const PixelRect& other) const;
  bool overlaps(const PixelRect& other) const;
  friend bool operator==(const PixelRect&, const PixelRect&) = default;
};

enum class ReadingDirection { leftToRight, rightToLeft };

// The launcher's window as far as placing it goes.
struct LauncherFrame {
  PixelSize size;
  // From the frame's top to the bottom of the status line: the part that must stay in view.
  std::int64_t statusBottom = 0;
};

// The pixels between the two windows when there are enough for them.
inline constexpr std::int64_t kWindowGap = 16;

// Where the launcher goes before anything is shown, for a game window of size `game` in the work
// area `area`: beside where the game will be, or above it. Absent where the game window cannot
// leave its status in view: the window manager places the launcher then.
std::optional<PixelRect> firstLauncherPlace(PixelSize game, const LauncherFrame& launcher,
                                            const PixelRect& area, ReadingDirection direction);

// Where the game window of size `game` goes in `area` with the launcher at `launcher`: on the side
// read second, else on the other side, else below the launcher's status; centred in the area
// (at its corner when larger) where there is no room, or no place of the launcher is known.
PixelPoint gameWindowPlace(PixelSize game, const std::optional<PixelRect>& launcher,
                           std::int64_t statusBottom, const PixelRect& area,
                           ReadingDirection direction);

// Where a launcher of `launcher`'s size goes beside a game window that is at `game` already: the
// mirror of gameWindowPlace. Absent where no place leaves its status in view.
std::optional<PixelPoint> launcherPlaceBeside(const PixelRect& game, const LauncherFrame& launcher,
                                              const PixelRect& area, ReadingDirection direction);

}  // namespace quillfen
