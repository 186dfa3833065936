// AppDelegateTestPeer: what tests read of the controller beyond what a shell may.
#pragma once

#include <cstdint>

#include "core/controller/app_delegate.h"

namespace quillfen {

// What tests read of the controller beyond what a shell may.
struct AppDelegateTestPeer {
  // The emulator of the last successful start; null when none is held.
  static const Task* process(const AppDelegate& controller) { return controller.process_.get(); }
  // A start waits, off the main thread, for what else runs on the support folder to end.
  static bool startPending(const AppDelegate& controller) {
    return controller.pending_.has_value();
  }
  // The saved choice, read afresh, for the window's screen (none known before the window).
  static std::int64_t selectedSizeIndex(const AppDelegate& controller) {
    return controller.selectedSizeIndex(controller.launcherScreen());
  }
};

}  // namespace quillfen
