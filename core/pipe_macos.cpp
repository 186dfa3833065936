#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "core/launcher_error.h"
#include "core/posix_io.h"

namespace quillfen {

// macOS has no pipe2. The launcher starts its children from the main thread only, after the pipe
// is set up, so no child can inherit an end between the two calls.
Result<Pipe> closeOnExecPipe() {
  int ends[2];
  if (::pipe(ends) != 0) {
    return systemError(errno, Message("Cannot make a pipe"));
  }
  Pipe pipe{FileDescriptor(ends[0]), FileDescriptor(ends[1])};
  if (::fcntl(ends[0], F_SETFD, FD_CLOEXEC) != 0 || ::fcntl(ends[1], F_SETFD, FD_CLOEXEC) != 0) {
    return systemError(errno, Message("Cannot make a pipe"));
  }
  return pipe;
}

}  // namespace quillfen
