#pragma once

// Where the launcher finds its parts and keeps the player's: the engine, the game, the support
// folder and its folders.

#include <filesystem>
#include <string_view>

#include "core/base/error.h"
#include "core/base/platform_services.h"
#include "core/base/product.h"

namespace quillfen {

// These keep no state: every call asks the bundle and the file system afresh. Paths come back
// absolute and without a trailing separator.

// The emulator executable: "Engine/dosbox-x" in the resources, else "dosbox-x" beside it; for an
// install that carries none, a "dosbox-x" among the system's programs, else a "dosbox".
Result<std::filesystem::path> dosboxBinary(const Bundle& bundle,
                                           const InstalledPrograms* system = nullptr);

// The game folder "dos" in the resources, which must hold an entry "QLF.BAT".
Result<std::filesystem::path> dosDirectory(const Bundle& bundle);

// The launcher's folder in each of the user's folders (data, logs, settings, runtime).
inline constexpr std::string_view kProductFolderName = product::kName;
inline constexpr std::string_view kCapturesFolderName = "captures";
// Where the game's own writes to drive C land.
inline constexpr std::string_view kDriveCFolderName = "drive-c";
// Where DOSBox-X keeps its save states (host key + S); it makes no folder of its own for them.
inline constexpr std::string_view kSaveFolderName = "save";

// Creates `folder` and its missing parents; an existing folder is success and stays untouched.
// Fails with the system's reason, naming the folder.
Result<void> createFolder(const std::filesystem::path& folder);

// The support folder (the game's name, "Quillfen") in the user's data folder, with "captures",
// "drive-c" and "save" inside; all are created when missing, on every call. Refused when another
// user could change it or its way (folder_trust.h): foreignSupportFolder for the folder itself
// (also for a link of theirs in its place), exposedSupportFolder naming the folder or link on the
// way, which is checked before anything is made in it.
Result<std::filesystem::path> supportDir(const UserFolders& folders);

}  // namespace quillfen
