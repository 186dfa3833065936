#pragma once

// What DOSBox-X's log lines say of a save state: saveStateReport(line) picks them out.

#include <optional>
#include <string_view>

namespace quillfen {

// DOSBox-X's save-state slots are numbered from 1 in what it says: ten pages of ten.
inline constexpr int kLastSaveSlot = 100;

// The key that DOSBox-X's mapper binds as its host key outside Windows (F11 there); save and load
// state are host key + S and host key + L. The launcher never writes the mapper file, so these
// hold unless the player changed them in the mapper or in DOSBox-X's own configuration.
inline constexpr std::string_view kHostKey = "F12";

// What DOSBox-X told of a save state.
struct SaveStateReport {
  enum class Kind {
    saved,       // "LOG: [12:34:56]: Saved. (Slot 1)"
    loaded,      // "LOG: [12:34:56]: Loaded. (Slot 1)"
    saveFailed,  // "LOG: Failed to save the current state." (names no slot)
    emptySlot,   // "LOG: No saved slot - 1 (<the file it looked for>)", on a load
  };
  Kind kind = Kind::saved;
  // 1 to kLastSaveSlot; absent where the line names none.
  std::optional<int> slot;

  bool operator==(const SaveStateReport&) const = default;
};

// The report in one whole line of DOSBox-X's standard error, when it is one of those above, byte
// for byte as its log writes them; else nothing. Only the slot's digits are taken from the line.
//
// What else can reach that output: DOSBox-X's own log lines, some of which hold names that a DOS
// program chose (in capitals, as DOS file names are), the sound libraries' complaints, and what
// the programs it starts write. A game's text on its screen never does, unless DOSBox-X's own
// configuration logs the DOS console ("log console"): with "quiet" each line that the game
// prints would come as "LOG: " and its text, which is why the launcher's configuration turns
// that off.
std::optional<SaveStateReport> saveStateReport(std::string_view line);

}  // namespace quillfen
