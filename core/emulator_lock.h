#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <vector>

#include "core/error.h"
#include "core/file_descriptor.h"

namespace quillfen {

// Tells which emulators run on a support folder, also those of a launcher that has died. Every
// start makes a lock file ".emulator-XXXXXX" there and locks it; the emulator keeps the
// descriptor, so the lock is held exactly as long as the emulator (or a child it left) lives,
// and the file names its pid.
class EmulatorLock {
 public:
  static Result<EmulatorLock> create(const std::filesystem::path& supportFolder);
  EmulatorLock(EmulatorLock&&) noexcept = default;
  EmulatorLock& operator=(EmulatorLock&&) noexcept = default;

  // Close-on-exec; for Task::setInheritedDescriptor.
  int descriptor() const { return file_.get(); }
  // Once the emulator runs: writes its pid in and lets go of this process's descriptor, so that
  // only the emulator holds the lock.
  void started(pid_t pid);
  // The start failed: the file goes.
  void abandon();

 private:
  EmulatorLock(std::filesystem::path path, FileDescriptor file);

  std::filesystem::path path_;
  FileDescriptor file_;
};

// Ends every emulator that still runs on `supportFolder`, but those in `own` (this launcher's,
// which it ends itself): SIGTERM, then SIGKILL when it has not ended within `grace`. Waits until
// they have ended, and removes the lock files of emulators that have.
void endLeftoverEmulators(const std::filesystem::path& supportFolder, const std::vector<pid_t>& own,
                          std::chrono::milliseconds grace);

}  // namespace quillfen
