#pragma once

// The entries of a support folder named as lock files that a start must not open.

#include <filesystem>
#include <vector>

namespace quillfen {

// The entries of `supportFolder` named as lock files are (".emulator-…") that are none of the
// player's: another user's file, one that others may change, a folder, a link, a FIFO, a socket
// or a device. A start opens none of them and leaves each where it is (findLeftoverEmulators);
// the status names them, so that the player can look. Sorted by name; none when the folder cannot
// be read.
std::vector<std::filesystem::path> oddLockEntries(const std::filesystem::path& supportFolder);

}  // namespace quillfen
