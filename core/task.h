#pragma once

#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/error.h"

namespace quillfen {

// A child process started with posix_spawn. It inherits the environment, the working folder and
// the standard streams. A waiter thread of its own reaps the child exactly once and then calls the
// termination handler; the child is never signalled after it has been reaped, so a pid that has
// been handed to another process is never hit.
//
// The Task may be destroyed while the child still runs: the waiter thread keeps what it needs and
// ends when the child does. Destroying a Task neither signals nor waits for its child.
class Task {
 public:
  // Runs once, on the waiter thread, after the child has ended and been reaped.
  using TerminationHandler = std::function<void()>;

  Task();
  Task(const Task&) = delete;
  Task& operator=(const Task&) = delete;
  ~Task();

  void setExecutable(std::filesystem::path executable);
  // Each entry becomes exactly one argument; no shell is involved. The program name is supplied.
  void setArguments(std::vector<std::string> arguments);
  void setTerminationHandler(TerminationHandler handler);
  // The child's environment, one NAME=VALUE entry each; without it, the child gets this process's.
  void setEnvironment(std::vector<std::string> variables);

  // Starts the child. Fails with the system's error when the system refuses the start (not
  // executable, not a program, a folder, …); the handler is then never called.
  Status launch();

  // True from a successful launch until the child has ended.
  bool isRunning() const;

  // Sends SIGTERM when the child has not ended yet; returns at once.
  void terminate();

  pid_t processIdentifier() const;

 private:
  struct Shared;
  // Runs on the waiter thread.
  static void waitForChild(const std::shared_ptr<Shared>& shared, pid_t pid,
                           const TerminationHandler& handler);

  std::filesystem::path executable_;
  std::vector<std::string> arguments_;
  std::optional<std::vector<std::string>> environment_;
  TerminationHandler handler_;
  std::shared_ptr<Shared> shared_;
};

}  // namespace quillfen
