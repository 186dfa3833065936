/*
 * Lifts the soft limit on descriptors and never lowers it; a failing getrlimit gives the same
 * empty answer as a limit that is already high enough.
 */
#include "platform/linux/open_file_limit.h"

#include <sys/resource.h>

namespace quillfen::linux_platform {

std::optional<long> raiseOpenFileLimit() {
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY ||
      limit.rlim_cur >= static_cast<rlim_t>(kFewestOpenFiles)) {
    return std::nullopt;
  }
  // Soft 32 with hard 4096 becomes 64.
  if (limit.rlim_max == RLIM_INFINITY || limit.rlim_max >= static_cast<rlim_t>(kFewestOpenFiles)) {
    limit.rlim_cur = static_cast<rlim_t>(kFewestOpenFiles);
    if (::setrlimit(RLIMIT_NOFILE, &limit) == 0) {
      return std::nullopt;
    }
  }
  return static_cast<long>(limit.rlim_cur);
}

}  // namespace quillfen::linux_platform
