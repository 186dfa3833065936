#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/sizes/screen_size.h"

namespace quillfen {

// The emulator's arguments after its program name: the configuration file, then the "-set"
// overrides for the row, then the folder for save states when one is given (only DOSBox-X knows
// the option). Each entry is one argument; nothing is quoted.
std::vector<std::string> emulatorArguments(
    const ScreenSizeOption& option, const std::filesystem::path& configFile,
    const std::optional<std::filesystem::path>& saveFolder = std::nullopt);

}  // namespace quillfen
