#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "core/screen_size.h"

namespace quillfen {

// The emulator's arguments after its program name: the configuration file, then the "-set"
// overrides for the row. Each entry is one argument; nothing is quoted.
std::vector<std::string> emulatorArguments(const ScreenSizeOption& option,
                                           const std::filesystem::path& configFile);

}  // namespace quillfen
