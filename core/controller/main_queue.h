#pragma once

#include <functional>

namespace quillfen {

// The main thread's queue of work.
class MainQueue {
 public:
  virtual ~MainQueue() = default;

  // Safe to call from any thread. `block` runs later on the main thread, after whatever the main
  // thread is doing now has run to its end.
  virtual void post(std::function<void()> block) = 0;
};

}  // namespace quillfen
