#pragma once

#include <filesystem>

#include "core/error.h"
#include "core/platform_folders.h"

namespace quillfen {

// These keep no state: every call asks the bundle and the file system afresh. Paths come back
// absolute and without a trailing separator.

// The emulator executable: "Engine/dosbox-x" in the resources, else "dosbox-x" beside it.
Result<std::filesystem::path> dosboxBinary(const Bundle& bundle);

// The game folder "dos" in the resources, which must hold an entry "QLF.BAT".
Result<std::filesystem::path> dosDirectory(const Bundle& bundle);

// The support folder "Quillfen" in the user's data folder, with "captures" inside; both are
// created when missing, on every call.
Result<std::filesystem::path> supportDir(const UserFolders& folders);

}  // namespace quillfen
