#pragma once

// Task, a child process that runs beside the launcher: started, watched, ended with its group
// and reaped once, its end told on a thread of its own.

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/base/error.h"
#include "core/base/message.h"
#include "core/process/error_output_tee.h"
#include "core/process/file_descriptor.h"

namespace quillfen {

// How a child ended.
struct ExitOutcome {
  // Ended by a signal (`code` is its number), or exited (`code` is its status).
  bool signalled = false;
  int code = 0;
  // terminate() had been called before it ended.
  bool requested = false;
  // The last line of its standard error that the task's filter kept, if any.
  std::string lastErrorLine;

  bool failed() const { return signalled || code != 0; }
};

// A child process, leader of a process group of its own. It inherits the environment, the working
// folder, standard input and standard output; its standard error passes through this process to
// a log, else to this process's own. With a log, its standard output goes there too. A waiter
// thread of its own reaps the child exactly once and then calls the termination handler; the child
// is never signalled after it has been reaped, so a pid that has been handed to another process is
// never hit. On Linux the child is killed when this process dies, however it dies.
//
// The Task may be destroyed while the child still runs: the waiter thread keeps what it needs and
// ends when the child does. Destroying a Task neither signals nor waits for its child.
class Task {
 public:
  // Runs once, on the waiter thread, after the child has ended and been reaped.
  using TerminationHandler = std::function<void(const ExitOutcome&)>;

  Task();
  Task(const Task&) = delete;
  Task& operator=(const Task&) = delete;
  ~Task();

  // The program to run, and what a failed launch() says was being done, in the caller's words,
  // before the system's reason ("Cannot start {path}" with its path in place).
  void setExecutable(std::filesystem::path executable, Message launchFailure);
  // Each entry becomes exactly one argument; no shell is involved. The program name is supplied.
  void setArguments(std::vector<std::string> arguments);
  void setTerminationHandler(TerminationHandler handler);
  // The child's environment, one NAME=VALUE entry each; without it, the child gets this process's.
  void setEnvironment(std::vector<std::string> variables);
  // An open descriptor of this process (close-on-exec) that the child keeps open, at the same
  // number, for its whole life.
  void setInheritedDescriptor(int descriptor);
  // Where the child's standard error and standard output go (up to `limit` bytes together),
  // instead of this process's: all that it wrote, in the order it wrote it.
  void setErrorLog(FileDescriptor log, std::size_t limit);
  // Which line of its standard error ExitOutcome::lastErrorLine gives; without a filter, none.
  void setErrorLineFilter(ErrorLineFilter filter);
  // Told every line of its standard error (and, with a log, its standard output) as it comes, on
  // a thread of the task's: what the child wrote before its end comes before the termination
  // handler runs, unless what it started holds the output open longer than its last words take.
  void setErrorLineWatcher(ErrorLineWatcher watcher);

  // Starts the child. Fails with the system's error when the system refuses the start (not
  // executable, not a program, a folder, …); the handler is then never called.
  Result<void> launch();

  // True from a successful launch until the child has ended.
  bool isRunning() const;

  // Sends SIGTERM to the child's process group when the child has not ended yet and returns at
  // once; a group of which anything still runs `grace` later gets SIGKILL. The child is reaped
  // (and its end told) once that is settled. The Task may go meanwhile. A second call signals
  // again but keeps the first one's grace period.
  void terminate(std::chrono::milliseconds grace);

  // Waits until the child has ended and its handler has run; false when `timeout` passed first.
  bool waitUntilEnded(std::chrono::milliseconds timeout) const;

  pid_t processIdentifier() const;

 private:
  struct Shared;
  // Runs on the waiter thread: reaps the child once and calls the handler.
  static void waitForChild(const std::shared_ptr<Shared>& shared,
                           const std::shared_ptr<ErrorOutputTee>& errors,
                           const TerminationHandler& handler);
  // Runs on a thread of its own after terminate(): SIGKILL for what is left at the end of the
  // grace period.
  static void seeThroughGracePeriod(const std::shared_ptr<Shared>& shared);

  std::filesystem::path executable_;
  Message launchFailure_{""};
  std::vector<std::string> arguments_;
  std::optional<std::vector<std::string>> environment_;
  TerminationHandler handler_;
  int inheritedDescriptor_ = -1;
  FileDescriptor errorLog_;
  std::size_t errorLogLimit_ = 0;
  ErrorLineFilter errorLineFilter_;
  ErrorLineWatcher errorLineWatcher_;
  std::shared_ptr<Shared> shared_;
};

}  // namespace quillfen
