#include "core/emulator/emulator_config.h"

#include <string>
#include <string_view>

#include "core/base/launcher_error.h"
#include "core/base/placeholders.h"
#include "core/base/product.h"
#include "core/places/atomic_file.h"
#include "core/places/locations.h"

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
      (paths.soundFont && hasLineBreak(paths.soundFont->native())) || hasLineBreak(game) ||
      hasLineBreak(overlay) || game.find('"') != std::string::npos ||
      overlay.find('"') != std::string::npos) {
    return launcherError(LauncherErrorCode::unsupportedPath);
  }
  return {};
}

namespace {

// The whole file; fillSlots puts each {slot} in. Why some lines are as they are:
// - windowposition: placed by us, the window skips SDL's wait for the window manager that
//   centring costs (about 100 ms); "-" is DOSBox-X's own placement, which it also takes a
//   negative value for.
// - showbasic=false: DOSBox-X titles its window from [dosbox]; without the version, program and
//   speed that it adds by default, the title reads "<game> - DOSBox-X" ("Quillfen - DOSBox-X").
// - quit warning=false: without it DOSBox-X answers SIGTERM with a confirmation box while the game
//   runs and keeps running, so Stop and every restart would leave it behind.
// - fastbioslogo, startbanner: straight to the game, no BIOS logo that waits a second for a key,
//   no welcome banner.
// - char9=false: text mode in 8-pixel characters is 640 × 400, whose columns a picture 640 wide
//   (times the row's factor) shows whole; 9-pixel ones, 720 wide, would each get 0.89 of a pixel.
// - scaler: DOSBox 0.74's, which its surface output multiplies the game's mode by; DOSBox-X's
//   rows set none on the command line, as its OpenGL output scales the picture to the window.
// - mididevice=synth: DOSBox-X's own FluidSynth, mixed into its audio like every other sound;
//   without a SoundFont it has nothing to play, and "default" is the platform's own synthesiser.
// - saveremark=false: a save state (host key + S) is made at once, with no dialog in front of the
//   game.
// - log console=false: what the game prints stays out of the emulator's log, whatever DOSBox-X's
//   own configuration says; with "quiet" every line of it would come as one of DOSBox-X's own log
//   lines ("LOG: …"), and the launcher believes those about save states.
// - [autoexec]: only the game's own output shows, not the commands nor the mounts' reports with
//   the player's folders in them (DOSBox 0.74 has no quiet mount option, but both have NUL).
constexpr std::string_view kTemplate = R"([sdl]
fullscreen={fullscreen}
fulldouble=false
fullresolution=desktop
output=surface
windowresolution=original
windowposition={windowposition}
showbasic=false
autolock=false
sensitivity=100
showmenu=true
dpi aware=false
mapperfile={mapperfile}

[render]
aspect=true
doublescan=false
scaler={scaler}
autofit=true
char9=false

[cpu]
core=auto
cputype=auto
cycles=max

[mixer]
nosound=false
rate=44100

[midi]
mpu401=intelligent
mididevice={mididevice}
midiconfig={midiconfig}

[sblaster]
sbtype=sb16
sbbase=220
irq=7
dma=1
hdma=5
sbmixer=true
oplmode=auto
oplemu=default
oplrate=44100

[dos]
xms=true
ems=true
umb=true
log console=false

[dosbox]
title={title}
fastbioslogo=true
startbanner=false
quit warning=false
saveremark=false
captures={captures}

[autoexec]
@echo off
mount c "{game}" >NUL
mount -t overlay c "{overlay}" >NUL
c:
QLF.BAT)";

}  // namespace

Result<std::string> emulatorConfigText(const ScreenSizeOption& option, const ConfigPaths& paths,
                                       std::optional<PixelPoint> windowPosition,
                                       bool hideJoystick) {
  // Fullscreen's too: "none" under OpenGL, or the whole-number scaler that it starts with.
  const std::string_view scaler = option.scaler;
  // (The size table's scalers never hold a line break; checking them keeps the layout fixed for
  // any option all the same.)
  if (auto checked = checkConfigPaths(paths); !checked) {
    return checked.error();
  }
  if (hasLineBreak(scaler)) {
    return launcherError(LauncherErrorCode::unsupportedPath);
  }
  std::string position = "-";
  if (windowPosition && !option.fullscreen && windowPosition->x >= 0 && windowPosition->y >= 0) {
    position = std::to_string(windowPosition->x) + "," + std::to_string(windowPosition->y);
  }
  const Slot slots[] = {
      {"title", product::kName},
      {"fullscreen", option.fullscreen ? "true" : "false"},
      {"windowposition", position},
      {"mapperfile", paths.mapperFile.native()},
      {"scaler", scaler},
      {"mididevice", paths.soundFont ? "synth" : "default"},
      {"midiconfig", paths.soundFont ? std::string_view(paths.soundFont->native()) : ""},
      {"captures", paths.capturesFolder.native()},
      {"game", paths.driveC.game.native()},
      {"overlay", paths.driveC.overlay.native()},
  };
  std::string text = fillSlots(kTemplate, slots);
  if (hideJoystick) {
    // Only with a pad bound: without one the file stays as it was before there were pads.
    text.insert(text.find("[autoexec]"), "[joystick]\nhidejoystick=true\n\n");
  }
  return text;
}

Result<fs::path> writeConf(const ScreenSizeOption& option, const Bundle& bundle,
                           const UserFolders& folders, std::optional<PixelPoint> windowPosition,
                           std::optional<fs::path> soundFont, bool hideJoystick) {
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
                    {gameFolder.value(), supportFolder.value() / kDriveCFolderName},
                    std::move(soundFont)};
  // Checked before any link is made, so that a start that must fail leaves nothing behind.
  if (auto checked = checkConfigPaths(paths); !checked) {
    return checked.error();
  }
  auto driveC = driveCPaths(paths.driveC, supportFolder.value(), folders);
  if (!driveC) {
    return driveC.error();
  }
  paths.driveC = std::move(driveC).value();

  auto text = emulatorConfigText(option, paths, windowPosition, hideJoystick);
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
