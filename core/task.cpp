#include "core/task.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <system_error>
#include <thread>

#include "core/launcher_error.h"

extern char** environ;

namespace quillfen {

struct Task::Shared {
  mutable std::mutex mutex;
  pid_t pid = -1;
  // Set, under the mutex, once the child has exited and before it is reaped; from then on it is
  // never signalled.
  bool ended = false;
};

namespace {

class SpawnAttributes {
 public:
  SpawnAttributes() { valid_ = ::posix_spawnattr_init(&attributes_) == 0; }
  SpawnAttributes(const SpawnAttributes&) = delete;
  SpawnAttributes& operator=(const SpawnAttributes&) = delete;
  ~SpawnAttributes() {
    if (valid_) {
      ::posix_spawnattr_destroy(&attributes_);
    }
  }
  bool valid() const { return valid_; }
  posix_spawnattr_t* get() { return &attributes_; }

 private:
  posix_spawnattr_t attributes_;
  bool valid_ = false;
};

// The child starts with no blocked signals and with the default action for the signals that end
// a program, whatever the launcher's own set-up, so that terminate() reaches it.
int prepareSignals(SpawnAttributes& attributes) {
  sigset_t none;
  sigemptyset(&none);
  sigset_t defaults;
  sigemptyset(&defaults);
  for (int signal : {SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGPIPE}) {
    sigaddset(&defaults, signal);
  }
  if (int rc = ::posix_spawnattr_setsigmask(attributes.get(), &none); rc != 0) {
    return rc;
  }
  if (int rc = ::posix_spawnattr_setsigdefault(attributes.get(), &defaults); rc != 0) {
    return rc;
  }
  return ::posix_spawnattr_setflags(attributes.get(),
                                    POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
}

}  // namespace

Task::Task() = default;
Task::~Task() = default;

void Task::setExecutable(std::filesystem::path executable) {
  executable_ = std::move(executable);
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

Status Task::launch() {
  const std::string what = "Cannot start " + executable_.string();
  if (shared_) {
    return systemError(EALREADY, what);
  }

  std::vector<char*> argv;
  argv.reserve(arguments_.size() + 2);
  argv.push_back(const_cast<char*>(executable_.c_str()));
  for (auto& argument : arguments_) {
    argv.push_back(argument.data());
  }
  argv.push_back(nullptr);

  SpawnAttributes attributes;
  if (!attributes.valid()) {
    return systemError(ENOMEM, what);
  }
  if (int rc = prepareSignals(attributes); rc != 0) {
    return systemError(rc, what);
  }

  std::vector<char*> envp;
  if (environment_) {
    envp.reserve(environment_->size() + 1);
    for (auto& variable : *environment_) {
      envp.push_back(variable.data());
    }
    envp.push_back(nullptr);
  }
  pid_t pid = -1;
  if (int rc = ::posix_spawn(&pid, executable_.c_str(), nullptr, attributes.get(), argv.data(),
                             environment_ ? envp.data() : environ);
      rc != 0) {
    return systemError(rc, what);
  }

  auto shared = std::make_shared<Shared>();
  shared->pid = pid;
  try {
    std::thread(waitForChild, shared, pid, handler_).detach();
  } catch (const std::system_error& failure) {
    // Without a waiter nobody would reap the child or tell the controller; undo the start.
    ::kill(pid, SIGKILL);
    while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
    return systemError(failure.code().value(), what);
  }
  shared_ = std::move(shared);
  return Done{};
}

bool Task::isRunning() const {
  if (!shared_) {
    return false;
  }
  std::lock_guard lock(shared_->mutex);
  return !shared_->ended;
}

void Task::terminate() {
  if (!shared_) {
    return;
  }
  std::lock_guard lock(shared_->mutex);
  if (!shared_->ended) {
    ::kill(shared_->pid, SIGTERM);
  }
}

pid_t Task::processIdentifier() const {
  return shared_ ? shared_->pid : -1;
}

void Task::waitForChild(const std::shared_ptr<Shared>& shared, pid_t pid,
                        const TerminationHandler& handler) {
  // Wait without reaping, so that the pid stays ours while terminate() may still use it.
  siginfo_t info{};
  while (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT) != 0 && errno == EINTR) {
  }
  {
    std::lock_guard lock(shared->mutex);
    shared->ended = true;
    while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
  }
  if (handler) {
    handler();
  }
}

}  // namespace quillfen
