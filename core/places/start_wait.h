#pragma once

#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "core/base/error.h"
#include "core/places/emulator_lock.h"

namespace quillfen {

// Set, on any thread, once nothing of an emulator that was asked to end runs any more: its group
// and what held its lock outside it.
using EmulatorGone = std::shared_ptr<const std::atomic<bool>>;

// How long a start may wait for the support folder before the status says that it waits.
inline constexpr std::chrono::milliseconds kSlowStart{500};

// Waits, on a thread of its own, until a start on a support folder may go on: this launcher's own
// emulators that were asked to end have ended with all of their groups, another launcher's start
// there has finished, and what still ran on the folder has been ended. The handlers run on that
// thread.
class StartWait {
 public:
  struct Handlers {
    // Once, when the wait has taken kSlowStart.
    std::function<void()> slow;
    // The start may go on: the folder's start lock is held, nothing else runs on it.
    std::function<void(StartLock)> ready;
    std::function<void(const Error&)> failed;
  };

  // `lock` is the start lock when it is held already, with the `leftovers` found under it;
  // absent, it is waited for and the folder looked at afresh. `ending` are this launcher's own
  // emulators that were asked to end (their pids are `own`).
  StartWait(std::filesystem::path supportFolder, std::vector<EmulatorGone> ending,
            std::vector<pid_t> own, std::optional<StartLock> lock,
            std::vector<LeftoverEmulator> leftovers, std::chrono::milliseconds grace,
            Handlers handlers);
  StartWait(const StartWait&) = delete;
  StartWait& operator=(const StartWait&) = delete;
  // Asks the wait to stop and waits for its thread.
  ~StartWait();

  // No handler runs after the wait has seen this; what it holds is let go of.
  void cancel();
  // Its thread has nothing left to do.
  bool finished() const { return finished_->load(); }

 private:
  std::shared_ptr<std::atomic<bool>> finished_ = std::make_shared<std::atomic<bool>>(false);
  std::jthread thread_;
};

}  // namespace quillfen
