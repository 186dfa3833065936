#pragma once

// The errors for an install that misses a part, worded for its layout (an app bundle or files).

#include <filesystem>

#include "core/base/error.h"
#include "core/base/launcher_error.h"

namespace quillfen {

// How an install is laid out, which decides how a missing part of it is named. Chosen at run time
// from the build's platform, so that both wordings can be tested on either.
enum class InstallLayout {
  // Files under a prefix (Linux): the error names the path, where the player or a packager can
  // look.
  files,
  // An application bundle (macOS), whose parts' own names say where they are ("Missing
  // Engine/dosbox-x").
  bundle,
};

#if defined(__APPLE__)
inline constexpr InstallLayout kThisInstallLayout = InstallLayout::bundle;
#else
inline constexpr InstallLayout kThisInstallLayout = InstallLayout::files;
#endif

// A part of the install that is not where it was looked for (`lookedFor`).
Error missingFileError(LauncherErrorCode code, const std::filesystem::path& lookedFor,
                       InstallLayout layout = kThisInstallLayout);

// An engine file that is there but that this user may not run: a missingEngine error, which in a
// files layout says so.
Error engineNotExecutableError(const std::filesystem::path& engine,
                               InstallLayout layout = kThisInstallLayout);

}  // namespace quillfen
