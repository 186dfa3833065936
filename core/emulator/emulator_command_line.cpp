#include "core/emulator/emulator_command_line.h"

namespace quillfen {

bool drawsBySurface(const ScreenSizeOption& option, const PictureSettings& picture) {
  return !picture.dosboxX && (!option.fullscreen || fullscreenByWholeNumber(option));
}

namespace {

// DOSBox 0.74's settings: the surface output multiplies the game's own mode by the row's scaler,
// so a 320 × 200 game gets half the window that a 640 × 480 one does; it has nothing better.
std::vector<std::string> dosboxSettings(const ScreenSizeOption& option, bool squarePixels) {
  const std::string aspect = squarePixels ? "render aspect=false" : "render aspect=true";
  if (fullscreenByWholeNumber(option)) {
    return {"sdl fullscreen=true", "sdl fullresolution=desktop", "sdl output=surface",
            "render scaler=" + option.scaler, aspect};
  }
  if (option.fullscreen) {
    // (It knows no glshader, and says so in its log.)
    std::vector<std::string> settings{"sdl fullscreen=true", "sdl fullresolution=desktop",
                                      "sdl output=opengl", "render glshader=sharp"};
    if (squarePixels) {
      settings.push_back(aspect);
    }
    return settings;
  }
  return {"sdl fullscreen=false", "sdl output=surface", "render scaler=" + option.scaler, aspect};
}

// DOSBox-X's: OpenGL scales every mode of the game into one picture of the row's size, so that a
// window is the size its row names in 320 × 200 as in 640 × 480 and keeps it when the game
// switches modes (the surface output's scalers multiply the mode, and stop at 5×).
std::vector<std::string> dosboxXSettings(const ScreenSizeOption& option,
                                         const PictureSettings& picture) {
  std::vector<std::string> settings;
  if (option.fullscreen) {
    settings = {"sdl fullscreen=true", "sdl fullresolution=desktop"};
  } else {
    const PixelSize size = windowPicture(option);
    settings = {
        "sdl fullscreen=false",
        "sdl windowresolution=" + std::to_string(size.width) + "x" + std::to_string(size.height),
        // Its menu bar would take its height from the picture's first size (1280 × 926 at
        // 2×, off centre), and the shader hides it then all the same.
        "sdl showmenu=false", "render scaler=none"};
  }
  if (picture.squarePixels) {
    // Each pixel a whole number of screen pixels wide and high, the largest that fits (320 × 200
    // at 4× in 1280 × 960), centred.
    settings.insert(settings.end(),
                    {"sdl output=openglpp", "render glshader=none", "render aspect=false"});
  } else {
    // 4:3 by a factor that is mostly not whole (320 × 200 at 2× is 2.4 screen rows a game row;
    // nearest-neighbour draws equal rows 2 or 3 pixels tall): the sharp shader enlarges by the
    // next whole number and takes each screen pixel from there through the texture's bilinear
    // filter, so each game pixel keeps one colour inside and blends at most one pixel with its
    // neighbour; by a whole factor every pixel is exact. It needs "opengl": under "openglnb"'s
    // nearest filter its in-between samples snap to a texel and the picture stays uneven.
    settings.insert(settings.end(), {"sdl output=opengl", "render glshader=sharp"});
    if (!option.fullscreen) {
      settings.push_back("render aspect=true");
    }
  }
  return settings;
}

}  // namespace

std::vector<std::string> emulatorArguments(const ScreenSizeOption& option,
                                           const std::filesystem::path& configFile,
                                           const PictureSettings& picture,
                                           const std::optional<std::filesystem::path>& saveFolder) {
  std::vector<std::string> arguments{"-conf", configFile.string(), "-noconsole", "-nopromptfolder"};
  const auto settings = picture.dosboxX ? dosboxXSettings(option, picture)
                                        : dosboxSettings(option, picture.squarePixels);
  for (const auto& setting : settings) {
    arguments.insert(arguments.end(), {"-set", setting});
  }
  // Without it the states go to "save" in the working folder, which is wherever the launcher
  // was started from.
  if (saveFolder) {
    arguments.insert(arguments.end(), {"-savedir", saveFolder->string()});
  }
  return arguments;
}

}  // namespace quillfen
