#include "core/emulator/emulator_command_line.h"

namespace quillfen {

std::vector<std::string> emulatorArguments(const ScreenSizeOption& option,
                                           const std::filesystem::path& configFile,
                                           const std::optional<std::filesystem::path>& saveFolder) {
  std::vector<std::string> arguments{"-conf", configFile.string(), "-noconsole", "-nopromptfolder"};
  if (fullscreenByWholeNumber(option)) {
    // Where the picture fits the screen by a whole number, the emulator's own surface output
    // scales as fast as in a window, every game pixel N × N screen pixels, the picture centred
    // with a border where it does not fill the screen (2× on 1920 × 1080: 1280 × 960). On two
    // loaded cores OpenGL's start took 90 ms more there (348 ms against 258) and its end after
    // SIGTERM 125 ms more (243 ms against 118).
    arguments.insert(arguments.end(),
                     {"-set", "sdl fullscreen=true", "-set", "sdl fullresolution=desktop", "-set",
                      "sdl output=surface", "-set", "render scaler=" + option.scaler, "-set",
                      "render aspect=true"});
  } else if (option.fullscreen) {
    // Where not even 2× fits (1366 × 768), the surface output would show the picture unscaled in
    // the middle of the screen. OpenGL fills the screen's height with 4:3 kept, by a factor that
    // is not whole (1.6 on 1366 × 768): nearest-neighbour draws equal 1-pixel strokes 1 or 2
    // pixels wide. The sharp shader enlarges by the next whole number and takes each screen pixel
    // from there with the texture's bilinear filter, so each game pixel keeps one colour inside and
    // blends at most one pixel with its neighbour; it needs "opengl", since under "openglnb"'s
    // nearest filter its in-between samples snap to a texel and the picture stays uneven.
    arguments.insert(arguments.end(),
                     {"-set", "sdl fullscreen=true", "-set", "sdl fullresolution=desktop", "-set",
                      "sdl output=opengl", "-set", "render glshader=sharp"});
  } else {
    arguments.insert(arguments.end(),
                     {"-set", "sdl fullscreen=false", "-set", "sdl output=surface", "-set",
                      "render scaler=" + option.scaler, "-set", "render aspect=true"});
  }
  // Without it the states go to "save" in the working folder, which is wherever the launcher
  // was started from.
  if (saveFolder) {
    arguments.insert(arguments.end(), {"-savedir", saveFolder->string()});
  }
  return arguments;
}

}  // namespace quillfen
