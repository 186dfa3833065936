#pragma once

// The wait before a start, on a thread of its own, until nothing else runs on the support folder.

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
#include "core/process/escaped_descendants.h"

namespace quillfen {

// Set, on any thread, once nothing of an emulator that was asked to end runs any more: its group
// and what held its lock outside it.
using EmulatorGone = std::shared_ptr<const std::atomic<bool>>;

// How long a start may wait for the support folder before the status says that it waits.
inline constexpr std::chrono::milliseconds kSlowStart{500};

// Waits, on a thread of its own, until a start on a support folder may go on: this launcher's own
// emulators that were asked to end have ended with all of their groups, what its earlier
// emulators left behind has been ended, another launcher's start there has finished, and what
// still ran on the folder has been ended. The handlers run on that thread.
class StartWait {
 public:
  struct Handlers {
    // Once, when the wait has taken kSlowStart.
    std::function<void()> slow;
    // The start may go on: the folder's start lock is held, nothing else runs on it.
    std::function<void(StartLock)> ready;
    // Another running launcher plays the game on the folder, and the start may not take it over:
    // nothing was ended.
    std::function<void()> playedElsewhere;
    std::function<void(const Error&)> failed;
  };
  struct Plan {
    std::filesystem::path supportFolder;
    // This launcher's own emulators that were asked to end.
    std::vector<EmulatorGone> ending;
    // The start lock when it is held already, with the `leftovers` found under it; absent, it is
    // waited for and the folder looked at afresh.
    std::optional<StartLock> lock;
    std::vector<LeftoverEmulator> leftovers;
    std::chrono::milliseconds grace{};
    // The player asked to play here: an emulator that another launcher plays is ended too.
    bool takeOver = false;
    // What this launcher's earlier emulators left behind and it adopted; null: none is adopted.
    std::shared_ptr<EscapedDescendants> descendants;
  };

  StartWait(Plan plan, Handlers handlers);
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

// Whether another running launcher plays one of `leftovers`.
bool playedElsewhere(const std::vector<LeftoverEmulator>& leftovers);

}  // namespace quillfen
