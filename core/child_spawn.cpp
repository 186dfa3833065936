#include "core/child_spawn.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#ifdef __linux__
#include <sys/prctl.h>
#else
#include <spawn.h>
#endif

namespace quillfen {

#ifdef __linux__

// fork and exec rather than posix_spawn: only between the two can the child ask to be killed
// with its parent, which no crash, out-of-memory kill or SIGKILL of the launcher can skip.
int spawnChild(const SpawnRequest& request, pid_t& pid) {
  int status[2];
  if (::pipe2(status, O_CLOEXEC) != 0) {
    return errno;
  }
  const pid_t parent = ::getpid();
  const pid_t child = ::fork();
  if (child < 0) {
    const int error = errno;
    ::close(status[0]);
    ::close(status[1]);
    return error;
  }
  if (child == 0) {
    // Only async-signal-safe calls from here on. Whatever this process ignores or blocks, the
    // emulator starts as any program does (an ignored signal would stay ignored across exec).
    struct sigaction defaults {};
    defaults.sa_handler = SIG_DFL;
    for (int signal = 1; signal < NSIG; ++signal) {
      ::sigaction(signal, &defaults, nullptr);
    }
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    int error = 0;
    // A group of its own, so that what it starts is ended with it.
    if (::setpgid(0, 0) != 0) {
      error = errno;
    } else if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0) {
      error = errno;
    } else if (::getppid() != parent) {
      ::_exit(127);  // the launcher died before the request took hold
    }
    if (error == 0 && request.errorOutput >= 0 && ::dup2(request.errorOutput, STDERR_FILENO) < 0) {
      error = errno;
    }
    if (error == 0 && request.inherited >= 0) {
      const int flags = ::fcntl(request.inherited, F_GETFD);
      if (flags < 0 || ::fcntl(request.inherited, F_SETFD, flags & ~FD_CLOEXEC) != 0) {
        error = errno;
      }
    }
    if (error == 0) {
      ::execve(request.path, request.argv, request.envp);
      error = errno;
    }
    while (::write(status[1], &error, sizeof error) < 0 && errno == EINTR) {
    }
    ::_exit(127);
  }
  ::close(status[1]);
  int error = 0;
  ssize_t got = 0;
  while ((got = ::read(status[0], &error, sizeof error)) < 0 && errno == EINTR) {
  }
  ::close(status[0]);
  if (got == static_cast<ssize_t>(sizeof error)) {
    while (::waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
    }
    return error;
  }
  pid = child;
  return 0;
}

#else

namespace {

// A posix_spawn attribute or file-action object, destroyed when it goes.
template <class Object, int (*initialise)(Object*), int (*destroy)(Object*)>
class SpawnObject {
 public:
  SpawnObject() { valid_ = initialise(&object_) == 0; }
  SpawnObject(const SpawnObject&) = delete;
  SpawnObject& operator=(const SpawnObject&) = delete;
  ~SpawnObject() {
    if (valid_) {
      destroy(&object_);
    }
  }
  bool valid() const { return valid_; }
  Object* get() { return &object_; }

 private:
  Object object_;
  bool valid_ = false;
};

using SpawnAttributes =
    SpawnObject<posix_spawnattr_t, ::posix_spawnattr_init, ::posix_spawnattr_destroy>;
using FileActions = SpawnObject<posix_spawn_file_actions_t, ::posix_spawn_file_actions_init,
                                ::posix_spawn_file_actions_destroy>;

}  // namespace

int spawnChild(const SpawnRequest& request, pid_t& pid) {
  SpawnAttributes attributes;
  FileActions actions;
  if (!attributes.valid() || !actions.valid()) {
    return ENOMEM;
  }
  sigset_t none;
  sigemptyset(&none);
  // Whatever this process ignores, the emulator starts as any program does.
  sigset_t defaults;
  sigfillset(&defaults);
  sigdelset(&defaults, SIGKILL);
  sigdelset(&defaults, SIGSTOP);
  if (int rc = ::posix_spawnattr_setsigmask(attributes.get(), &none); rc != 0) {
    return rc;
  }
  if (int rc = ::posix_spawnattr_setsigdefault(attributes.get(), &defaults); rc != 0) {
    return rc;
  }
  // A group of its own, so that what it starts is ended with it.
  if (int rc = ::posix_spawnattr_setpgroup(attributes.get(), 0); rc != 0) {
    return rc;
  }
  if (int rc = ::posix_spawnattr_setflags(
          attributes.get(), POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);
      rc != 0) {
    return rc;
  }
  if (request.errorOutput >= 0) {
    if (int rc =
            ::posix_spawn_file_actions_adddup2(actions.get(), request.errorOutput, STDERR_FILENO);
        rc != 0) {
      return rc;
    }
  }
  if (request.inherited >= 0) {
#ifdef __APPLE__
    if (int rc = ::posix_spawn_file_actions_addinherit_np(actions.get(), request.inherited);
        rc != 0) {
      return rc;
    }
#else
    // POSIX clears close-on-exec for a descriptor duplicated onto itself.
    if (int rc =
            ::posix_spawn_file_actions_adddup2(actions.get(), request.inherited, request.inherited);
        rc != 0) {
      return rc;
    }
#endif
  }
  return ::posix_spawn(&pid, request.path, actions.get(), attributes.get(), request.argv,
                       request.envp);
}

#endif

}  // namespace quillfen
