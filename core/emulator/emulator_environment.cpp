#include "core/emulator/emulator_environment.h"

#include <algorithm>

extern char** environ;

namespace quillfen {

namespace {

bool isSet(const std::vector<std::string>& environment, std::string_view name) {
  return std::any_of(environment.begin(), environment.end(), [name](const std::string& entry) {
    return entry.size() > name.size() && entry.starts_with(name) && entry[name.size()] == '=';
  });
}

// The user's own value holds.
void setUnlessSet(std::vector<std::string>& environment, std::string_view name,
                  std::string_view value) {
  if (!isSet(environment, name)) {
    environment.push_back(std::string(name) + "=" + std::string(value));
  }
}

}  // namespace

std::vector<std::string> processEnvironment() {
  std::vector<std::string> variables;
  for (char** variable = environ; variable != nullptr && *variable != nullptr; ++variable) {
    variables.emplace_back(*variable);
  }
  return variables;
}

std::vector<std::string> emulatorEnvironment(std::vector<std::string> started,
                                             const ScreenSizeOption& row,
                                             const PictureSettings& picture,
                                             std::string_view windowClass, bool padBound) {
  if (!windowClass.empty()) {
    setUnlessSet(started, "SDL_VIDEO_X11_WMCLASS", windowClass);
    setUnlessSet(started, "SDL_VIDEO_WAYLAND_WMCLASS", windowClass);
  }
  // With output=surface the emulator draws into the window's own memory; without this, SDL first
  // builds a GPU texture for it (with a software driver, about 100 ms and 100 MiB). Its OpenGL
  // output draws by a context of its own, and starts no sooner with it (measured).
  if (drawsBySurface(row, picture)) {
    setUnlessSet(started, "SDL_FRAMEBUFFER_ACCELERATION", "0");
  }
  if (padBound) {
    setUnlessSet(started, "SDL_JOYSTICK_ALLOW_BACKGROUND_EVENTS", "1");
  }
  return started;
}

}  // namespace quillfen
