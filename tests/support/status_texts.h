#pragma once

#include <string>

#include "core/sizes/screen_size.h"

namespace quillfen::testing {

// How the English status texts name `row`'s size: its title, "fullscreen (desktop)" for a
// fullscreen row.
inline std::string statusTitle(const ScreenSizeOption& row) {
  return row.fullscreen ? "fullscreen (desktop)" : row.title;
}

// The status texts that the tests of a whole start compare with, byte for byte.
inline const std::string kStopped = "DOSBox stopped. Click Play to launch again.";
inline const std::string kRunning1x =
    "Running at 1\xC3\x97 \xE2\x80\x94 640 \xC3\x97 480 \xE2\x80\x94 play in the game window.";
inline const std::string kRunning4x =
    "Running at 4\xC3\x97 \xE2\x80\x94 2560 \xC3\x97 1920 \xE2\x80\x94 play in the game window.";

}  // namespace quillfen::testing
