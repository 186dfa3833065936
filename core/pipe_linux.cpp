/*
 * Makes a pipe whose ends are close-on-exec from the start, so no program started meanwhile by
 * another thread inherits them.
 */
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "core/launcher_error.h"
#include "core/posix_io.h"

namespace quillfen {

Result<Pipe> closeOnExecPipe() {
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) {
    return systemError(errno, Message("Cannot make a pipe"));
  }
  return Pipe{FileDescriptor(ends[0]), FileDescriptor(ends[1])};
}

}  // namespace quillfen
