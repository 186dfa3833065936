#include "platform/linux/linux_services.h"

#include "platform/linux/executable_bundle.h"
#include "platform/linux/glib_main_queue.h"
#include "platform/linux/key_file_preferences.h"
#include "platform/linux/xdg_folders.h"

namespace quillfen::linux_platform {

AppServices linuxServices() {
  return AppServices{std::make_unique<KeyFilePreferences>(), std::make_unique<ExecutableBundle>(),
                     std::make_unique<XdgUserFolders>(), std::make_shared<GlibMainQueue>()};
}

}  // namespace quillfen::linux_platform
