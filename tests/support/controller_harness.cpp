#include "tests/support/controller_harness.h"

namespace quillfen::testing {

ControllerHarness::ControllerHarness(const LauncherInstall& install,
                                     std::shared_ptr<const Translator> translator)
    : install_(install),
      controller_(AppDelegate::create(install.services(queue_, std::move(translator)), statusLine_,
                                      sizeChooser_)) {}

ControllerHarness::~ControllerHarness() {
  // The controller goes first; blocks still queued then run while the queue and the controls are
  // alive.
  controller_.reset();
  queue_->drain();
}

void ControllerHarness::choose(std::int64_t index) {
  chooser_->selected = index;
  controller_->screenSizeChanged();
}

StandInRun ControllerHarness::runOf(const Task* task) const {
  // A null task becomes pid -1, which matches no run, so the result stays a default StandInRun.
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
  while (controller_->startPending()) {
    // Recomputed each round, because a wake-up may bring blocks that do not settle the start.
    const auto left = deadline - std::chrono::steady_clock::now();
    if (left <= std::chrono::milliseconds(0)) {
      return false;
    }
    queue_->waitAndDrain(std::chrono::duration_cast<std::chrono::milliseconds>(left));
  }
  return true;
}

}  // namespace quillfen::testing
