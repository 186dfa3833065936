#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/controller/app_delegate.h"

namespace quillfen::linux_platform {

// The catalogues of the running install (<share folder>/locale), through gettext; never null.
std::shared_ptr<const Translator> installTranslator();

// The Linux services: key-file preferences, the install's own resource folder, the XDG data
// folder, GLib's main context and `translator`; the emulator gets `emulatorEnvironment` (absent:
// the launcher's own) and the window class `emulatorWindowClass` (none when empty).
AppServices linuxServices(std::optional<std::vector<std::string>> emulatorEnvironment = {},
                          std::shared_ptr<const Translator> translator = {},
                          std::string emulatorWindowClass = {});

}  // namespace quillfen::linux_platform
