/*
 * Keeps the table of window sizes and turns a row into pixels, a scaler or a saved choice. A
 * stored index is used only if it names a row; otherwise the work area decides, through the same
 * window arithmetic that the rows use. The table is constant, so the chosen index lives only in
 * the preferences.
 */
#include "core/sizes/screen_size.h"

namespace quillfen {

const std::array<ScreenSizeOption, kSizeOptionCount>& sizeOptions() {
  static const std::array<ScreenSizeOption, kSizeOptionCount> options{{
      {"1\u00d7 \u2014 640 \u00d7 480", "none", false, 1},
      {"2\u00d7 \u2014 1280 \u00d7 960", "normal2x forced", false, 2},
      {"3\u00d7 \u2014 1920 \u00d7 1440", "normal3x forced", false, 3},
      {"4\u00d7 \u2014 2560 \u00d7 1920", "normal4x forced", false, 4},
      {"5\u00d7 \u2014 3200 \u00d7 2400", "normal5x forced", false, 5},
      {"Fullscreen", "none", true, 0},
  }};
  return options;
}

namespace {

// Both bounds are compared as signed numbers, so a negative index is refused instead of wrapping
// to a huge one.
bool isRowIndex(std::int64_t index) {
  return index >= 0 && index < static_cast<std::int64_t>(kSizeOptionCount);
}

}  // namespace

PixelSize windowPicture(const ScreenSizeOption& option) {
  return {kGamePicture.width * option.factor, kGamePicture.height * option.factor};
}

// The row indexes the table unchecked: callers pass a windowed one. Row 1 gives 1296 × 1008.
PixelSize emulatorWindowSize(std::int64_t windowedRow) {
  // Measured with DOSBox-X 2026.08.02: 1280 × 960 at 2× in every mode, as windowresolution names
  // it, with its menu bar off.
  const PixelSize picture = windowPicture(sizeOptions()[static_cast<std::size_t>(windowedRow)]);
  return {picture.width + kWindowFrame.width, picture.height + kWindowFrame.height};
}

std::optional<std::string> fullscreenScaler(PixelSize screen) {
  for (std::int64_t factor = 2; factor <= 5; ++factor) {
    // Height must match exactly, width may leave bars: 2560 × 1440 gives 3×, 1920 × 1080 nothing.
    if (kGamePicture.height * factor == screen.height &&
        kGamePicture.width * factor <= screen.width) {
      return "normal" + std::to_string(factor) + "x forced";
    }
  }
  return std::nullopt;
}

bool fullscreenByWholeNumber(const ScreenSizeOption& option) {
  return option.fullscreen && option.scaler != "none";
}

std::int64_t firstSizeIndex(std::optional<PixelSize> workArea) {
  if (!workArea) {
    return kDefaultSizeIndex;
  }
  std::int64_t fitting = 0;
  for (std::int64_t row = 0; row < static_cast<std::int64_t>(kSizeOptionCount); ++row) {
    // With factor 0 this row would measure just the frame, 16 × 48, and win as the last that fits.
    if (sizeOptions()[static_cast<std::size_t>(row)].fullscreen) {
      continue;
    }
    const PixelSize window = emulatorWindowSize(row);
    if (window.width <= workArea->width && window.height <= workArea->height) {
      // Factors grow with the row, so the last fit is the largest: 1920 × 1040 ends at row 1.
      fitting = row;
    }
  }
  return fitting;
}

std::int64_t savedSizeIndex(const Preferences& preferences, std::optional<PixelSize> workArea) {
  const auto stored = preferences.integerForKey(kScreenScaleIndexKey);
  if (!stored || !isRowIndex(*stored)) {
    return firstSizeIndex(workArea);
  }
  return *stored;
}

StoredSize storeSizeIndex(Preferences& preferences, std::int64_t index) {
  if (!isRowIndex(index)) {
    return {};
  }
  preferences.setInteger(index, kScreenScaleIndexKey);
  auto saved = preferences.synchronize();
  // A failed save still reports the index as stored, with the reason beside it.
  return StoredSize{true, saved ? std::nullopt : std::optional<Error>(saved.error())};
}

}  // namespace quillfen
