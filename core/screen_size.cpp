#include "core/screen_size.h"

namespace quillfen {

std::string ScreenSizeOption::statusTitle() const {
  return fullscreen ? "fullscreen (desktop)" : title;
}

const std::array<ScreenSizeOption, kSizeOptionCount>& sizeOptions() {
  static const std::array<ScreenSizeOption, kSizeOptionCount> options{{
      {"1\u00d7 \u2014 640 \u00d7 480", "none", false},
      {"2\u00d7 \u2014 1280 \u00d7 960", "normal2x forced", false},
      {"3\u00d7 \u2014 1920 \u00d7 1440", "normal3x forced", false},
      {"4\u00d7 \u2014 2560 \u00d7 1920", "normal4x forced", false},
      {"5\u00d7 \u2014 3200 \u00d7 2400", "normal5x forced", false},
      {"Fullscreen", "none", true},
  }};
  return options;
}

namespace {

bool isRowIndex(std::int64_t index) {
  return index >= 0 && index < static_cast<std::int64_t>(kSizeOptionCount);
}

}  // namespace

std::int64_t selectedSizeIndex(const Preferences& preferences) {
  const auto stored = preferences.integerForKey(kScreenScaleIndexKey);
  if (!stored || !isRowIndex(*stored)) {
    return kDefaultSizeIndex;
  }
  return *stored;
}

bool storeSelectedSizeIndex(Preferences& preferences, std::int64_t index) {
  if (!isRowIndex(index)) {
    return false;
  }
  preferences.setInteger(index, kScreenScaleIndexKey);
  // Whether the save reached the disk is not looked at: the value is held in memory either way,
  // so this run keeps using it.
  static_cast<void>(preferences.synchronize());
  return true;
}

}  // namespace quillfen
