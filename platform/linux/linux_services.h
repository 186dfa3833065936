#pragma once

// What platform/linux gives the shell's start beyond its service classes' constructors: the
// install's translator, the gamepads where the build has SDL, and Debian's SoundFont.

#include <filesystem>
#include <memory>

#include "core/base/platform_services.h"

namespace quillfen::linux_platform {

// The catalogues of the running install (<share folder>/locale), through gettext; never null.
std::shared_ptr<const Translator> installTranslator();

// The connected gamepads through SDL; null where the build has no SDL headers.
std::shared_ptr<GamepadScanner> sdlGamepadsIfBuilt();

// Debian's alternative for the General MIDI SoundFont that is installed, if any.
std::filesystem::path systemSoundFont();

}  // namespace quillfen::linux_platform
