#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/app_delegate.h"

namespace quillfen::linux_platform {

// The Linux services: key-file preferences, the install's own resource folder, the XDG data
// folder and GLib's main context; the emulator gets `emulatorEnvironment` (absent: the
// launcher's own).
AppServices linuxServices(std::optional<std::vector<std::string>> emulatorEnvironment = {});

}  // namespace quillfen::linux_platform
