#pragma once

// The emulator's configuration file for a start: its text for a size and the start's folders,
// the checks on those folders' paths, and the file written whole.

#include <filesystem>
#include <optional>
#include <string>

#include "core/base/error.h"
#include "core/base/platform_services.h"
#include "core/places/dos_paths.h"
#include "core/sizes/screen_size.h"

namespace quillfen {

inline constexpr std::string_view kConfigFileName = "dosbox-x.conf";
inline constexpr std::string_view kMapperFileName = "mapper-qlf.map";

// The host paths of the text's settings, and the two folders of drive C as [autoexec] names them.
struct ConfigPaths {
  std::filesystem::path mapperFile;
  std::filesystem::path capturesFolder;
  DriveCPaths driveC;
  // The General MIDI SoundFont that the emulator's own synthesiser plays the music with; absent:
  // the emulator's default MIDI device.
  std::optional<std::filesystem::path> soundFont = std::nullopt;
};

// Fails with the launcher's unsupportedPath error when a path would change the file's layout: a
// line break in any of them (the SoundFont's included), or a double quote in one of the two quoted
// drive C folders.
Result<void> checkConfigPaths(const ConfigPaths& paths);

// The complete DOSBox configuration text for `option`, with the paths put in unchanged; fails as
// checkConfigPaths does. A windowed row's window goes to `windowPosition` when it is known (the
// emulator's own placement otherwise).
// With `hideJoystick`, DOS sees no joystick while the pads' binds work: a setting that only an
// engine with the patch in engine/patches/hide-joystick.patch knows (any other logs it as unknown
// and goes on).
Result<std::string> emulatorConfigText(const ScreenSizeOption& option, const ConfigPaths& paths,
                                       std::optional<PixelPoint> windowPosition = std::nullopt,
                                       bool hideJoystick = false);

// Writes "dosbox-x.conf" for `option` into the support folder, atomically, and returns its path.
// Asks for the game folder first, so a missing game creates no support folder. Drive C is the
// game folder with the support folder's "drive-c" over it, so that the game's own writes (its
// saves, its settings) never go into the install. The music is played with `soundFont` when
// one is given.
Result<std::filesystem::path> writeConf(const ScreenSizeOption& option, const Bundle& bundle,
                                        const UserFolders& folders,
                                        std::optional<PixelPoint> windowPosition = std::nullopt,
                                        std::optional<std::filesystem::path> soundFont = {},
                                        bool hideJoystick = false);

}  // namespace quillfen
