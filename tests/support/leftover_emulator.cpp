#include "tests/support/leftover_emulator.h"

#include <algorithm>

#include "core/places/emulator_lock.h"

namespace quillfen::testing {

namespace fs = std::filesystem;

LeftoverRun startLeftover(const LauncherInstall& install) {
  LeftoverRun leftover;
  fs::create_directories(install.supportFolder());
  const auto before = lockFiles(install.supportFolder());
  auto lock = EmulatorLock::create(install.supportFolder());
  EXPECT_TRUE(lock);
  leftover.task->setExecutable(standInEmulator(), testing::startFailure());
  leftover.task->setInheritedDescriptor(lock.value().descriptor());
  EXPECT_TRUE(leftover.task->launch());
  // The pid exists only after the launch. The lock moves into a temporary that ends with this
  // statement, so no EmulatorLock object outlives it here.
  EmulatorLock(std::move(lock).value()).started(leftover.task->processIdentifier());
  for (const auto& name : lockFiles(install.supportFolder())) {
    if (std::find(before.begin(), before.end(), name) == before.end()) {
      leftover.lockFile = install.supportFolder() / name;
    }
  }
  EXPECT_TRUE(waitFor([&] {
    for (const auto& run : standInRuns(install.records())) {
      if (run.pid == leftover.task->processIdentifier()) {
        return true;
      }
    }
    return false;
  }));
  return leftover;
}

std::unique_ptr<Task> startBystander() {
  auto task = std::make_unique<Task>();
  task->setExecutable("/bin/sleep", testing::startFailure());
  task->setArguments({"600"});
  EXPECT_TRUE(task->launch());
  return task;
}

}  // namespace quillfen::testing
