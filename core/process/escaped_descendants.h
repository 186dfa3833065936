#pragma once

// What the launcher's children left behind and came back to it (it is a child subreaper): found,
// reaped and ended.

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <stop_token>
#include <vector>

#include "core/base/error.h"
#include "core/process/process_inspection.h"
#include "core/process/task.h"

namespace quillfen {

// What the tasks of this process started and left behind. With this process a child subreaper,
// a descendant whose parent ends comes back to it however it left (a program that left the
// emulator's session, a daemon's double fork, what stayed in the emulator's group after its
// end): it is then this process's child, so it can be ended whatever it hides (one that made
// itself undumpable shows nobody its descriptors), and it must be reaped.
//
// Nothing marks an adopted process, so they are the children that this process's own starts are
// not: not started through launch(), not in this process's group (what GLib or a toolkit starts
// stays there) and started no earlier than the first launch(). Each is reaped by its pid, exactly
// once: by the one thread that waits for it or, where it has none, by the look that finds it
// ended. Both reap under the lock that every signal to it is sent under, so none is signalled
// after it was reaped; and never with waitpid(-1), which would take the tasks' children from
// their own waiters.
//
// Any thread.
class EscapedDescendants : public std::enable_shared_from_this<EscapedDescendants> {
  struct PassKey {};

 public:
  // Makes this process a child subreaper; null where it cannot be one (macOS).
  static std::shared_ptr<EscapedDescendants> adopt();
  explicit EscapedDescendants(PassKey) {}
  EscapedDescendants(const EscapedDescendants&) = delete;
  EscapedDescendants& operator=(const EscapedDescendants&) = delete;

  // Task::launch(), with the child known as this process's own before any look could take it for
  // an adopted one.
  Result<void> launch(Task& task);
  // Reaps those that have ended and watches the others, so that each is reaped as soon as it
  // ends; answers whether any still runs.
  bool reapEnded();
  // Ends them all, and what comes back meanwhile: SIGTERM, and SIGKILL to those left after
  // `grace`. Blocks until they have gone, those left cannot be ended, or `stop` is asked;
  // answers whether they all have gone.
  bool endAll(std::chrono::milliseconds grace, const std::stop_token& stop = {});

 private:
  struct OwnChild {
    pid_t pid = -1;
    std::optional<std::uint64_t> startTime;
  };
  // The rest run under the mutex.
  std::vector<ProcessInfo> adoptedChildren();
  // Reaps `child` when it has ended and nobody waits for it, else sees that somebody does;
  // answers whether it still runs.
  bool reapOrWatch(const ProcessInfo& child);
  void watch(pid_t pid);

  std::mutex mutex_;
  // The tasks' children, until they have been reaped.
  std::vector<OwnChild> own_;
  // No earlier than the start of the first task's child.
  std::optional<std::uint64_t> firstStart_;
  // The adopted children that a thread waits for.
  std::set<pid_t> watched_;
};

}  // namespace quillfen
