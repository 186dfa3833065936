#include "platform/linux/sdl_gamepads.h"

#include <SDL.h>
#include <dlfcn.h>

namespace quillfen::linux_platform {

namespace {

// SDL 2's soname, as DOSBox-X links it.
constexpr const char* kSdlLibrary = "libSDL2-2.0.so.0";

}  // namespace

SdlGamepads::~SdlGamepads() {
  if (library_ != nullptr) {
    // What SDL keeps between looks (its mapping database, its hints) goes with it.
    if (const auto quit = reinterpret_cast<void (*)()>(symbol("SDL_Quit"))) {
      quit();
    }
    ::dlclose(library_);
  }
}

void* SdlGamepads::symbol(const char* name) const {
  // As a program linked with SDL binds them: a definition earlier in the global scope (a
  // preloaded library's) goes first, then SDL's own.
  if (void* global = ::dlsym(RTLD_DEFAULT, name)) {
    return global;
  }
  return ::dlsym(library_, name);
}

std::vector<ConnectedPad> SdlGamepads::connectedPads() {
  // Loaded at the first look, off the start's way; kept for the next.
  if (library_ == nullptr) {
    library_ = ::dlopen(kSdlLibrary, RTLD_NOW | RTLD_LOCAL);
    if (library_ == nullptr) {
      return {};
    }
  }
  const auto init = reinterpret_cast<int (*)(Uint32)>(symbol("SDL_InitSubSystem"));
  const auto quit = reinterpret_cast<void (*)(Uint32)>(symbol("SDL_QuitSubSystem"));
  const auto count = reinterpret_cast<int (*)()>(symbol("SDL_NumJoysticks"));
  const auto isController = reinterpret_cast<SDL_bool (*)(int)>(symbol("SDL_IsGameController"));
  const auto mappingFor =
      reinterpret_cast<char* (*)(int)>(symbol("SDL_GameControllerMappingForDeviceIndex"));
  const auto nameFor = reinterpret_cast<const char* (*)(int)>(symbol("SDL_JoystickNameForIndex"));
  const auto guidFor =
      reinterpret_cast<SDL_JoystickGUID (*)(int)>(symbol("SDL_JoystickGetDeviceGUID"));
  const auto guidText =
      reinterpret_cast<void (*)(SDL_JoystickGUID, char*, int)>(symbol("SDL_JoystickGetGUIDString"));
  const auto release = reinterpret_cast<void (*)(void*)>(symbol("SDL_free"));
  const auto cleanUpThread = reinterpret_cast<void (*)()>(symbol("SDL_TLSCleanup"));
  if (!init || !quit || !count || !isController || !mappingFor || !nameFor || !guidFor ||
      !guidText || !release) {
    return {};
  }
  // Only the joystick side: no window, no video. The mapping is read from SDL's database
  // without opening a pad, so that none is reset (a HIDAPI pad's lights) for a look.
  if (init(SDL_INIT_GAMECONTROLLER) != 0) {
    if (cleanUpThread) {
      cleanUpThread();
    }
    return {};
  }
  std::vector<ConnectedPad> pads;
  const int joysticks = count();
  for (int index = 0; index < joysticks; ++index) {
    if (!isController(index)) {
      continue;
    }
    char* mapping = mappingFor(index);
    if (mapping == nullptr) {
      continue;
    }
    char guid[33] = {};
    guidText(guidFor(index), guid, sizeof(guid));
    const char* name = nameFor(index);
    pads.push_back({index, guid, name ? name : "", mapping});
    release(mapping);
  }
  quit(SDL_INIT_GAMECONTROLLER);
  // SDL keeps a thread's error text in data of that thread, which it frees only for threads of
  // its own; a look runs on one of the launcher's.
  if (cleanUpThread) {
    cleanUpThread();
  }
  return pads;
}

}  // namespace quillfen::linux_platform
