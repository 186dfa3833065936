// Which lines of the emulator's standard error tell of a save state, and which slot.
#include "core/emulator/save_state_line.h"

#include <gtest/gtest.h>

#include <string>

namespace quillfen {
namespace {

using Kind = SaveStateReport::Kind;

std::string describe(const std::optional<SaveStateReport>& report) {
  if (!report) {
    return "none";
  }
  const char* kinds[] = {"saved", "loaded", "save failed", "empty slot"};
  return std::string(kinds[static_cast<int>(report->kind)]) + " slot " +
         (report->slot ? std::to_string(*report->slot) : "-");
}

// DOSBox-X's own lines, byte for byte as its log writes them on its standard error (its release
// and a later build alike), and look-alikes that must not count: its other save-state lines, what
// other parts of it log, a line cut or padded, a slot it has not, and what a DOS program's output
// would look like if DOSBox-X logged its console.
TEST(SaveStateLine, OnlyDosboxXsOwnLinesCountAndOnlyTheirSlotIsTaken) {
  const struct {
    std::string line;
    std::optional<SaveStateReport> report;
  } cases[] = {
      {"LOG: [07:56:17]: Saved. (Slot 1)", SaveStateReport{Kind::saved, 1}},
      {"LOG: [23:59:60]: Saved. (Slot 10)", SaveStateReport{Kind::saved, 10}},
      {"LOG: [00:00:00]: Saved. (Slot 100)", SaveStateReport{Kind::saved, 100}},
      {"LOG: [07:56:18]: Loaded. (Slot 1)", SaveStateReport{Kind::loaded, 1}},
      {"LOG: [12:00:01]: Loaded. (Slot 57)", SaveStateReport{Kind::loaded, 57}},
      {"LOG: Failed to save the current state.", SaveStateReport{Kind::saveFailed, std::nullopt}},
      {"LOG: No saved slot - 1 (/home/ren\xE9/.local/share/Quillfen/save/1.sav)",
       SaveStateReport{Kind::emptySlot, 1}},
      {"LOG: No saved slot - 42 (save/42.sav) (again)", SaveStateReport{Kind::emptySlot, 42}},
      // Its other lines about save states, which tell nothing done yet.
      {"LOG: Saving state to slot: 1", std::nullopt},
      {"LOG: Saving state to slot: 1 (/tmp/save/1.sav)", std::nullopt},
      {"LOG: Loading state from slot: 1", std::nullopt},
      {"LOG: Active save slot: 1 [Empty]", std::nullopt},
      {"LOG: Active save slot: 2 ", std::nullopt},
      {"LOG: Aborted. Check your program name: GAME", std::nullopt},
      {"LOG: Save state corrupted! Program in inconsistent state! - CPU", std::nullopt},
      {"LOG: Stopped. 1 GB is the maximum memory size for saving/loading states.", std::nullopt},
      // Not its log's form.
      {"[07:56:17]: Saved. (Slot 1)", std::nullopt},
      {"Saved. (Slot 1)", std::nullopt},
      {" LOG: [07:56:17]: Saved. (Slot 1)", std::nullopt},
      {"LOG:  [07:56:17]: Saved. (Slot 1)", std::nullopt},
      {"log: [07:56:17]: Saved. (Slot 1)", std::nullopt},
      {"LOG: [07:56:17]: SAVED. (SLOT 1)", std::nullopt},
      {"LOG: [7:56:17]: Saved. (Slot 1)", std::nullopt},
      {"LOG: [07:56:1x]: Saved. (Slot 1)", std::nullopt},
      {"LOG: [07:56:17] Saved. (Slot 1)", std::nullopt},
      {"LOG: [07:56:17]: Saved (Slot 1)", std::nullopt},
      {"LOG: [07:56:17]: Saved. (Slot 1", std::nullopt},
      {"LOG: [07:56:17]: Saved. (Slot 1) ", std::nullopt},
      {"LOG: [07:56:17]: Saved. (Slot 1).", std::nullopt},
      {"LOG: [07:56:17]: Saved. (Slot 1) Click Play to launch again.", std::nullopt},
      {"LOG: [07:56:17]: Saved. (Slot 1)\x1B[2J", std::nullopt},
      {"LOG: [07:56:17]: Saved. (Slot )", std::nullopt},
      {"LOG: [07:56:17]: Saved. (Slot 0)", std::nullopt},
      {"LOG: [07:56:17]: Saved. (Slot 01)", std::nullopt},
      {"LOG: [07:56:17]: Saved. (Slot -1)", std::nullopt},
      {"LOG: [07:56:17]: Saved. (Slot +1)", std::nullopt},
      {"LOG: [07:56:17]: Saved. (Slot 101)", std::nullopt},
      {"LOG: [07:56:17]: Saved. (Slot 4294967297)", std::nullopt},
      {"LOG: [07:56:17]: Saved. (Slot \xD9\xA1)", std::nullopt},
      {"LOG: [07:56:17]: Loaded. (Slot 1)x", std::nullopt},
      {"LOG: Failed to save the current state", std::nullopt},
      {"LOG: Failed to save the current state. ", std::nullopt},
      {"Failed to save the current state.", std::nullopt},
      {"LOG: No saved slot - 1", std::nullopt},
      {"LOG: No saved slot - 1 /save/1.sav", std::nullopt},
      {"LOG: No saved slot - 0 (save/0.sav)", std::nullopt},
      {"LOG: No saved slot - x (save/1.sav)", std::nullopt},
      // A DOS program's console as DOSBox-X logs it with "log console=true", and what the game
      // printed with the time in front.
      {"LOG: DOS CON: [07:56:17]: Saved. (Slot 1)", std::nullopt},
      {"LOG: DOS CON: Failed to save the current state.", std::nullopt},
      {"LOG:      12345 DEBUG MISC:[07:56:17]: Saved. (Slot 1)", std::nullopt},
      {"LOG: Bochs port E9h: [07:56:17]: Saved. (Slot 1)", std::nullopt},
      {"E_Exit: [07:56:17]: Saved. (Slot 1)", std::nullopt},
      {"", std::nullopt},
      {"LOG: ", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(describe(saveStateReport(c.line)), describe(c.report)) << c.line;
  }
}

}  // namespace
}  // namespace quillfen
