#pragma once

// The emulator's command line for a start: the size, the picture's settings, the files it reads.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/sizes/screen_size.h"

namespace quillfen {

// How the emulator is to draw the game's picture.
struct PictureSettings {
  // DOSBox-X, with its OpenGL outputs, sharp shader and fixed window size; DOSBox 0.74 has none of
  // them and draws by the row's scaler.
  bool dosboxX = true;
  // The game's pixels square (a product's Aspect=false) rather than the picture stretched to the
  // 4:3 of the screens it was made for.
  bool squarePixels = false;
  friend bool operator==(const PictureSettings&, const PictureSettings&) = default;
};

// Whether the emulator draws `option`'s picture by its surface output (into the window's own
// memory, scaled by a whole-number scaler or not at all), not by OpenGL.
bool drawsBySurface(const ScreenSizeOption& option, const PictureSettings& picture);

// The emulator's arguments after its program name: the configuration file, then the "-set"
// overrides for the row, then the folder for save states when one is given (only DOSBox-X knows
// the option). Each entry is one argument; nothing is quoted.
std::vector<std::string> emulatorArguments(
    const ScreenSizeOption& option, const std::filesystem::path& configFile,
    const PictureSettings& picture,
    const std::optional<std::filesystem::path>& saveFolder = std::nullopt);

}  // namespace quillfen
