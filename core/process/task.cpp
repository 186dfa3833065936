#include "core/process/task.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

#include "core/base/launcher_error.h"
#include "core/process/argument_vector.h"
#include "core/process/child_spawn.h"
#include "core/process/posix_io.h"
#include "core/process/process_inspection.h"

extern char** environ;

namespace quillfen {

struct Task::Shared {
  mutable std::mutex mutex;
  mutable std::condition_variable changed;
  pid_t pid = -1;
  // Set, under the mutex, once the child has exited and before it is reaped; from then on it is
  // never signalled.
  bool ended = false;
  // Set once the child's group has been seen through its grace period after terminate(); the
  // child is reaped only then, so that its pid, which is also its group's, stays ours until then.
  bool settled = false;
  // Set once the handler has run.
  bool finished = false;
  bool terminateRequested = false;
  std::chrono::milliseconds grace{};
};

Task::Task() = default;
Task::~Task() = default;

void Task::setExecutable(std::filesystem::path executable, Message launchFailure) {
  executable_ = std::move(executable);
  launchFailure_ = std::move(launchFailure);
}

void Task::setArguments(std::vector<std::string> arguments) {
  arguments_ = std::move(arguments);
}

void Task::setTerminationHandler(TerminationHandler handler) {
  handler_ = std::move(handler);
}

void Task::setEnvironment(std::vector<std::string> variables) {
  environment_ = std::move(variables);
}

void Task::setInheritedDescriptor(int descriptor) {
  inheritedDescriptor_ = descriptor;
}

void Task::setErrorLog(FileDescriptor log, std::size_t limit) {
  errorLog_ = std::move(log);
  errorLogLimit_ = limit;
}

void Task::setErrorLineFilter(ErrorLineFilter filter) {
  errorLineFilter_ = std::move(filter);
}

void Task::setErrorLineWatcher(ErrorLineWatcher watcher) {
  errorLineWatcher_ = std::move(watcher);
}

Result<void> Task::launch() {
  const Message& what = launchFailure_;
  if (shared_) {
    return systemError(EALREADY, what);
  }

  std::vector<std::string> command{executable_.string()};
  command.insert(command.end(), arguments_.begin(), arguments_.end());
  const ArgumentVector argv(std::move(command));
  const ArgumentVector envp(environment_ ? *environment_ : std::vector<std::string>{});

  const bool logged = errorLog_.valid();
  auto opened = ErrorOutputTee::open(std::move(errorLog_), errorLogLimit_, errorLineFilter_,
                                     errorLineWatcher_);
  if (!opened) {
    return opened.error();
  }
  std::shared_ptr<ErrorOutputTee> errors = std::move(opened).value();

  SpawnRequest request;
  request.path = executable_.c_str();
  request.argv = argv.data();
  request.envp = environment_ ? envp.data() : environ;
  request.errorOutput = errors->writeEnd();
  // DOSBox 0.74 writes its messages to standard output: the log holds them too.
  request.standardOutput = logged ? errors->writeEnd() : -1;
  request.inherited = inheritedDescriptor_;
  pid_t pid = -1;
  if (const int rc = spawnChild(request, pid); rc != 0) {
    return systemError(rc, what);
  }

  auto shared = std::make_shared<Shared>();
  shared->pid = pid;
  const auto undo = [pid] {
    // Without a waiter nobody would reap the child or tell the controller; undo the start.
    ::kill(pid, SIGKILL);
    reapChild(pid);
  };
  if (auto started = errors->start(what); !started) {
    undo();
    return started.error();
  }
  try {
    std::thread(waitForChild, shared, errors, handler_).detach();
  } catch (const std::system_error& failure) {
    undo();
    return systemError(failure.code().value(), what);
  }
  shared_ = std::move(shared);
  return {};
}

bool Task::isRunning() const {
  if (!shared_) {
    return false;
  }
  std::lock_guard lock(shared_->mutex);
  return !shared_->ended;
}

void Task::terminate(std::chrono::milliseconds grace) {
  if (!shared_) {
    return;
  }
  std::lock_guard lock(shared_->mutex);
  if (shared_->ended) {
    return;
  }
  // The whole group: what the emulator started (a wrapper's child, a program of its own) ends
  // with it. The child is not reaped yet, so its group's number is still ours.
  ::kill(-shared_->pid, SIGTERM);
  if (shared_->terminateRequested) {
    return;  // its grace period runs already
  }
  shared_->terminateRequested = true;
  shared_->grace = grace;
  // Follows the request through, also after the Task has gone: a group that has not ended by the
  // end of its grace period is killed. On a thread of its own; it ends with the group.
  try {
    std::thread(seeThroughGracePeriod, shared_).detach();
  } catch (const std::system_error&) {
    // No thread for the grace period: the child cannot be allowed one.
    ::kill(-shared_->pid, SIGKILL);
    shared_->settled = true;
  }
}

namespace {

constexpr std::chrono::milliseconds kGroupPoll{10};
// After SIGKILL a process ends as soon as it runs; this only bounds a wait on one that cannot.
constexpr std::chrono::milliseconds kAfterKill{2000};

}  // namespace

void Task::seeThroughGracePeriod(const std::shared_ptr<Shared>& shared) {
  const auto deadline = std::chrono::steady_clock::now() + shared->grace;
  std::unique_lock wait(shared->mutex);
  shared->changed.wait_until(wait, deadline, [&] { return shared->ended; });
  // Whether anything of the group but the child itself still runs at `until`: the group is read
  // without the lock every kGroupPoll, and at least once however late the wait began (a child
  // whose end was noticed only at the deadline, on a loaded machine).
  const auto othersRunAt = [&](std::chrono::steady_clock::time_point until) {
    for (;;) {
      wait.unlock();
      const bool live = groupHasOtherLiveMembers(shared->pid);
      wait.lock();
      if (!live || std::chrono::steady_clock::now() >= until) {
        return live;
      }
      shared->changed.wait_for(wait, kGroupPoll);
    }
  };
  // The child may end first and leave the rest of its group running (a wrapper script that did
  // not exec, say); they get the same grace period.
  if (!shared->ended || othersRunAt(deadline)) {
    ::kill(-shared->pid, SIGKILL);
    // The end is told once all of the group has gone; a killed process still has to be run to
    // exit, which on a loaded machine takes a moment. Bounded: one that cannot end is let go.
    othersRunAt(std::chrono::steady_clock::now() + kAfterKill);
  }
  shared->settled = true;
  shared->changed.notify_all();
}

bool Task::waitUntilEnded(std::chrono::milliseconds timeout) const {
  if (!shared_) {
    return true;
  }
  std::unique_lock lock(shared_->mutex);
  return shared_->changed.wait_for(lock, timeout, [&] { return shared_->finished; });
}

pid_t Task::processIdentifier() const {
  return shared_ ? shared_->pid : -1;
}

namespace {

// How long the waiter lets the pipe drain after the child has ended, for its last words.
constexpr std::chrono::milliseconds kLastWordsWait{200};

}  // namespace

void Task::waitForChild(const std::shared_ptr<Shared>& shared,
                        const std::shared_ptr<ErrorOutputTee>& errors,
                        const TerminationHandler& handler) {
  const pid_t pid = shared->pid;
  // Wait without reaping, so that the pid stays ours while terminate() may still use it.
  siginfo_t info{};
  while (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT) != 0 && errno == EINTR) {
  }
  ExitOutcome outcome;
  outcome.signalled = info.si_code == CLD_KILLED || info.si_code == CLD_DUMPED;
  outcome.code = info.si_status;
  {
    std::unique_lock lock(shared->mutex);
    shared->ended = true;
    outcome.requested = shared->terminateRequested;
    shared->changed.notify_all();
    // Asked to end: the group is seen through its grace period before the pid is given up.
    if (shared->terminateRequested) {
      shared->changed.wait(lock, [&] { return shared->settled; });
    }
    reapChild(pid);
    shared->changed.notify_all();
  }
  outcome.lastErrorLine = errors->lastErrorLine(kLastWordsWait);
  if (handler) {
    handler(outcome);
  }
  std::lock_guard lock(shared->mutex);
  shared->finished = true;
  shared->changed.notify_all();
}

}  // namespace quillfen
