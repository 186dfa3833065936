#pragma once

#include <filesystem>

#include "core/error.h"
#include "core/launcher_error.h"

namespace quillfen {

// A part of the install that is not where it was looked for (`lookedFor`). On Linux the error
// names that path, where the player or a packager can look; a macOS bundle names its own parts
// ("Missing Engine/dosbox-x").
Error missingFileError(LauncherErrorCode code, const std::filesystem::path& lookedFor);

// An engine file that is there but that this user may not run: a missingEngine error that says
// so on Linux.
Error engineNotExecutableError(const std::filesystem::path& engine);

}  // namespace quillfen
