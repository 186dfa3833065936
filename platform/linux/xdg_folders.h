#pragma once

// The user's folders after the XDG base directories (UserFolders on Linux).

#include <filesystem>

#include "core/base/error.h"
#include "core/base/platform_services.h"

namespace quillfen::linux_platform {

// The XDG base directories, found afresh at every call from XDG_DATA_HOME / XDG_CONFIG_HOME /
// XDG_STATE_HOME
// (used only when absolute, as the XDG rules say), else from the home folder. GLib's own
// look-ups are not used because they are cached for the life of the process.
Result<std::filesystem::path> userDataFolder();
Result<std::filesystem::path> userConfigFolder();
Result<std::filesystem::path> userStateFolder();

class XdgUserFolders final : public UserFolders {
 public:
  // The XDG data folder: where the support folder "Quillfen" goes.
  Result<std::filesystem::path> applicationSupportFolder() const override;
  // XDG_RUNTIME_DIR, when it is set to an absolute path.
  std::optional<std::filesystem::path> runtimeFolder() const override;
  // The XDG state folder (XDG_STATE_HOME, else ~/.local/state).
  Result<std::filesystem::path> logFolder() const override;
};

}  // namespace quillfen::linux_platform
