#pragma once

#include <filesystem>
#include <string>

#include "core/error.h"
#include "core/platform_folders.h"
#include "core/screen_size.h"

namespace quillfen {

inline constexpr std::string_view kConfigFileName = "dosbox-x.conf";
inline constexpr std::string_view kMapperFileName = "mapper-qlf.map";

// The complete DOSBox configuration text for `option`, with the paths put in unchanged. Fails
// with the launcher's unsupportedPath error when a path would change the file's layout: a line
// break in either path, or a double quote in the quoted game folder path.
Result<std::string> emulatorConfigText(const ScreenSizeOption& option,
                                       const std::filesystem::path& mapperFile,
                                       const std::filesystem::path& gameFolder);

// Writes "dosbox-x.conf" for `option` into the support folder, atomically, and returns its path.
// Asks for the game folder first, so a missing game creates no support folder.
Result<std::filesystem::path> writeConf(const ScreenSizeOption& option, const Bundle& bundle,
                                        const UserFolders& folders);

}  // namespace quillfen
