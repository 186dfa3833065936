/*
 * Repeats write, read and waitpid calls that a signal interrupted, so callers need not handle
 * EINTR.
 */
#include "core/posix_io.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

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
    // A write may be partial: if 4 of 10 bytes went out, the next round sends the other 6.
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
  // The raw wait status, not an exit code: exit(1) gives 256 on Linux.
  return reaped == pid ? status : -1;
}

}  // namespace quillfen
