#pragma once

// The paths that drive C's two folders get in the emulator's [autoexec]: DOS text, so only those
// that DOSBox reads back as written, else a link to them that nobody else can turn.

#include <filesystem>
#include <optional>
#include <string_view>

#include "core/base/error.h"
#include "core/base/platform_services.h"

namespace quillfen {

// The longest mount path that is sent as it is. Measured with DOSBox-X 2026.08.02: a game folder
// path of 276 bytes mounts, one of 277 crashes it; an overlay path of 500 mounts, 505 does not.
inline constexpr std::size_t kLongestMountPath = 240;

// Whether DOSBox reads a mount path of its [autoexec] lines back as written. It runs those lines
// as a batch file: "%" starts a variable or an argument to expand and "\" becomes "/". It checks
// a mounted folder with the bytes as written, but reaches every file in it through those bytes
// re-read in the DOS code page and converted to UTF-8 again, so a byte above 0x7F mounts and then
// finds nothing. A control byte (0x00 to 0x1F, 0x7F) it reads wrong: some keep the overlay from
// mounting, so that the game writes into the install, others make every write fail or the game's
// batch file go unfound. And a long path crashes it.
bool readsBackUnchanged(const std::filesystem::path& path);

// The two folders that drive C is made of, as the [autoexec] lines name them.
struct DriveCPaths {
  std::filesystem::path game;     // mounted as drive C
  std::filesystem::path overlay;  // takes every write to drive C

  friend bool operator==(const DriveCPaths&, const DriveCPaths&) = default;
};

// Gives each of the two folders a path that DOSBox reads back unchanged: such a path as it is;
// for any other, a symbolic link ("game" or "drive-c") to it, made afresh before every start in a
// private folder with such a path. That folder is the first that serves of: the support folder,
// the game's name ("Quillfen") in the user's runtime folder, and "<package>-<uid>"
// ("quillfen-<uid>") in `sharedTemporaryFolder` (or, when another user has taken that name, a
// private "<package>-<uid>-XXXXXX" there). The last two count only when no other user can change
// them or any folder above them, so no other user can point a link elsewhere. Fails with the
// launcher's noPlainPath error when none serves, and with the system's error when a link cannot be
// made. Touches nothing when both paths read back, but for a "game" link in the support folder that
// points nowhere, which an earlier start left.
Result<DriveCPaths> driveCPaths(const DriveCPaths& folders,
                                const std::filesystem::path& supportFolder,
                                const UserFolders& userFolders,
                                const std::filesystem::path& sharedTemporaryFolder = "/tmp");

// The resolved path of `folder` when no user but this one (and root) can change it or replace any
// folder on its path (folderOthersCanChange), nor turn a link on the path as given
// (linkOthersCanTurn). The path that was checked, which no link can turn elsewhere; absent when
// it is not trusted.
std::optional<std::filesystem::path> trustedFolder(const std::filesystem::path& folder);

}  // namespace quillfen
