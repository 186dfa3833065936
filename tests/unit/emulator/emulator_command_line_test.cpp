// The emulator's arguments for each kind of row: each entry exactly one argument, as the child
// gets it with no shell between.
#include "core/emulator/emulator_command_line.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace quillfen {
namespace {

namespace fs = std::filesystem;
using Arguments = std::vector<std::string>;

constexpr PictureSettings kDosboxX{true, false};
constexpr PictureSettings kSquareDosboxX{true, true};
constexpr PictureSettings kDosbox{false, false};

// Paths that a shell or a split at blanks would break: each stays one argument, unquoted.
TEST(EmulatorArguments, EachKindOfRowWithAndWithoutASaveFolder) {
  const fs::path config = "/home/ann/.local/share/Quill \"Fen\"/dosbox-x.conf";
  const fs::path save = "-save folder/Zo\xC3\xAB's $HOME";
  const Arguments start{"-conf", "/home/ann/.local/share/Quill \"Fen\"/dosbox-x.conf", "-noconsole",
                        "-nopromptfolder"};
  const Arguments saveFolder{"-savedir", "-save folder/Zo\xC3\xAB's $HOME"};
  struct Case {
    const char* name;
    ScreenSizeOption option;
    PictureSettings picture;
    std::optional<fs::path> saveFolder;
    Arguments settings;  // each after a "-set"
    bool saves = false;
  };
  const Case cases[] = {
      // The window the row names in every mode of the game: OpenGL at a fixed size, without the
      // menu bar, whose height the first picture would lose.
      {"a window",
       sizeOptions()[2],
       kDosboxX,
       save,
       {"sdl fullscreen=false", "sdl windowresolution=1920x1440", "sdl showmenu=false",
        "render scaler=none", "sdl output=opengl", "render glshader=sharp", "render aspect=true"},
       true},
      {"a window at 1\u00d7",
       sizeOptions()[0],
       kDosboxX,
       std::nullopt,
       {"sdl fullscreen=false", "sdl windowresolution=640x480", "sdl showmenu=false",
        "render scaler=none", "sdl output=opengl", "render glshader=sharp", "render aspect=true"}},
      // Whole screen pixels for each game pixel, at the largest factor that fits.
      {"a window, square pixels",
       sizeOptions()[1],
       kSquareDosboxX,
       save,
       {"sdl fullscreen=false", "sdl windowresolution=1280x960", "sdl showmenu=false",
        "render scaler=none", "sdl output=openglpp", "render glshader=none", "render aspect=false"},
       true},
      {"fullscreen",
       sizeOptions()[5],
       kDosboxX,
       save,
       {"sdl fullscreen=true", "sdl fullresolution=desktop", "sdl output=opengl",
        "render glshader=sharp"},
       true},
      {"fullscreen, square pixels",
       sizeOptions()[5],
       kSquareDosboxX,
       std::nullopt,
       {"sdl fullscreen=true", "sdl fullresolution=desktop", "sdl output=openglpp",
        "render glshader=none", "render aspect=false"}},
      // DOSBox 0.74 has no sharp shader, no fixed window size and no pixel-perfect output: its
      // surface output multiplies the game's mode by the row's scaler.
      {"a window, for DOSBox",
       sizeOptions()[0],
       kDosbox,
       std::nullopt,
       {"sdl fullscreen=false", "sdl output=surface", "render scaler=none", "render aspect=true"}},
      {"a window, square pixels, for DOSBox",
       sizeOptions()[2],
       {false, true},
       std::nullopt,
       {"sdl fullscreen=false", "sdl output=surface", "render scaler=normal3x forced",
        "render aspect=false"}},
      {"fullscreen by a whole number, for DOSBox",
       {"Fullscreen", "normal2x forced", true, 0},
       kDosbox,
       std::nullopt,
       {"sdl fullscreen=true", "sdl fullresolution=desktop", "sdl output=surface",
        "render scaler=normal2x forced", "render aspect=true"}},
      {"fullscreen by OpenGL, for DOSBox",
       sizeOptions()[5],
       kDosbox,
       std::nullopt,
       {"sdl fullscreen=true", "sdl fullresolution=desktop", "sdl output=opengl",
        "render glshader=sharp"}},
      {"fullscreen by OpenGL, square pixels, for DOSBox",
       sizeOptions()[5],
       {false, true},
       std::nullopt,
       {"sdl fullscreen=true", "sdl fullresolution=desktop", "sdl output=opengl",
        "render glshader=sharp", "render aspect=false"}},
  };
  for (const auto& c : cases) {
    Arguments expected = start;
    for (const auto& setting : c.settings) {
      expected.insert(expected.end(), {"-set", setting});
    }
    if (c.saves) {
      expected.insert(expected.end(), saveFolder.begin(), saveFolder.end());
    }
    EXPECT_EQ(emulatorArguments(c.option, config, c.picture, c.saveFolder), expected) << c.name;
  }
}

// DOSBox-X's window is the size that each row's title names.
TEST(EmulatorArguments, EachWindowedRowsWindowIsTheSizeItsTitleNames) {
  for (const auto& row : sizeOptions()) {
    if (row.fullscreen) {
      continue;
    }
    const PixelSize picture = windowPicture(row);
    const std::string named =
        std::to_string(picture.width) + " \u00d7 " + std::to_string(picture.height);
    EXPECT_TRUE(row.title.ends_with("\u2014 " + named)) << row.title;
    const auto arguments = emulatorArguments(row, "dosbox-x.conf", kDosboxX);
    EXPECT_NE(std::find(arguments.begin(), arguments.end(),
                        "sdl windowresolution=" + std::to_string(picture.width) + "x" +
                            std::to_string(picture.height)),
              arguments.end())
        << row.title;
  }
}

}  // namespace
}  // namespace quillfen
