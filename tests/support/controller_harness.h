#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "core/controller/app_delegate.h"
#include "tests/support/app_delegate_test_peer.h"
#include "tests/support/launcher_install.h"
#include "tests/support/manual_main_queue.h"
#include "tests/support/value_controls.h"

namespace quillfen::testing {

// The controller on the test's thread, which plays the main thread, with plain-value controls,
// a hand-drained main queue and the Linux services of a LauncherInstall.
class ControllerHarness {
 public:
  // The texts come from `translator` (absent: English). With `descendants`, what the emulators
  // leave behind comes back to this process, as to the launcher's. With `gamepads`, pads are
  // looked for there after each start.
  explicit ControllerHarness(const LauncherInstall& install,
                             std::shared_ptr<const Translator> translator = {},
                             std::shared_ptr<EscapedDescendants> descendants = nullptr,
                             std::shared_ptr<GamepadScanner> gamepads = nullptr);
  ControllerHarness(const ControllerHarness&) = delete;
  ControllerHarness& operator=(const ControllerHarness&) = delete;
  ~ControllerHarness();

  AppDelegate& controller() { return *controller_; }
  std::shared_ptr<AppDelegate>& controllerPointer() { return controller_; }
  ManualMainQueue& queue() { return *queue_; }
  ChooserState& chooser() { return *chooser_; }
  const std::vector<std::string>& texts() const { return *texts_; }
  std::string status() const { return texts_->back(); }
  const Task* process() const { return AppDelegateTestPeer::process(*controller_); }
  bool startPending() const { return AppDelegateTestPeer::startPending(*controller_); }

  // The user picks item `index` in the chooser.
  void choose(std::int64_t index);
  // The stand-in run of a held task, once it has recorded itself.
  StandInRun runOf(const Task* task) const;
  // Waits for the exit block of an ended emulator and runs it, as the main loop would; answers
  // how many blocks ran.
  int runExitBlock();
  // Runs the posted blocks as the main loop would until a start that waited for the support
  // folder has its outcome; answers false when `timeout` passed first.
  bool finishPendingStart(std::chrono::milliseconds timeout = std::chrono::seconds(20));

 private:
  const LauncherInstall& install_;
  std::shared_ptr<ManualMainQueue> queue_ = std::make_shared<ManualMainQueue>();
  std::shared_ptr<std::vector<std::string>> texts_ = std::make_shared<std::vector<std::string>>();
  std::shared_ptr<ChooserState> chooser_ = std::make_shared<ChooserState>();
  // The controls that the controller talks to, declared before it so that they outlive it.
  ValueStatusLine statusLine_{texts_};
  ValueSizeChooser sizeChooser_{chooser_};
  std::shared_ptr<AppDelegate> controller_;
};

}  // namespace quillfen::testing
