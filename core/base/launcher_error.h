#pragma once

// The launcher's own error codes and the two ways an Error is made: launcherError(code) for its
// own, systemError(errno, Message("Cannot create folder {path}")…) for the system's.

#include <string>
#include <string_view>
#include <system_error>

#include "core/base/error.h"
#include "core/base/message.h"

namespace quillfen {

// The launcher's own errors, in a category of their own ("quillfen"); a system error carries its
// errno in the generic category, with the system's own wording.
enum class LauncherErrorCode : int {
  missingResources = 1,
  missingEngine = 2,
  missingStartFile = 3,
  // A folder path that the emulator's configuration file cannot carry safely.
  unsupportedPath = 4,
  // A game or save folder whose path DOSBox cannot read back, with nowhere safe for a link to it.
  noPlainPath = 5,
  // A support folder of another user's, or one that others may write to.
  foreignSupportFolder = 6,
  // An emulator that still holds its lock on the support folder and cannot be ended.
  unendedEmulator = 7,
  // A support folder inside a folder in which another user may rename or replace entries.
  exposedSupportFolder = 8,
  // A log folder of another user's, or one that others may write to: no log is kept there.
  foreignLogFolder = 9,
  // The player's own QLF.BAT on drive C, or the record of its deletion, that hides the game's own
  // and cannot be moved aside or removed.
  startFileNotRestored = 10,
};

const std::error_category& launcherCategory();
std::error_code make_error_code(LauncherErrorCode code);

// The launcher's own errors have fixed descriptions that name no path of the user's system.
Error launcherError(LauncherErrorCode code);
// One that names the file or folder that it is about (foreignSupportFolder, unendedEmulator,
// foreignLogFolder, startFileNotRestored).
Error launcherError(LauncherErrorCode code, std::string fileName);

// `what` says what was being done ("Cannot create folder {path}"); the system's reason follows.
Error systemError(int errnum, Message what);

}  // namespace quillfen

template <>
struct std::is_error_code_enum<quillfen::LauncherErrorCode> : std::true_type {};
