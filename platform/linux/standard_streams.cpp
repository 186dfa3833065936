#include "platform/linux/standard_streams.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace quillfen::linux_platform {

void ensureStandardStreamsOpen() {
  for (int stream = STDIN_FILENO; stream <= STDERR_FILENO; ++stream) {
    if (::fcntl(stream, F_GETFD) != -1 || errno != EBADF) {
      continue;
    }
    // open() returns the lowest free descriptor, which is this one while the lower ones are open.
    const int fd = ::open("/dev/null", O_RDWR);
    if (fd >= 0 && fd != stream) {
      ::close(fd);
    }
  }
}

}  // namespace quillfen::linux_platform
