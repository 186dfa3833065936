// A gamepad for machines without one: preloaded (LD_PRELOAD) into a process that uses SDL 2, it
// attaches an SDL virtual joystick each time that process starts SDL's joystick subsystem, and in
// the program that QLF_TEST_PAD_PROGRAM names (default "dosbox-x") it presses buttons, moves the
// hat and the sticks on the script in the file that QLF_TEST_PAD_SCRIPT names.
//
//   QLF_TEST_PAD=hidapi   15 buttons, D-pad as buttons 11-14, no hat, 6 axes: SDL 2.26's HIDAPI
//                         drivers' numbering (PS4, Xbox 360), which SDL maps by itself
//   QLF_TEST_PAD=evdev    11 buttons (a b x y lb rb back start guide ls rs), one hat, 6 axes
//                         (lx ly lt rx ry rt): the Linux xpad driver's numbering, with its mapping
//                         added as SDL's database has it for the Xbox 360 pad
//
// The script, one step a line ("#" starts a comment):
//   wait <path>               until the file exists (the DOS program's sign that it reads keys)
//   sleep <ms>
//   button <n> [<ms>]         pressed for <ms> (default 150), then released
//   hat <mask> [<ms>]         the hat at 1/2/4/8 (up/right/down/left), then centred
//   axis <n> <value> [<ms>]   the axis at <value>, then at rest
//   mark <path>               writes an empty file (the script's own progress, for the test)
// Each step after a press waits as long again, so that two presses never run together.
//
// It reaches SDL only through the symbols that the process has: SDL is never loaded by it.
#include <SDL2/SDL.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>

namespace {

constexpr const char* kHidapiName = "Virtual test pad (HIDAPI layout)";
constexpr const char* kEvdevName = "Virtual test pad (evdev layout)";
// SDL's database line for the Xbox 360 pad under the xpad driver, for the evdev-like pad's GUID.
constexpr const char* kEvdevMapping =
    "a:b0,b:b1,x:b2,y:b3,leftshoulder:b4,rightshoulder:b5,back:b6,start:b7,guide:b8,"
    "leftstick:b9,rightstick:b10,dpup:h0.1,dpright:h0.2,dpdown:h0.4,dpleft:h0.8,leftx:a0,"
    "lefty:a1,lefttrigger:a2,rightx:a3,righty:a4,righttrigger:a5,";

void* sdlSymbol(const char* name) {
  if (void* next = ::dlsym(RTLD_NEXT, name)) {
    return next;
  }
  // A process that loaded SDL for itself only (RTLD_LOCAL) has it outside the global scope.
  if (void* sdl = ::dlopen("libSDL2-2.0.so.0", RTLD_NOW | RTLD_NOLOAD)) {
    return ::dlsym(sdl, name);
  }
  return nullptr;
}

template <typename Function>
Function sdl(const char* name) {
  return reinterpret_cast<Function>(sdlSymbol(name));
}

enum class Layout { none, hidapi, evdev };

Layout layout() {
  const char* named = std::getenv("QLF_TEST_PAD");
  if (named == nullptr) {
    return Layout::none;
  }
  if (std::strcmp(named, "hidapi") == 0) {
    return Layout::hidapi;
  }
  if (std::strcmp(named, "evdev") == 0) {
    return Layout::evdev;
  }
  return Layout::none;
}

std::string programName() {
  char path[4096];
  const ssize_t length = ::readlink("/proc/self/exe", path, sizeof(path) - 1);
  if (length <= 0) {
    return {};
  }
  path[length] = '\0';
  const char* slash = std::strrchr(path, '/');
  return slash ? slash + 1 : path;
}

void say(const std::string& line) {
  const std::string text = "[virtual pad] " + line + "\n";
  static_cast<void>(::write(STDERR_FILENO, text.data(), text.size()));
}

struct Pad {
  std::mutex lock;
  SDL_Joystick* joystick = nullptr;
  std::atomic<bool> scriptStarted{false};
};

Pad& pad() {
  static Pad instance;
  return instance;
}

int restingAxis(Layout kind, int axis) {
  // Triggers rest at the axis' minimum under both drivers.
  if (kind == Layout::hidapi) {
    return axis >= 4 ? SDL_JOYSTICK_AXIS_MIN : 0;
  }
  return axis == 2 || axis == 5 ? SDL_JOYSTICK_AXIS_MIN : 0;
}

void runScript(Layout kind, std::string file) {
  std::ifstream script(file);
  if (!script) {
    say("no script " + file);
    return;
  }
  const auto setButton = sdl<int (*)(SDL_Joystick*, int, Uint8)>("SDL_JoystickSetVirtualButton");
  const auto setHat = sdl<int (*)(SDL_Joystick*, int, Uint8)>("SDL_JoystickSetVirtualHat");
  const auto setAxis = sdl<int (*)(SDL_Joystick*, int, Sint16)>("SDL_JoystickSetVirtualAxis");
  const auto pause = [](long ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); };
  std::string line;
  while (std::getline(script, line)) {
    std::istringstream words(line);
    std::string step;
    words >> step;
    if (step.empty() || step[0] == '#') {
      continue;
    }
    SDL_Joystick* joystick = pad().joystick;
    if (step == "wait") {
      std::string path;
      words >> path;
      while (::access(path.c_str(), F_OK) != 0) {
        pause(20);
      }
    } else if (step == "sleep") {
      long ms = 0;
      words >> ms;
      pause(ms);
    } else if (step == "mark") {
      std::string path;
      words >> path;
      std::ofstream{path};
    } else if (step == "button" || step == "hat") {
      int value = 0;
      long ms = 150;
      words >> value >> ms;
      say(step + " " + std::to_string(value));
      if (step == "button") {
        setButton(joystick, value, SDL_PRESSED);
        pause(ms);
        setButton(joystick, value, SDL_RELEASED);
      } else {
        setHat(joystick, 0, static_cast<Uint8>(value));
        pause(ms);
        setHat(joystick, 0, SDL_HAT_CENTERED);
      }
      pause(ms);
    } else if (step == "axis") {
      int axis = 0;
      int value = 0;
      long ms = 150;
      words >> axis >> value >> ms;
      say("axis " + std::to_string(axis) + " " + std::to_string(value));
      setAxis(joystick, axis, static_cast<Sint16>(value));
      pause(ms);
      setAxis(joystick, axis, static_cast<Sint16>(restingAxis(kind, axis)));
      pause(ms);
    }
  }
  say("script done");
}

