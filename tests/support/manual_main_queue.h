#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

#include "core/base/platform_services.h"
#include "tests/support/test_support.h"

namespace quillfen::testing {

// A main queue that the test drains by hand on its own thread, which plays the main thread.
class ManualMainQueue final : public MainQueue {
 public:
  // Any thread.
  void post(std::function<void()> block) override;

  // Runs what has been posted so far, in order; answers how many blocks ran.
  int drain();
  // Waits until at least one block is queued (or the timeout passes), then drains.
  int waitAndDrain(std::chrono::milliseconds timeout = kEventDeadline);

 private:
  std::mutex mutex_;
  std::condition_variable posted_;
  std::deque<std::function<void()>> blocks_;
};

}  // namespace quillfen::testing
