#pragma once

// The sizes that the chooser offers for the emulator's window, what each gives the picture on a
// screen, and the choice kept in the preferences.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/base/error.h"
#include "core/base/platform_services.h"

namespace quillfen {

// One screen-size choice. A plain value: its fields are fixed once it is made.
struct ScreenSizeOption {
  std::string title;  // caption in the chooser; also the name in status texts when windowed
  // DOSBox 0.74's render scaler, which multiplies whatever mode the game is in. For a fullscreen
  // row "none": OpenGL scales the picture to the screen; as started for DOSBox 0.74 where one
  // fills the screen's height, the whole-number scaler instead. DOSBox-X draws every row by
  // OpenGL, unscaled before it.
  std::string scaler;
  bool fullscreen = false;
  // How many times the 640 × 480 picture a windowed row's window holds, whatever the game's mode;
  // 0 for fullscreen.
  std::int64_t factor = 0;

  friend bool operator==(const ScreenSizeOption&, const ScreenSizeOption&) = default;
};

inline constexpr std::size_t kSizeOptionCount = 6;
// The first size when nothing valid is stored and the screen is not known.
inline constexpr std::int64_t kDefaultSizeIndex = 3;

// A size in the pixels of the screen that the emulator's window goes on.
struct PixelSize {
  std::int64_t width = 0;
  std::int64_t height = 0;
  friend bool operator==(const PixelSize&, const PixelSize&) = default;
};

// A place on the screen that the emulator's window goes on, in the same pixels.
struct PixelPoint {
  std::int64_t x = 0;
  std::int64_t y = 0;
  friend bool operator==(const PixelPoint&, const PixelPoint&) = default;
};

// The picture that the rows are named by: the game at the 4:3 of the screens of its time, 640 ×
// 480 at 1×. DOSBox-X scales every mode into it (320 × 200, 640 × 200, 640 × 350, 640 × 480, and
// text mode, 640 × 400 in 8-pixel characters), so that a window keeps its size when the game
// switches modes.
inline constexpr PixelSize kGamePicture{640, 480};

// The six rows; a row's position is its index in the chooser and in the saved preference.
const std::array<ScreenSizeOption, kSizeOptionCount>& sizeOptions();

// A window manager's title bar and borders around a window's content. No frame is known before a
// window is shown, so this leaves room for a common one (GNOME's title bar is 37 pixels).
inline constexpr PixelSize kWindowFrame{16, 48};
// Of its height, what stands above the content.
inline constexpr std::int64_t kWindowFrameTop = 40;

// The size of a windowed row's picture: DOSBox-X's window inside its frame (it has no menu bar
// while its sharp shader draws).
PixelSize windowPicture(const ScreenSizeOption& option);

// The outer size of DOSBox-X's window for a windowed row: its picture and a window manager's
// frame.
PixelSize emulatorWindowSize(std::int64_t windowedRow);

// For DOSBox 0.74, which has no OpenGL shader: the scaler with which a 640 × 400 or 640 × 480
// picture fills the height of a whole `screen` by a whole number and fits its width
// ("normalNx forced", 2× to 5×); absent where none fills it exactly.
std::optional<std::string> fullscreenScaler(PixelSize screen);
// Whether a fullscreen option scales by its whole-number scaler (DOSBox 0.74's surface output),
// not by OpenGL.
bool fullscreenByWholeNumber(const ScreenSizeOption& option);

// The first size for a screen whose work area is `workArea`: the largest windowed row whose
// window fits it, row 0 when none does; kDefaultSizeIndex when the work area is not known.
std::int64_t firstSizeIndex(std::optional<PixelSize> workArea);

// Where the chosen size's index is kept in the preferences.
inline constexpr std::string_view kScreenScaleIndexKey = "qlf.game.screenScaleIndex";

// The saved choice, read afresh: always 0 to 5. When nothing valid is stored, the first size
// for `workArea`.
std::int64_t savedSizeIndex(const Preferences& preferences,
                            std::optional<PixelSize> workArea = std::nullopt);

// What became of an index given to storeSizeIndex.
struct StoredSize {
  // False for an index outside 0 to 5, which stores nothing.
  bool stored = false;
  // Why the save failed, when the index is held for this run only.
  std::optional<Error> saveFailure;
};

// Stores a chooser index and saves at once. Any index from 0 to 5 is held for this run whatever
// happens to the save.
StoredSize storeSizeIndex(Preferences& preferences, std::int64_t index);

}  // namespace quillfen
