#include "core/emulator/emulator_environment.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quillfen {
namespace {

const ScreenSizeOption& windowed() {
  return sizeOptions()[1];
}
const ScreenSizeOption& fullscreen() {
  return sizeOptions()[5];
}

const std::vector<std::string> kStarted{"HOME=/home/ann", "PATH=/usr/bin:/bin",
                                        "QLF_MARK=a value = with blanks", "EMPTY="};

// What the launcher was started with, in its order, then only what the game's window needs.
TEST(EmulatorEnvironment, TheStartingEnvironmentAndTheWindowsOwnVariables) {
  struct Case {
    const char* name;
    ScreenSizeOption row;
    std::string windowClass;
    std::vector<std::string> added;
  };
  const Case cases[] = {
      {"windowed",
       windowed(),
       "org.quillfen.Launcher",
       {"SDL_VIDEO_X11_WMCLASS=org.quillfen.Launcher",
        "SDL_VIDEO_WAYLAND_WMCLASS=org.quillfen.Launcher", "SDL_FRAMEBUFFER_ACCELERATION=0"}},
      // Fullscreen draws through OpenGL (output=opengl, the sharp shader): its texture is wanted.
      {"fullscreen",
       fullscreen(),
       "org.quillfen.Launcher",
       {"SDL_VIDEO_X11_WMCLASS=org.quillfen.Launcher",
        "SDL_VIDEO_WAYLAND_WMCLASS=org.quillfen.Launcher"}},
      {"no window class", windowed(), "", {"SDL_FRAMEBUFFER_ACCELERATION=0"}},
      // Fullscreen by a whole-number scaler draws into the window's memory as a window does.
      {"fullscreen, whole-number scaler",
       {"Fullscreen", "normal2x forced", true},
       "",
       {"SDL_FRAMEBUFFER_ACCELERATION=0"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> expected = kStarted;
    expected.insert(expected.end(), c.added.begin(), c.added.end());
    EXPECT_EQ(emulatorEnvironment(kStarted, c.row, c.windowClass), expected);
  }
}

TEST(EmulatorEnvironment, TheUsersOwnValuesHold) {
  const std::vector<std::string> started{
      "SDL_VIDEO_X11_WMCLASS=mine", "SDL_VIDEO_WAYLAND_WMCLASS=", "SDL_FRAMEBUFFER_ACCELERATION=1"};
  EXPECT_EQ(emulatorEnvironment(started, windowed(), "org.quillfen.Launcher"), started);
}

// Only the very name counts as set, not one that begins with it or a value that holds it.
TEST(EmulatorEnvironment, OnlyTheSameNameCountsAsSet) {
  const std::vector<std::string> started{"SDL_VIDEO_X11_WMCLASS_OLD=x",
                                         "QLF=SDL_FRAMEBUFFER_ACCELERATION=1",
                                         "SDL_VIDEO_WAYLAND_WMCLAS=y"};
  std::vector<std::string> expected = started;
  expected.insert(expected.end(), {"SDL_VIDEO_X11_WMCLASS=c", "SDL_VIDEO_WAYLAND_WMCLASS=c",
                                   "SDL_FRAMEBUFFER_ACCELERATION=0"});
  EXPECT_EQ(emulatorEnvironment(started, windowed(), "c"), expected);
}

}  // namespace
}  // namespace quillfen
