#pragma once

// The system's General MIDI SoundFont, when the emulator can use it.

#include <filesystem>
#include <optional>

namespace quillfen {

// The SoundFont file that `location` finally leads to, when it is a readable file whose path the
// emulator's configuration can hold; absent otherwise (nothing installed there, a link that leads
// nowhere, a file the player may not read).
std::optional<std::filesystem::path> usableSoundFont(const std::filesystem::path& location);

}  // namespace quillfen
