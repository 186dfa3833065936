/*
 * Waits on its own thread until the start lock is held, ends leftover emulators, then moves the
 * lock into the ready handler. A lock passed in skips the polling and keeps the leftovers passed
 * with it. A failed attempt at the lock calls the failed handler instead, and a stop request seen
 * at a check ends the wait without ready.
 */
#include "core/start_wait.h"

namespace quillfen {

namespace fs = std::filesystem;

namespace {

constexpr std::chrono::milliseconds kPoll{10};

void waitForStart(const std::stop_token& stop, const fs::path& supportFolder,
                  const std::vector<pid_t>& own, std::optional<StartLock> lock,
                  std::vector<LeftoverEmulator> leftovers, std::chrono::milliseconds grace,
                  const StartWait::Handlers& handlers) {
  const auto began = std::chrono::steady_clock::now();
  // Shared by the polling and the ending of leftovers, so slow is called at most once over both.
  bool told = false;
  const auto whileWaiting = [&] {
    if (!told && std::chrono::steady_clock::now() - began >= kSlowStart) {
      told = true;
      handlers.slow();
    }
  };
  while (!lock) {
    if (stop.stop_requested()) {
      return;
    }
    auto taken = StartLock::tryTake(supportFolder);
    if (!taken) {
      handlers.failed(taken.error());
      return;
    }
    if (taken.value()) {
      lock = std::move(std::move(taken).value());
      // Searched again under the lock, as the caller's list may have gone stale during the wait.
      leftovers = findLeftoverEmulators(supportFolder, own);
      break;
    }
    whileWaiting();
    std::this_thread::sleep_for(kPoll);
  }
  endLeftoverEmulators(leftovers, grace, stop, whileWaiting);
  if (!stop.stop_requested()) {
    handlers.ready(std::move(*lock));
  }
}

}  // namespace

StartWait::StartWait(fs::path supportFolder, std::vector<pid_t> own, std::optional<StartLock> lock,
                     std::vector<LeftoverEmulator> leftovers, std::chrono::milliseconds grace,
                     Handlers handlers)
    : thread_([finished = finished_, supportFolder = std::move(supportFolder), own = std::move(own),
               lock = std::move(lock), leftovers = std::move(leftovers), grace,
               handlers = std::move(handlers)](std::stop_token stop) mutable {
        waitForStart(stop, supportFolder, own, std::move(lock), std::move(leftovers), grace,
                     handlers);
        // Set last, after any handler has returned, and on the early returns too.
        finished->store(true);
      }) {}

StartWait::~StartWait() {
  thread_.request_stop();
}

void StartWait::cancel() {
  thread_.request_stop();
}

}  // namespace quillfen
