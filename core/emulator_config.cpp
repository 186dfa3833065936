#include "core/emulator_config.h"

#include <string>
#include <string_view>

#include "core/atomic_file.h"
#include "core/launcher_error.h"
#include "core/locations.h"

namespace quillfen {

namespace fs = std::filesystem;

namespace {

bool hasLineBreak(std::string_view text) {
  return text.find_first_of("\n\r") != std::string_view::npos;
}

}  // namespace

Result<void> checkConfigPaths(const ConfigPaths& paths) {
  // The format has no escapes: a line break would start new settings or DOS commands, and a
  // quote would end a mount path early.
  const std::string& game = paths.driveC.game.native();
  const std::string& overlay = paths.driveC.overlay.native();
  if (hasLineBreak(paths.mapperFile.native()) || hasLineBreak(paths.capturesFolder.native()) ||
      hasLineBreak(game) || hasLineBreak(overlay) || game.find('"') != std::string::npos ||
      overlay.find('"') != std::string::npos) {
    return launcherError(LauncherErrorCode::unsupportedPath);
  }
  return {};
}

Result<std::string> emulatorConfigText(const ScreenSizeOption& option, const ConfigPaths& paths,
                                       std::optional<PixelPoint> windowPosition) {
  const std::string& mapperPath = paths.mapperFile.native();
  const std::string& capturesPath = paths.capturesFolder.native();
  const std::string& gamePath = paths.driveC.game.native();
  const std::string& overlayPath = paths.driveC.overlay.native();
  const std::string_view fullscreen = option.fullscreen ? "true" : "false";
  const std::string_view scaler = option.fullscreen ? std::string_view("none") : option.scaler;
  // (The size table's scalers never hold a line break; checking them keeps the layout fixed for
  // any option all the same.)
  if (auto checked = checkConfigPaths(paths); !checked) {
    return checked.error();
  }
  if (hasLineBreak(scaler)) {
    return launcherError(LauncherErrorCode::unsupportedPath);
  }

  std::string text;
  text.reserve(1024 + mapperPath.size() + capturesPath.size() + gamePath.size() +
               overlayPath.size() + scaler.size());
  text += "[sdl]\n";
  text += "fullscreen=";
  text += fullscreen;
  text +=
      "\n"
      "fulldouble=false\n"
      "fullresolution=desktop\n"
      "output=surface\n"
      "windowresolution=original\n"
      // Placed by us, it skips SDL's wait for the window manager that centring costs (about
      // 100 ms); "-" is DOSBox-X's own placement, which it also takes a negative value for.
      "windowposition=";
  if (windowPosition && !option.fullscreen && windowPosition->x >= 0 && windowPosition->y >= 0) {
    text += std::to_string(windowPosition->x);
    text += ',';
    text += std::to_string(windowPosition->y);
  } else {
    text += '-';
  }
  text +=
      "\n"
      // DOSBox-X titles its window from [dosbox]; without the version, program and speed that it
      // adds by default, the title reads "Quillfen - DOSBox-X".
      "showbasic=false\n"
      "autolock=false\n"
      "sensitivity=100\n"
      "showmenu=true\n"
      "dpi aware=false\n"
      "mapperfile=";
  text += mapperPath;
  text +=
      "\n"
      "\n"
      "[render]\n"
      "aspect=true\n"
      "doublescan=false\n"
      "scaler=";
  text += scaler;
  text +=
      "\n"
      "autofit=true\n"
      "\n"
      "[cpu]\n"
      "core=auto\n"
      "cputype=auto\n"
      "cycles=max\n"
      "\n"
      "[mixer]\n"
      "nosound=false\n"
      "rate=44100\n"
      "\n"
      "[midi]\n"
      "mpu401=intelligent\n"
      "mididevice=default\n"
      "\n"
      "[sblaster]\n"
      "sbtype=sb16\n"
      "sbbase=220\n"
      "irq=7\n"
      "dma=1\n"
      "hdma=5\n"
      "sbmixer=true\n"
      "oplmode=auto\n"
      "oplemu=default\n"
      "oplrate=44100\n"
      "\n"
      "[dos]\n"
      "xms=true\n"
      "ems=true\n"
      "umb=true\n"
      "\n"
      // Without this, DOSBox-X answers SIGTERM with a confirmation box while the game runs and
      // keeps running, so Stop and every restart would leave it behind.
      "[dosbox]\n"
      "title=Quillfen\n"
      // Straight to the game: no BIOS logo that waits a second for a key, no welcome banner.
      "fastbioslogo=true\n"
      "startbanner=false\n"
      "quit warning=false\n"
      "captures=";
  text += capturesPath;
  text +=
      "\n"
      "\n"
      // Only the game's own output shows: not the commands, nor the mounts' reports with the
      // player's folders in them. (DOSBox 0.74 has no quiet mount option, but both have NUL.)
      "[autoexec]\n"
      "@echo off\n"
      "mount c \"";
  text += gamePath;
  text +=
      "\" >NUL\n"
      "mount -t overlay c \"";
  text += overlayPath;
  text +=
      "\" >NUL\n"
      "c:\n"
      "QLF.BAT";
  return text;
}

Result<fs::path> writeConf(const ScreenSizeOption& option, const Bundle& bundle,
                           const UserFolders& folders, std::optional<PixelPoint> windowPosition) {
  auto gameFolder = dosDirectory(bundle);
  if (!gameFolder) {
    return gameFolder.error();
  }
  auto supportFolder = supportDir(folders);
  if (!supportFolder) {
    return supportFolder.error();
  }
  const fs::path configFile = supportFolder.value() / kConfigFileName;
  ConfigPaths paths{supportFolder.value() / kMapperFileName,
                    supportFolder.value() / kCapturesFolderName,
                    {gameFolder.value(), supportFolder.value() / kDriveCFolderName}};
  // Checked before any link is made, so that a start that must fail leaves nothing behind.
  if (auto checked = checkConfigPaths(paths); !checked) {
    return checked.error();
  }
  auto driveC = driveCPaths(paths.driveC, supportFolder.value(), folders);
  if (!driveC) {
    return driveC.error();
  }
  paths.driveC = std::move(driveC).value();

  auto text = emulatorConfigText(option, paths, windowPosition);
  if (!text) {
    return text.error();
  }
  // Rewritten before every start and read at once by the emulator: atomic replacement is what
  // matters, a flush to disk would only delay the start.
  if (auto written = writeFileAtomically(configFile, text.value(), Durability::replaceOnly);
      !written) {
    return written.error();
  }
  return configFile;
}

}  // namespace quillfen
