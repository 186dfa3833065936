/*
 * Drives a launcher controller from a test that has no main loop: posted blocks run only when the
 * queue is drained. Waits for the emulator poll its records; waits for the controller drain the
 * queue until its state changes.
 */
#include "tests/support/controller_harness.h"

namespace quillfen::testing {

namespace {

AppServices withDescendants(AppServices services, std::shared_ptr<EscapedDescendants> descendants,
                            std::shared_ptr<GamepadScanner> gamepads) {
  services.descendants = std::move(descendants);
  services.gamepads = std::move(gamepads);
  return services;
}

}  // namespace

ControllerHarness::ControllerHarness(const LauncherInstall& install,
                                     std::shared_ptr<const Translator> translator,
                                     std::shared_ptr<EscapedDescendants> descendants,
                                     std::shared_ptr<GamepadScanner> gamepads)
    : install_(install),
      controller_(
          AppDelegate::create(withDescendants(install.services(queue_, std::move(translator)),
                                              std::move(descendants), std::move(gamepads)),
                              statusLine_, sizeChooser_)) {}

ControllerHarness::~ControllerHarness() {
  // The harness lets go of the controller before the last drain, so blocks posted during its
  // teardown still run.
  controller_.reset();
  queue_->drain();
}

void ControllerHarness::choose(std::int64_t index) {
  // The state changes first, because the call tells the controller nothing about which item was
  // picked.
  chooser_->selected = index;
  controller_->screenSizeChanged();
}

StandInRun ControllerHarness::runOf(const Task* task) const {
  // Without a task the pid is -1, which no process has, so an empty run comes back.
  const pid_t pid = task ? task->processIdentifier() : -1;
  StandInRun found;
  waitFor([&] {
    for (const auto& run : standInRuns(install_.records())) {
      if (run.pid == pid) {
        found = run;
        return true;
      }
    }
    return false;
  });
  return found;
}

int ControllerHarness::runExitBlock() {
  return queue_->waitAndDrain();
}

bool ControllerHarness::finishPendingStart(std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (startPending()) {
    // Each wait gets only what remains of one deadline: after 3 s of 20 s, at most 17 s.
    const auto left = deadline - std::chrono::steady_clock::now();
    if (left <= std::chrono::milliseconds(0)) {
      return false;
    }
    queue_->waitAndDrain(std::chrono::duration_cast<std::chrono::milliseconds>(left));
  }
  return true;
}

}  // namespace quillfen::testing
