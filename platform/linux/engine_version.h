#pragma once

// engineVersionLine: what the emulator says of its version, for the player's terminal.

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

namespace quillfen::linux_platform {

// The emulator's own version line: the first line that `engine --version` prints with " version "
// in it, else its first non-blank one ("DOSBox-X version 2026.08.02 SDL2, …", "DOSBox version
// 0.74-3, …"), from its standard output or error, cleaned as a status text is (cleanedReason):
// it goes to the player's terminal. Its exit status is not looked at (DOSBox-X answers 1).
// Absent when it cannot be started, prints no line or has not ended within `deadline`. Run by
// runAndRead: all that it started is ended at the end, also what has left its group or session.
std::optional<std::string> engineVersionLine(
    const std::filesystem::path& engine,
    std::chrono::milliseconds deadline = std::chrono::seconds(2));

}  // namespace quillfen::linux_platform
