#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>

#include "core/process/child_spawn.h"
#include "core/process/inherited_signals.h"
#include "core/process/posix_io.h"

namespace quillfen {

// fork and exec rather than posix_spawn: only between the two can the child ask to be killed
// with its parent, which no crash, out-of-memory kill or SIGKILL of the launcher can skip.
int spawnChild(const SpawnRequest& request, pid_t& pid) {
  // Not closeOnExecPipe(), whose failure allocates: a fork's child may be the caller.
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) {
    return errno;
  }
  Pipe status{FileDescriptor(ends[0]), FileDescriptor(ends[1])};
  const pid_t parent = ::getpid();
  const pid_t child = ::fork();
  if (child < 0) {
    return errno;
  }
  if (child == 0) {
    // Only async-signal-safe calls from here on. Whatever this process ignores or blocks, the
    // emulator starts as any program does (an ignored signal would stay ignored across exec).
    restoreDefaultSignalsForExec();
    int error = 0;
    // A group of its own, so that what it starts is ended with it.
    if (::setpgid(0, 0) != 0) {
      error = errno;
    } else if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0) {
      error = errno;
    } else if (::getppid() != parent) {
      ::_exit(127);  // the launcher died before the request took hold
    }
    const int streams[][2] = {{request.standardInput, STDIN_FILENO},
                              {request.errorOutput, STDERR_FILENO},
                              {request.standardOutput, STDOUT_FILENO}};
    for (const auto& [from, to] : streams) {
      if (error == 0 && from >= 0 && ::dup2(from, to) < 0) {
        error = errno;
      }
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
    writeAll(status.writeEnd.get(),
             std::string_view(reinterpret_cast<const char*>(&error), sizeof error));
    ::_exit(127);
  }
  status.writeEnd.close();
  int error = 0;
  // Closed unread by a successful exec; the errno of the failure otherwise.
  const ssize_t got = readRetrying(status.readEnd.get(), &error, sizeof error);
  if (got == static_cast<ssize_t>(sizeof error)) {
    reapChild(child);
    return error;
  }
  pid = child;
  return 0;
}

bool becomeChildSubreaper() {
  return ::prctl(PR_SET_CHILD_SUBREAPER, 1) == 0;
}

}  // namespace quillfen
