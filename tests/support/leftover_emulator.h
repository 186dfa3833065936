#pragma once

#include <filesystem>
#include <memory>

#include "core/process/task.h"
#include "tests/support/launcher_install.h"

namespace quillfen::testing {

// An emulator as a launcher that has died left it: started with its lock, its pid recorded.
struct LeftoverRun {
  std::unique_ptr<Task> task = std::make_unique<Task>();
  std::filesystem::path lockFile;
};

// Starts the install's stand-in as such a leftover, and waits until it has recorded itself.
LeftoverRun startLeftover(const LauncherInstall& install);

// A process of the player's that has nothing to do with the game, in a group of its own.
std::unique_ptr<Task> startBystander();

}  // namespace quillfen::testing
