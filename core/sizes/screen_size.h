#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "core/base/error.h"
#include "core/sizes/preferences.h"

namespace quillfen {

// One screen-size choice. A plain value: its fields are fixed once it is made.
struct ScreenSizeOption {
  std::string title;  // caption in the chooser; also the name in status texts when windowed
  // DOSBox render scaler. For a fullscreen row "none": OpenGL scales the picture to the screen;
  // as started where one fills the screen's height, the whole-number scaler instead.
  std::string scaler;
  bool fullscreen = false;

  // How status texts name this row.
  std::string statusTitle() const;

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

// The picture the game shows, in the emulator's pixels: 640 × 480 in its graphics, and in text
// mode too, whose 8-pixel characters (char9=false) make 640 × 400, which the aspect setting
// makes 640 × 480.
inline constexpr PixelSize kGamePicture{640, 480};

// The six rows; a row's position is its index in the chooser and in the saved preference.
const std::array<ScreenSizeOption, kSizeOptionCount>& sizeOptions();

// A window manager's title bar and borders around a window's content. No frame is known before a
// window is shown, so this leaves room for a common one (GNOME's title bar is 37 pixels).
inline constexpr PixelSize kWindowFrame{16, 48};
// Of its height, what stands above the content.
inline constexpr std::int64_t kWindowFrameTop = 40;

// The outer size of the emulator's window for a windowed row: the 640 × 480 picture (text mode
// and graphics alike) at the row's scale, DOSBox-X's menu bar and a window manager's frame.
PixelSize emulatorWindowSize(std::int64_t windowedRow);

// The largest whole-number scaler ("normalNx forced", 2× to 5×) by which the game's picture fits
// a whole `screen`, which the emulator's surface output then shows in the middle of it (a border
// where it does not fill it: 2× on 1920 × 1080 is 1280 × 960); absent where not even 2× fits
// (1366 × 768), where OpenGL fills the height instead.
std::optional<std::string> fullscreenScaler(PixelSize screen);
// Whether a fullscreen option scales by its whole-number scaler (the emulator's surface output),
// not by OpenGL.
bool fullscreenByWholeNumber(const ScreenSizeOption& option);

// The first size for a screen whose work area is `workArea`: the largest windowed row whose
// window fits it, row 0 when none does; kDefaultSizeIndex when the work area is not known.
std::int64_t firstSizeIndex(std::optional<PixelSize> workArea);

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
