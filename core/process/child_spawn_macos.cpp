#include <signal.h>
#include <spawn.h>
#include <unistd.h>

#include <cerrno>

#include "core/process/child_spawn.h"

namespace quillfen {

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

// posix_spawn: macOS has no way to tie a child's life to its parent's, so nothing needs the gap
// between fork and exec.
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
  if (request.standardInput >= 0) {
    if (int rc =
            ::posix_spawn_file_actions_adddup2(actions.get(), request.standardInput, STDIN_FILENO);
        rc != 0) {
      return rc;
    }
  }
  if (request.errorOutput >= 0) {
    if (int rc =
            ::posix_spawn_file_actions_adddup2(actions.get(), request.errorOutput, STDERR_FILENO);
        rc != 0) {
      return rc;
    }
  }
  if (request.standardOutput >= 0) {
    if (int rc = ::posix_spawn_file_actions_adddup2(actions.get(), request.standardOutput,
                                                    STDOUT_FILENO);
        rc != 0) {
      return rc;
    }
  }
  if (request.inherited >= 0) {
    if (int rc = ::posix_spawn_file_actions_addinherit_np(actions.get(), request.inherited);
        rc != 0) {
      return rc;
    }
  }
  return ::posix_spawn(&pid, request.path, actions.get(), attributes.get(), request.argv,
                       request.envp);
}

bool becomeChildSubreaper() {
  return false;  // macOS has no such thing: what an emulator leaves goes to launchd
}

}  // namespace quillfen
