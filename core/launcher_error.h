#pragma once

#include <string>
#include <string_view>

#include "core/error.h"
#include "core/message.h"

namespace quillfen {

inline constexpr std::string_view kLauncherErrorDomain = "QLF";
// System errors carry errno and the system's own wording (strerror) in this domain.
inline constexpr std::string_view kPosixErrorDomain = "POSIX";

enum class LauncherErrorCode : long {
  missingResources = 1,
  missingEngine = 2,
  missingStartFile = 3,
  // A folder path that the emulator's configuration file cannot carry safely.
  unsupportedPath = 4,
  // A game or save folder whose path DOSBox cannot read back, with nowhere safe for a link to it.
  noPlainPath = 5,
  // A support folder of another user's, or one that others may write to.
  foreignSupportFolder = 6,
};

// The launcher's own errors have fixed descriptions that name no path of the user's system.
Error launcherError(LauncherErrorCode code);
// One that names the file or folder that it is about (foreignSupportFolder).
Error launcherError(LauncherErrorCode code, std::string fileName);

// `what` says what was being done ("Cannot create folder {path}"); the system's reason follows.
Error systemError(int errnum, Message what);

}  // namespace quillfen
