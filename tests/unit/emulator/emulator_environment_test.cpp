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

constexpr PictureSettings kDosboxX{true, false};
constexpr PictureSettings kDosbox{false, false};

// What the launcher was started with, in its order, then only what the game's window needs.
TEST(EmulatorEnvironment, TheStartingEnvironmentAndTheWindowsOwnVariables) {
  struct Case {
    const char* name;
    ScreenSizeOption row;
    PictureSettings picture;
    std::string windowClass;
    std::vector<std::string> added;
  };
  const std::vector<std::string> classes{"SDL_VIDEO_X11_WMCLASS=org.quillfen.Launcher",
                                         "SDL_VIDEO_WAYLAND_WMCLASS=org.quillfen.Launcher"};
  std::vector<std::string> classesAndSurface = classes;
  classesAndSurface.push_back("SDL_FRAMEBUFFER_ACCELERATION=0");
  // DOSBox-X draws every row through OpenGL (its sharp shader or its pixel-perfect output), which
  // wants its context; DOSBox 0.74 draws a window into the window's own memory.
  const Case cases[] = {
      {"windowed", windowed(), kDosboxX, "org.quillfen.Launcher", classes},
      {"windowed, square pixels", windowed(), {true, true}, "org.quillfen.Launcher", classes},
      {"fullscreen", fullscreen(), kDosboxX, "org.quillfen.Launcher", classes},
      {"no window class", windowed(), kDosboxX, "", {}},
      {"windowed, for DOSBox", windowed(), kDosbox, "org.quillfen.Launcher", classesAndSurface},
      {"windowed, for DOSBox, no window class",
       windowed(),
       kDosbox,
       "",
       {"SDL_FRAMEBUFFER_ACCELERATION=0"}},
      {"fullscreen, for DOSBox", fullscreen(), kDosbox, "", {}},
      // Fullscreen by a whole-number scaler draws into the window's memory as a window does.
      {"fullscreen by a whole-number scaler, for DOSBox",
       {"Fullscreen", "normal2x forced", true, 0},
       kDosbox,
       "",
       {"SDL_FRAMEBUFFER_ACCELERATION=0"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> expected = kStarted;
    expected.insert(expected.end(), c.added.begin(), c.added.end());
    EXPECT_EQ(emulatorEnvironment(kStarted, c.row, c.picture, c.windowClass), expected);
  }
}

TEST(EmulatorEnvironment, TheUsersOwnValuesHold) {
  const std::vector<std::string> started{
      "SDL_VIDEO_X11_WMCLASS=mine", "SDL_VIDEO_WAYLAND_WMCLASS=", "SDL_FRAMEBUFFER_ACCELERATION=1"};
  EXPECT_EQ(emulatorEnvironment(started, windowed(), kDosbox, "org.quillfen.Launcher"), started);
}

// Only the very name counts as set, not one that begins with it or a value that holds it.
TEST(EmulatorEnvironment, OnlyTheSameNameCountsAsSet) {
  const std::vector<std::string> started{"SDL_VIDEO_X11_WMCLASS_OLD=x",
                                         "QLF=SDL_FRAMEBUFFER_ACCELERATION=1",
                                         "SDL_VIDEO_WAYLAND_WMCLAS=y"};
  std::vector<std::string> expected = started;
  expected.insert(expected.end(), {"SDL_VIDEO_X11_WMCLASS=c", "SDL_VIDEO_WAYLAND_WMCLASS=c",
                                   "SDL_FRAMEBUFFER_ACCELERATION=0"});
  EXPECT_EQ(emulatorEnvironment(started, windowed(), kDosbox, "c"), expected);
}

}  // namespace
}  // namespace quillfen
