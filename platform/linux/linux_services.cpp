#include "platform/linux/linux_services.h"

#include "platform/linux/executable_bundle.h"
#include "platform/linux/glib_main_queue.h"
#include "platform/linux/key_file_preferences.h"
#include "platform/linux/xdg_folders.h"

namespace quillfen::linux_platform {

AppServices linuxServices(std::optional<std::vector<std::string>> emulatorEnvironment) {
  return AppServices{std::make_unique<KeyFilePreferences>(), std::make_unique<ExecutableBundle>(),
                     std::make_unique<XdgUserFolders>(), std::make_shared<GlibMainQueue>(),
                     std::move(emulatorEnvironment)};
}

}  // namespace quillfen::linux_platform
