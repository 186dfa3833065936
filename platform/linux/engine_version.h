#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

namespace quillfen::linux_platform {

// The emulator's own version line: the first line that `engine --version` prints with " version "
// in it, else its first non-blank one ("DOSBox-X version 2026.08.02 SDL2, …", "DOSBox version
// 0.74-3, …"), from its standard output or error. Its exit status is not looked at (DOSBox-X
// answers 1). Absent when it cannot be started, prints no line or has not ended within
// `deadline`. It runs in a process group of its own, which is killed at the end, so that nothing
// it started is left running. Waits for that child only.
std::optional<std::string> engineVersionLine(
    const std::filesystem::path& engine,
    std::chrono::milliseconds deadline = std::chrono::seconds(2));

}  // namespace quillfen::linux_platform
