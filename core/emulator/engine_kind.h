#pragma once

// Which emulator a start runs (DOSBox-X or DOSBox 0.74), and the note that the window shows of it.

#include <filesystem>
#include <optional>

#include "core/base/message.h"

namespace quillfen {

// Whether `engine` is DOSBox rather than DOSBox-X, told by the name of the file that the path
// finally leads to ("dosbox", as DOSBox installs itself; DOSBox-X is "dosbox-x"). DOSBox 0.74
// has no overlay mount, so the game's writes go into the game folder (nowhere, where the player
// may not write there), no 4× or 5× scaler, no save states and no synthesiser of its own.
bool isPlainDosbox(const std::filesystem::path& engine);

// The line that tells the player what they miss with `engine`: with DOSBox, what it cannot do;
// with DOSBox-X, the music when `soundFontMissing`; absent otherwise.
std::optional<Message> engineNote(const std::filesystem::path& engine, bool soundFontMissing);

}  // namespace quillfen
