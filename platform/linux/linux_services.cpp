#include "platform/linux/linux_services.h"

#include "platform/linux/executable_bundle.h"
#include "platform/linux/gettext_translator.h"
#include "platform/linux/glib_main_queue.h"
#include "platform/linux/key_file_preferences.h"
#include "platform/linux/path_programs.h"
#if QLF_SDL_GAMEPADS
#include "platform/linux/sdl_gamepads.h"
#endif
#include "platform/linux/xdg_folders.h"

namespace quillfen::linux_platform {

std::shared_ptr<const Translator> installTranslator() {
  if (const auto share = ExecutableBundle().shareFolder()) {
    return std::make_shared<GettextTranslator>(kTextDomain, *share / "locale");
  }
  // Without a known install the texts stay in English; the English one lives for the process.
  return {std::shared_ptr<const Translator>(), &untranslated()};
}

AppServices linuxServices(std::optional<std::vector<std::string>> emulatorEnvironment,
                          std::shared_ptr<const Translator> translator,
                          std::string emulatorWindowClass) {
  AppServices services{std::make_unique<KeyFilePreferences>(), std::make_unique<ExecutableBundle>(),
                       std::make_unique<XdgUserFolders>(), std::make_shared<GlibMainQueue>(),
                       std::move(emulatorEnvironment), std::move(translator),
                       std::make_unique<PathPrograms>(), std::move(emulatorWindowClass),
                       // Debian's alternative for the General MIDI SoundFont that is installed
                       std::filesystem::path("/usr/share/sounds/sf2/default-GM.sf2")};
#if QLF_SDL_GAMEPADS
  services.gamepads = std::make_shared<SdlGamepads>();
#endif
  return services;
}

}  // namespace quillfen::linux_platform
