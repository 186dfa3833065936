#pragma once

// The environment that the emulator starts with: the launcher's, with what a start sets for it.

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
// texture behind the window that it draws into without one. With `padBound` (a gamepad's binds
// are in its mapper file), the pad's presses count also while its window lacks the keyboard focus:
// SDL drops them otherwise, and a window manager may give the game's window the focus only a
// moment after it is shown, or not at all when another window keeps it.
std::vector<std::string> emulatorEnvironment(std::vector<std::string> started,
                                             const ScreenSizeOption& row,
                                             const PictureSettings& picture,
                                             std::string_view windowClass, bool padBound = false);

}  // namespace quillfen
