#include "core/places/start_wait.h"

#include <algorithm>

#include "core/base/launcher_error.h"

namespace quillfen {

namespace fs = std::filesystem;

namespace {

constexpr std::chrono::milliseconds kPoll{10};

void waitForStart(const std::stop_token& stop, StartWait::Plan plan,
                  const StartWait::Handlers& handlers) {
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
  for (const auto& gone : plan.ending) {
    while (!gone->load()) {
      if (stop.stop_requested()) {
        return;
      }
      std::this_thread::sleep_for(kPoll);
    }
  }
  began = std::chrono::steady_clock::now();
  // Nothing of this launcher's runs now: whatever its emulators left behind goes too.
  if (plan.descendants) {
    plan.descendants->endAll(plan.grace, stop);
  }
  std::optional<StartLock> lock = std::move(plan.lock);
  std::vector<LeftoverEmulator> leftovers = std::move(plan.leftovers);
  while (!lock) {
    if (stop.stop_requested()) {
      return;
    }
    auto taken = StartLock::tryTake(plan.supportFolder);
    if (!taken) {
      handlers.failed(taken.error());
      return;
    }
    if (taken.value()) {
      lock = std::move(std::move(taken).value());
      leftovers = findLeftoverEmulators(plan.supportFolder);
      break;
    }
    whileWaiting();
    std::this_thread::sleep_for(kPoll);
  }
  if (!plan.takeOver && playedElsewhere(leftovers)) {
    handlers.playedElsewhere();
    return;
  }
  const bool allEnded = endLeftoverEmulators(leftovers, plan.grace, stop, whileWaiting);
  if (stop.stop_requested()) {
    return;
  }
  if (!allEnded) {
    // One that this user may not see or signal (it made itself undumpable, say) still runs on
    // drive C: a second one beside it would write there at the same time.
    handlers.failed(launcherError(LauncherErrorCode::unendedEmulator, plan.supportFolder.string()));
    return;
  }
  handlers.ready(std::move(*lock));
}

}  // namespace

bool playedElsewhere(const std::vector<LeftoverEmulator>& leftovers) {
  return std::any_of(leftovers.begin(), leftovers.end(),
                     [](const LeftoverEmulator& leftover) { return leftover.playedElsewhere; });
}

StartWait::StartWait(Plan plan, Handlers handlers)
    : thread_([finished = finished_, plan = std::move(plan),
               handlers = std::move(handlers)](std::stop_token stop) mutable {
        waitForStart(stop, std::move(plan), handlers);
        finished->store(true);
      }) {}

StartWait::~StartWait() {
  thread_.request_stop();
}

void StartWait::cancel() {
  thread_.request_stop();
}

}  // namespace quillfen
