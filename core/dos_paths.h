#pragma once

#include <filesystem>
#include <string_view>

#include "core/error.h"
#include "core/platform_folders.h"

namespace quillfen {

// DOSBox reads the paths of its [autoexec] lines as DOS text: it checks a mounted folder with
// the bytes as written, but reaches every file in it through those bytes re-read in the DOS code
// page and converted to UTF-8 again. A path with any byte above 0x7F therefore mounts and then
// finds nothing. ASCII paths read back unchanged.
bool isAsciiPath(const std::filesystem::path& path);

// The two folders that drive C is made of, as the [autoexec] lines name them.
struct DriveCPaths {
  std::filesystem::path game;     // mounted as drive C
  std::filesystem::path overlay;  // takes every write to drive C

  friend bool operator==(const DriveCPaths&, const DriveCPaths&) = default;
};

// Gives each of the two folders a path that DOSBox reads back unchanged: an ASCII path as it is;
// for any other, a symbolic link ("game" or "drive-c") to it, made afresh before every start in a
// private folder with an ASCII path. That folder is the first that serves of: the support folder,
// "Quillfen" in the user's runtime folder, and "quillfen-<uid>" in `sharedTemporaryFolder`. The
// last two count only when they belong to this user, are not links and let nobody else in, so no
// other user can point a link elsewhere. Fails with the launcher's noPlainPath error when none
// serves, and with the system's error when a link cannot be made. Touches nothing when both paths
// are ASCII.
Result<DriveCPaths> driveCPaths(const DriveCPaths& folders,
                                const std::filesystem::path& supportFolder,
                                const UserFolders& userFolders,
                                const std::filesystem::path& sharedTemporaryFolder = "/tmp");

}  // namespace quillfen
