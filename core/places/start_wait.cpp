#include "core/places/start_wait.h"

#include "core/base/launcher_error.h"

namespace quillfen {

namespace fs = std::filesystem;

namespace {

constexpr std::chrono::milliseconds kPoll{10};

void waitForStart(const std::stop_token& stop, const fs::path& supportFolder,
                  const std::vector<EmulatorGone>& ending, const std::vector<pid_t>& own,
                  std::optional<StartLock> lock, std::vector<LeftoverEmulator> leftovers,
                  std::chrono::milliseconds grace, const StartWait::Handlers& handlers) {
  auto began = std::chrono::steady_clock::now();
  bool told = false;
  const auto whileWaiting = [&] {
    if (!told && std::chrono::steady_clock::now() - began >= kSlowStart) {
      told = true;
      handlers.slow();
    }
  };
  // Never two emulators on one drive C: the one replaced goes first, whole (its grace period,
  // then SIGKILL, which its Task sees to).
  // The status says that the size is being applied meanwhile: no other DOSBox is waited for.
  for (const auto& gone : ending) {
    while (!gone->load()) {
      if (stop.stop_requested()) {
        return;
      }
      std::this_thread::sleep_for(kPoll);
    }
  }
  began = std::chrono::steady_clock::now();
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
      leftovers = findLeftoverEmulators(supportFolder, own);
      break;
    }
    whileWaiting();
    std::this_thread::sleep_for(kPoll);
  }
  const bool allEnded = endLeftoverEmulators(leftovers, grace, stop, whileWaiting);
  if (stop.stop_requested()) {
    return;
  }
  if (!allEnded) {
    // One that this user may not see or signal (it made itself undumpable, say) still runs on
    // drive C: a second one beside it would write there at the same time.
    handlers.failed(launcherError(LauncherErrorCode::unendedEmulator, supportFolder.string()));
    return;
  }
  handlers.ready(std::move(*lock));
}

}  // namespace

StartWait::StartWait(fs::path supportFolder, std::vector<EmulatorGone> ending,
                     std::vector<pid_t> own, std::optional<StartLock> lock,
                     std::vector<LeftoverEmulator> leftovers, std::chrono::milliseconds grace,
                     Handlers handlers)
    : thread_([finished = finished_, supportFolder = std::move(supportFolder),
               ending = std::move(ending), own = std::move(own), lock = std::move(lock),
               leftovers = std::move(leftovers), grace,
               handlers = std::move(handlers)](std::stop_token stop) mutable {
        waitForStart(stop, supportFolder, ending, own, std::move(lock), std::move(leftovers), grace,
                     handlers);
        finished->store(true);
      }) {}

StartWait::~StartWait() {
  thread_.request_stop();
}

void StartWait::cancel() {
  thread_.request_stop();
}

}  // namespace quillfen
