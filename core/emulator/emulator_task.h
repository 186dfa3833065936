#pragma once

// The emulator as a child process: how long it may take to end when asked, and the Task that
// starts it, whose failure is told in the launcher's words ("Cannot start /…/dosbox-x: …").

#include <chrono>
#include <filesystem>
#include <memory>

#include "core/process/task.h"

namespace quillfen {

// How long the emulator may take to end after SIGTERM before it gets SIGKILL, and what it left
// running with it. The DOSBox-X that ships ends in 15 to 35 ms at its prompt and in a game
// (fullscreen included; the release took up to 0.25 s); while its key mapper, configuration tool
// or a file dialog is open it ignores SIGTERM.
inline constexpr std::chrono::milliseconds kTerminationGrace{1000};

// A Task that runs the emulator at `executable`; the rest of its set-up is the caller's.
std::unique_ptr<Task> emulatorTask(const std::filesystem::path& executable);

}  // namespace quillfen
