// The emulator's arguments for each kind of row: each entry exactly one argument, as the child
// gets it with no shell between.
#include "core/emulator/emulator_command_line.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace quillfen {
namespace {

namespace fs = std::filesystem;
using Arguments = std::vector<std::string>;

// Paths that a shell or a split at blanks would break: each stays one argument, unquoted.
TEST(EmulatorArguments, EachKindOfRowWithAndWithoutASaveFolder) {
  const fs::path config = "/home/ann/.local/share/Quill \"Fen\"/dosbox-x.conf";
  const fs::path save = "-save folder/Zo\xC3\xAB's $HOME";
  struct Case {
    const char* name;
    ScreenSizeOption option;
    std::optional<fs::path> saveFolder;
    Arguments arguments;
  };
  const Case cases[] = {
      {"a window",
       sizeOptions()[2],
       save,
       {"-conf", "/home/ann/.local/share/Quill \"Fen\"/dosbox-x.conf", "-noconsole",
        "-nopromptfolder", "-set", "sdl fullscreen=false", "-set", "sdl output=surface", "-set",
        "render scaler=normal3x forced", "-set", "render aspect=true", "-savedir",
        "-save folder/Zo\xC3\xAB's $HOME"}},
      {"a window, for DOSBox",
       sizeOptions()[0],
       std::nullopt,
       {"-conf", "/home/ann/.local/share/Quill \"Fen\"/dosbox-x.conf", "-noconsole",
        "-nopromptfolder", "-set", "sdl fullscreen=false", "-set", "sdl output=surface", "-set",
        "render scaler=none", "-set", "render aspect=true"}},
      {"fullscreen by a whole number, for DOSBox",
       {"Fullscreen", "normal2x forced", true},
       std::nullopt,
       {"-conf", "/home/ann/.local/share/Quill \"Fen\"/dosbox-x.conf", "-noconsole",
        "-nopromptfolder", "-set", "sdl fullscreen=true", "-set", "sdl fullresolution=desktop",
        "-set", "sdl output=surface", "-set", "render scaler=normal2x forced", "-set",
        "render aspect=true"}},
      {"fullscreen by OpenGL, for DOSBox",
       sizeOptions()[5],
       std::nullopt,
       {"-conf", "/home/ann/.local/share/Quill \"Fen\"/dosbox-x.conf", "-noconsole",
        "-nopromptfolder", "-set", "sdl fullscreen=true", "-set", "sdl fullresolution=desktop",
        "-set", "sdl output=opengl", "-set", "render glshader=sharp"}},
      {"fullscreen by OpenGL",
       sizeOptions()[5],
       save,
       {"-conf", "/home/ann/.local/share/Quill \"Fen\"/dosbox-x.conf", "-noconsole",
        "-nopromptfolder", "-set", "sdl fullscreen=true", "-set", "sdl fullresolution=desktop",
        "-set", "sdl output=opengl", "-set", "render glshader=sharp", "-savedir",
        "-save folder/Zo\xC3\xAB's $HOME"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(emulatorArguments(c.option, config, c.saveFolder), c.arguments) << c.name;
  }
}

}  // namespace
}  // namespace quillfen
