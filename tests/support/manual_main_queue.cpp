/*
 * Collects blocks from any thread under a mutex and runs them on the thread that calls drain().
 */
#include "tests/support/manual_main_queue.h"

namespace quillfen::testing {

void ManualMainQueue::post(std::function<void()> block) {
  {
    std::lock_guard lock(mutex_);
    blocks_.push_back(std::move(block));
  }
  posted_.notify_all();
}

int ManualMainQueue::drain() {
  // Blocks run without the lock, so one may post another without deadlock; that one waits for the
  // next drain.
  std::deque<std::function<void()>> ready;
  {
    std::lock_guard lock(mutex_);
    ready.swap(blocks_);
  }
  for (auto& block : ready) {
    block();
  }
  return static_cast<int>(ready.size());
}

int ManualMainQueue::waitAndDrain(std::chrono::milliseconds timeout) {
  {
    std::unique_lock lock(mutex_);
    posted_.wait_for(lock, timeout, [this] { return !blocks_.empty(); });
  }
  return drain();
}

}  // namespace quillfen::testing
