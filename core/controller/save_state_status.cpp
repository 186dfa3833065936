#include "core/controller/save_state_status.h"

#include <string>

namespace quillfen {

Message saveStateText(const SaveStateReport& report, const std::filesystem::path& saveFolder) {
  using Kind = SaveStateReport::Kind;
  const std::string slot = report.slot ? std::to_string(*report.slot) : std::string();
  const std::string key(kHostKey);
  switch (report.kind) {
    case Kind::saved:
      return Message(
                 // TRANSLATORS: the emulator has saved the whole emulated machine; {slot} is the
                 // number of its save slot, {key} the name of its host key ("F12"). "L" is the
                 // letter key that loads the state: keep it.
                 "Game state saved in slot {slot}. DOSBox's host key (normally {key}) + L loads "
                 "it.")
          .with("slot", slot)
          .with("key", key);
    case Kind::loaded:
      return Message(
                 // TRANSLATORS: the emulator has loaded a saved state of the whole emulated
                 // machine; {slot} is the number of its save slot, {key} the name of its host key
                 // ("F12"). "L" is the letter key that loads the state: keep it.
                 "Game state loaded from slot {slot}. DOSBox's host key (normally {key}) + L "
                 "loads it again.")
          .with("slot", slot)
          .with("key", key);
    case Kind::emptySlot:
      return Message(
                 // TRANSLATORS: the player asked the emulator to load a state from a slot in which
                 // none was saved; {slot} is the slot's number, {key} the name of the emulator's
                 // host key ("F12"). "S" is the letter key that saves a state: keep it.
                 "Slot {slot} holds no saved game state. DOSBox's host key (normally {key}) + S "
                 "saves one.")
          .with("slot", slot)
          .with("key", key);
    case Kind::saveFailed:
      break;
  }
  return Message(
             // TRANSLATORS: the emulator could not save the state of the emulated machine; {path}
             // is the folder in which it keeps its saved states.
             "DOSBox could not save the game state in {path}.")
      .withFileName("path", saveFolder.string());
}

}  // namespace quillfen