// After SDL's joystick subsystem has started: the pad, unless it is there already (SDL frees
// virtual pads when the subsystem quits, so a later start needs a new one).
void attach() {
  const Layout kind = layout();
  if (kind == Layout::none) {
    return;
  }
  const auto wasInit = sdl<Uint32 (*)(Uint32)>("SDL_WasInit");
  if (!wasInit || (wasInit(SDL_INIT_JOYSTICK) & SDL_INIT_JOYSTICK) == 0) {
    return;
  }
  const char* name = kind == Layout::hidapi ? kHidapiName : kEvdevName;
  const auto count = sdl<int (*)()>("SDL_NumJoysticks");
  const auto nameFor = sdl<const char* (*)(int)>("SDL_JoystickNameForIndex");
  std::lock_guard<std::mutex> held(pad().lock);
  for (int i = 0; i < count(); ++i) {
    if (const char* existing = nameFor(i); existing && std::strcmp(existing, name) == 0) {
      return;
    }
  }
  SDL_VirtualJoystickDesc desc;
  std::memset(&desc, 0, sizeof(desc));
  desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
  desc.naxes = 6;
  desc.name = name;
  if (kind == Layout::hidapi) {
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.nbuttons = 15;
    desc.nhats = 0;
  } else {
    desc.type = SDL_JOYSTICK_TYPE_UNKNOWN;
    desc.nbuttons = 11;
    desc.nhats = 1;
    desc.vendor_id = 0x045e;
    desc.product_id = 0x028e;
  }
  const auto attachVirtual =
      sdl<int (*)(const SDL_VirtualJoystickDesc*)>("SDL_JoystickAttachVirtualEx");
  const int index = attachVirtual(&desc);
  if (index < 0) {
    say(std::string("cannot attach: ") + sdl<const char* (*)()>("SDL_GetError")());
    return;
  }
  const auto open = sdl<SDL_Joystick* (*)(int)>("SDL_JoystickOpen");
  SDL_Joystick* joystick = open(index);
  pad().joystick = joystick;
  const auto setAxis = sdl<int (*)(SDL_Joystick*, int, Sint16)>("SDL_JoystickSetVirtualAxis");
  for (int axis = 0; axis < desc.naxes; ++axis) {
    setAxis(joystick, axis, static_cast<Sint16>(restingAxis(kind, axis)));
  }
  if (kind == Layout::evdev) {
    char guid[33];
    const auto guidOf = sdl<SDL_JoystickGUID (*)(int)>("SDL_JoystickGetDeviceGUID");
    sdl<void (*)(SDL_JoystickGUID, char*, int)>("SDL_JoystickGetGUIDString")(guidOf(index), guid,
                                                                             sizeof(guid));
    const std::string mapping = std::string(guid) + "," + name + "," + kEvdevMapping;
    if (const auto addMapping = sdl<int (*)(const char*)>("SDL_GameControllerAddMapping")) {
      addMapping(mapping.c_str());
    }
  }
  say(std::string("attached ") + name + " as joystick " + std::to_string(index));

  const char* script = std::getenv("QLF_TEST_PAD_SCRIPT");
  const char* presser = std::getenv("QLF_TEST_PAD_PROGRAM");
  if (script != nullptr && programName() == (presser ? presser : "dosbox-x") &&
      !pad().scriptStarted.exchange(true)) {
    std::thread(runScript, kind, std::string(script)).detach();
  }
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) int SDL_Init(Uint32 flags) {
  static const auto real = sdl<int (*)(Uint32)>("SDL_Init");
  const int result = real(flags);
  if (result == 0) {
    attach();
  }
  return result;
}

__attribute__((visibility("default"))) int SDL_InitSubSystem(Uint32 flags) {
  static const auto real = sdl<int (*)(Uint32)>("SDL_InitSubSystem");
  const int result = real(flags);
  if (result == 0) {
    attach();
  }
  return result;
}

}  // extern "C"
