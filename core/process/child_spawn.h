#pragma once

// How a child process is started, in a process group of its own: spawnChild(request, pid).

#include <sys/types.h>

namespace quillfen {

// What a child gets at its start, all prepared before it is made: the child's side runs between
// fork and exec, where nothing may allocate.
struct SpawnRequest {
  const char* path = nullptr;
  char* const* argv = nullptr;
  char* const* envp = nullptr;
  // Becomes the child's standard input; -1 leaves it inherited.
  int standardInput = -1;
  // Becomes the child's standard error; -1 leaves it inherited.
  int errorOutput = -1;
  // Becomes the child's standard output; -1 leaves it inherited.
  int standardOutput = -1;
  // A close-on-exec descriptor that the child keeps open at the same number; -1 for none.
  int inherited = -1;
};

// Starts the child as the leader of a process group of its own, with no blocked signals and the
// default action for every signal, whatever this process's own set-up. On Linux it gets SIGKILL
// when this thread's process dies. Answers 0 and sets `pid`, or the errno of the failure (an exec
// failure too). On Linux it allocates nothing, so a fork's child may call it too.
int spawnChild(const SpawnRequest& request, pid_t& pid);

// Makes this process, for the rest of its life, the one that the orphans among its descendants
// are handed to (a child subreaper) instead of the system's first process. False where the
// system has no such thing (macOS) or refuses.
bool becomeChildSubreaper();

}  // namespace quillfen
