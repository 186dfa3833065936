#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

#include "core/process/child_spawn.h"
#include "core/process/contained_child.h"
#include "core/process/posix_io.h"

extern char** environ;

namespace quillfen {

// macOS has no subreaper: the program's own group is what can be ended.
int ContainedChild::start(char* const* argv, FileDescriptor& output) {
  auto made = closeOnExecPipe();
  if (!made) {
    return made.error().code.value();
  }
  FileDescriptor input(::open("/dev/null", O_RDONLY | O_CLOEXEC));
  if (!input.valid()) {
    return errno;
  }
  Pipe out = std::move(made).value();
  SpawnRequest spawn;
  spawn.path = argv[0];
  spawn.argv = argv;
  spawn.envp = environ;
  spawn.standardInput = input.get();
  spawn.standardOutput = out.writeEnd.get();
  spawn.errorOutput = out.writeEnd.get();
  pid_t pid = -1;
  if (const int failed = spawnChild(spawn, pid); failed != 0) {
    return failed;
  }
  pid_ = pid;
  output = std::move(out.readEnd);
  return 0;
}

ContainedChild::~ContainedChild() {
  if (pid_ > 0) {
    // Not reaped yet, so the group's number is still its own.
    ::kill(-pid_, SIGKILL);
    reapChild(pid_);
  }
}

}  // namespace quillfen
