#include "core/process/posix_io.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "core/base/launcher_error.h"

namespace quillfen {

bool writeAll(int fd, std::string_view data) {
  while (!data.empty()) {
    const ssize_t written = ::write(fd, data.data(), data.size());
    if (written < 0 && errno == EINTR) {
      continue;
    }
    if (written <= 0) {
      return false;
    }
    data.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

ssize_t readRetrying(int fd, void* buffer, std::size_t size) {
  ssize_t got = 0;
  while ((got = ::read(fd, buffer, size)) < 0 && errno == EINTR) {
  }
  return got;
}

int reapChild(pid_t pid) {
  int status = 0;
  pid_t reaped = 0;
  while ((reaped = ::waitpid(pid, &status, 0)) < 0 && errno == EINTR) {
  }
  return reaped == pid ? status : -1;
}

Result<Pipe> closeOnExecPipe() {
  int ends[2];
#if defined(__APPLE__)
  // macOS has no pipe2. The launcher starts its children from the main thread only, after the
  // pipe is set up, so no child can inherit an end between the calls.
  if (::pipe(ends) != 0) {
    return systemError(errno, Message("Cannot make a pipe"));
  }
  Pipe pipe{FileDescriptor(ends[0]), FileDescriptor(ends[1])};
  if (::fcntl(ends[0], F_SETFD, FD_CLOEXEC) != 0 || ::fcntl(ends[1], F_SETFD, FD_CLOEXEC) != 0) {
    return systemError(errno, Message("Cannot make a pipe"));
  }
  return pipe;
#else
  if (::pipe2(ends, O_CLOEXEC) != 0) {
    return systemError(errno, Message("Cannot make a pipe"));
  }
  return Pipe{FileDescriptor(ends[0]), FileDescriptor(ends[1])};
#endif
}

}  // namespace quillfen
