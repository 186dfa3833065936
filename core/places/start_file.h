#pragma once

// The game's start file, QLF.BAT, kept the game's own on drive C: the player's copy and the
// record of its deletion put aside before each start.

#include <chrono>
#include <filesystem>
#include <string_view>
#include <vector>

#include "core/base/error.h"
#include "core/base/message.h"

namespace quillfen {

// The game's start file, which [autoexec] runs on drive C.
inline constexpr std::string_view kStartFileName = "QLF.BAT";
// Where a start puts the player's own start files, in the support folder beside "drive-c".
inline constexpr std::string_view kAsideFolderName = "drive-c-aside";

// What a start did so that drive C shows the game's own start file.
struct StartFileRestored {
  // The player's own start files that lay in drive-c, each at the name it was moved to.
  std::vector<std::filesystem::path> keptCopies;
  // Drive-c held DOSBox-X's record that the start file was deleted, which is gone now.
  bool deletionUndone = false;

  friend bool operator==(const StartFileRestored&, const StartFileRestored&) = default;
};

// Whether DOSBox-X, mounting an overlay folder with an entry of this name at its top, hides the
// start file of the folder beneath as deleted. At each mount it reads every entry named
// ".DBOVERLAY" + any one character + OPERATION + "_" + NAME (more than 15 bytes in all) as a
// record, whatever kind of entry it is: "DEL" marks NAME deleted, and so does "RMD" (a removed
// folder, which it also counts as a deleted file), NAME compared without regard to case. It
// writes ".DBOVERLAY_DEL_QLF.BAT" holding the 5 bytes "empty" when the game deletes QLF.BAT.
bool hidesStartFile(std::string_view entryName);

// Before a start with drive-c over the game folder: moves every entry of `supportFolder`'s
// drive-c named QLF.BAT in any case (which DOSBox-X would run, or which is that file on a file
// system that ignores case) into the support folder's drive-c-aside, as "QLF-YYYYMMDD-HHMMSS.BAT"
// after `now` in local time, keeping the entry's own case ("-2", "-3", … when the name is taken),
// never replacing an entry there; then removes each record that hides the game's QLF.BAT
// (hidesStartFile). Touches nothing else: a link is moved or removed as the link it is, never
// followed, and every other entry stays as it was (the game's saves and settings keep winning
// over the install). Drive-c itself is followed when it is a link of the player's, as DOSBox-X
// follows it. Fails with the launcher's startFileNotRestored error, with the system's reason where
// there is one, when something cannot be moved or removed, or when drive-c or drive-c-aside is not
// the player's alone (folder_trust.h); what has not been moved then stays where it was, and
// nothing is ever removed but a record.
Result<StartFileRestored> restoreGameStartFile(
    const std::filesystem::path& supportFolder,
    std::chrono::system_clock::time_point now = std::chrono::system_clock::now());

// The lines that the emulator's log of the start begins with, which say what was done: one per
// kept copy, naming where it is now, and one for an undone deletion.
std::vector<Message> restoredStartFileLines(const StartFileRestored& restored);

}  // namespace quillfen
