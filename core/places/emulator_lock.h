#pragma once

// Which emulators run on a support folder: the lock file that each start holds, the start lock
// that one launcher holds at a time, and the leftovers found and ended under it.

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string_view>
#include <vector>

#include "core/base/error.h"
#include "core/process/file_descriptor.h"

namespace quillfen {

// How each lock file's name begins.
inline constexpr std::string_view kEmulatorLockPrefix = ".emulator-";

// Tells which emulators run on a support folder, also those of a launcher that has died. Every
// start makes a lock file ".emulator-XXXXXX" there and locks it; the emulator keeps the
// descriptor, so the lock is held exactly as long as the emulator or anything it started with the
// descriptor lives. The file names the emulator's pid, which is also its process group, and its
// start time, so that a pid handed to another process since is never taken for it; and the pid
// and start time of the launcher that started it, so that another launcher tells an emulator
// that a running launcher plays from one that is left over. A launcher that ends another's
// emulator first adds a line "taken" to its file, from which that one tells why it ended.
//
// The file is its owner's to remove: when the start fails (the lock goes unused), and once the
// emulator and all that it started have let go of it.
class EmulatorLock {
 public:
  static Result<EmulatorLock> create(const std::filesystem::path& supportFolder);
  EmulatorLock(EmulatorLock&& other) noexcept;
  EmulatorLock& operator=(EmulatorLock&&) = delete;
  EmulatorLock(const EmulatorLock&) = delete;
  EmulatorLock& operator=(const EmulatorLock&) = delete;
  // Unused: the file goes. Started: as removeWhenFree().
  ~EmulatorLock();

  // Close-on-exec; for Task::setInheritedDescriptor.
  int descriptor() const { return file_.get(); }
  // Once the emulator runs: writes its pid and start time in and lets go of this process's
  // descriptor, so that only the emulator's side holds the lock.
  void started(pid_t pid);
  // Once the emulator has ended: removes the file when nothing holds the lock any more, else
  // (something that the emulator started still runs) once that has let go of it, watched on a
  // thread of its own. Any thread; later calls do nothing. Called before started() (an emulator
  // that ended at once), it is done when started() is.
  void removeWhenFree();
  // Once the emulator has been asked to end and has ended: ends whatever it started that still
  // holds the lock, as endLeftoverEmulators does (SIGTERM, then SIGKILL after `grace`). Blocks
  // until they have gone or cannot be ended; call it on a thread that may wait.
  void endHolders(std::chrono::milliseconds grace);
  // Whether another launcher marked the file as taken over before it ended the emulator.
  bool takenOver();

 private:
  EmulatorLock(std::filesystem::path path, FileDescriptor file);

  std::filesystem::path path_;
  FileDescriptor file_;  // this process's side, until started()
  // started() on the main thread and removeWhenFree() on a waiter thread may meet.
  std::mutex mutex_;
  FileDescriptor watch_;  // a second open file, to see the lock come free
  bool started_ = false;
  pid_t pid_ = -1;
  std::optional<std::uint64_t> startTime_;
  // The emulator ended before started() was called: started() removes the file then.
  bool endedEarly_ = false;
};

// The one exclusive lock of a support folder (its file ".launch-lock") around "end what runs on
// it, start the emulator, record it", so that two launchers started together never run two
// emulators on one drive C. Let go of when it goes, or when this process ends.
class StartLock {
 public:
  // Takes the lock when nobody holds it: absent when another start holds it now. Fails when the
  // file cannot be opened, or is not a regular file of this user.
  static Result<std::optional<StartLock>> tryTake(const std::filesystem::path& supportFolder);
  StartLock(StartLock&&) noexcept = default;
  StartLock& operator=(StartLock&&) noexcept = default;

 private:
  explicit StartLock(FileDescriptor file) : file_(std::move(file)) {}
  FileDescriptor file_;
};

// An emulator, or what it started, that still holds its lock on a support folder.
struct LeftoverEmulator {
  std::filesystem::path path;
  FileDescriptor file;
  dev_t device = 0;
  ino_t inode = 0;
  // What its file names: its process group and its start time (absent: not written).
  pid_t group = -1;
  std::optional<std::uint64_t> startTime;
  // The launcher that started it (absent: an older launcher's file), and whether that launcher
  // still runs and is another process than this one.
  pid_t launcher = -1;
  std::optional<std::uint64_t> launcherStartTime;
  bool launcherRuns = false;
  // Another running launcher plays it: that launcher and the emulator itself still run.
  bool playedElsewhere = false;
};

// Without blocking: removes the lock files of emulators that have ended and answers those that
// still hold theirs, this launcher's own too: one asked to end holds it no more once its group
// has gone, unless something that it started and that cannot be seen holds it still. Only this
// user's regular files are opened, without following a link or waiting on a FIFO; anything else
// is left alone.
std::vector<LeftoverEmulator> findLeftoverEmulators(const std::filesystem::path& supportFolder);

// Ends each leftover and everything that holds its lock: its process group, when its leader is
// still the process that the file names or a holder is in it, and any holder outside it, never a
// process that started before the emulator. SIGTERM, then SIGKILL when the lock is not free
// within `grace`. Blocks until each has ended or cannot be ended, or until `stop` is requested;
// removes the lock files that have come free. The file of one whose launcher still runs is marked
// as taken over first. `whileWaiting` is called between looks.
// Answers whether every lock came free: false when one is still held (by a process that this user
// may not see or signal, say), or when the stop came first.
bool endLeftoverEmulators(std::vector<LeftoverEmulator>& leftovers, std::chrono::milliseconds grace,
                          const std::stop_token& stop, const std::function<void()>& whileWaiting);

}  // namespace quillfen
