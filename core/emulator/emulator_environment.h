#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/emulator/emulator_command_line.h"
#include "core/sizes/screen_size.h"

namespace quillfen {

// A copy of this process's environment, one NAME=VALUE entry each, in its order.
std::vector<std::string> processEnvironment();

// The emulator's environment for a start at `row`: `started` (the environment that the launcher
// was started with) and, where it does not set them already, what the emulator's window needs
// here: the launcher's window class `windowClass` (none when empty), so that a desktop groups the
// game window with the launcher's menu entry, and where it draws by its surface output no GPU
// texture behind the window that it draws into without one.
std::vector<std::string> emulatorEnvironment(std::vector<std::string> started,
                                             const ScreenSizeOption& row,
                                             const PictureSettings& picture,
                                             std::string_view windowClass);

}  // namespace quillfen
