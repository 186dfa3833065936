#include "platform/linux/linux_services.h"

#include "platform/linux/executable_bundle.h"
#include "platform/linux/gettext_translator.h"
#if QLF_SDL_GAMEPADS
#include "platform/linux/sdl_gamepads.h"
#endif

namespace quillfen::linux_platform {

std::shared_ptr<const Translator> installTranslator() {
  if (const auto share = ExecutableBundle().shareFolder()) {
    return std::make_shared<GettextTranslator>(kTextDomain, *share / "locale");
  }
  // Without a known install the texts stay in English; the English one lives for the process.
  return {std::shared_ptr<const Translator>(), &untranslated()};
}

std::shared_ptr<GamepadScanner> sdlGamepadsIfBuilt() {
#if QLF_SDL_GAMEPADS
  return std::make_shared<SdlGamepads>();
#else
  return nullptr;
#endif
}

std::filesystem::path systemSoundFont() {
  return "/usr/share/sounds/sf2/default-GM.sf2";
}

}  // namespace quillfen::linux_platform
