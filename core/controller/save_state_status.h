#pragma once

// The status text for what DOSBox-X told of a save state.

#include <filesystem>

#include "core/base/message.h"
#include "core/emulator/save_state_line.h"

namespace quillfen {

// The status text for what DOSBox-X told of a save state: the slot, and the keys that load it
// (or save one); a failed save names `saveFolder`, where the state was to go.
Message saveStateText(const SaveStateReport& report, const std::filesystem::path& saveFolder);

}  // namespace quillfen
