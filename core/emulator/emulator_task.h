#pragma once

// The emulator as a child process: how long it may take to end when asked, and the Task that
// starts it, whose failure is told in the launcher's words ("Cannot start /…/dosbox-x: …").

#include <chrono>
#include <filesystem>
#include <memory>

#include "core/process/task.h"

namespace quillfen {

// How long the emulator may take to end after SIGTERM before it gets SIGKILL, and what it left
// running with it. DOSBox-X ends in 0.05 to 0.12 s at its prompt and in a game; while its key
// mapper, configuration tool or a file dialog is open it ignores SIGTERM.
inline constexpr std::chrono::milliseconds kTerminationGrace{1000};

// A Task that runs the emulator at `executable`; the rest of its set-up is the caller's.
std::unique_ptr<Task> emulatorTask(const std::filesystem::path& executable);

}  // namespace quillfen
