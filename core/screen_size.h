#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "core/preferences.h"

namespace quillfen {

// One screen-size choice. A plain value: its fields are fixed once it is made.
struct ScreenSizeOption {
  std::string title;   // caption in the chooser; also the name in status texts when windowed
  std::string scaler;  // DOSBox render scaler; not read for a fullscreen row
  bool fullscreen = false;

  // How status texts name this row.
  std::string statusTitle() const;

  friend bool operator==(const ScreenSizeOption&, const ScreenSizeOption&) = default;
};

inline constexpr std::size_t kSizeOptionCount = 6;
inline constexpr std::int64_t kDefaultSizeIndex = 3;

// The six rows; a row's position is its index in the chooser and in the saved preference.
const std::array<ScreenSizeOption, kSizeOptionCount>& sizeOptions();

// The saved choice, read afresh: always 0 to 5, and 3 when nothing valid is stored.
std::int64_t selectedSizeIndex(const Preferences& preferences);

// Stores a chooser index and saves at once. An index outside 0 to 5 stores nothing; the answer
// says whether it was stored.
bool storeSelectedSizeIndex(Preferences& preferences, std::int64_t index);

}  // namespace quillfen
