#include "core/process/run_and_read.h"

#include <poll.h>

#include <algorithm>
#include <array>
#include <cerrno>

#include "core/process/argument_vector.h"
#include "core/process/contained_child.h"
#include "core/process/posix_io.h"

namespace quillfen {

namespace {

// 0 once `fd` has something to read or has been closed at the other end; ETIMEDOUT when `until`
// comes first, the errno of a failed wait otherwise.
int waitReadable(int fd, std::chrono::steady_clock::time_point until) {
  for (;;) {
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      return ETIMEDOUT;
    }
    pollfd ready{fd, POLLIN, 0};
    // poll takes an int of milliseconds: a long wait is waited in steps.
    const int polled =
        ::poll(&ready, 1, static_cast<int>(std::min<long long>(left.count(), 60000)));
    if (polled > 0) {
      return 0;
    }
    if (polled < 0 && errno != EINTR) {
      return errno;
    }
  }
}

}  // namespace

RunOutput runAndRead(const std::vector<std::string>& argv, std::chrono::milliseconds deadline,
                     std::size_t limit) {
  RunOutput run;
  if (argv.empty()) {
    run.error = std::error_code(EINVAL, std::generic_category());
    return run;
  }
  const auto until = std::chrono::steady_clock::now() + deadline;
  const ArgumentVector arguments(argv);
  FileDescriptor output;
  // After `output`, so that it is ended while its output is still open: nothing that it runs
  // meets a closed pipe.
  ContainedChild child;
  if (const int failed = child.start(arguments.data(), output); failed != 0) {
    run.error = std::error_code(failed, std::generic_category());
    return run;
  }
  std::array<char, 4096> buffer{};
  while (run.text.size() < limit) {
    if (const int failed = waitReadable(output.get(), until); failed != 0) {
      run.error = std::error_code(failed, std::generic_category());
      return run;
    }
    const ssize_t got =
        readRetrying(output.get(), buffer.data(), std::min(buffer.size(), limit - run.text.size()));
    if (got < 0) {
      run.error = std::error_code(errno, std::generic_category());
      return run;
    }
    if (got == 0) {
      return run;
    }
    run.text.append(buffer.data(), static_cast<std::size_t>(got));
  }
  run.cut = true;
  return run;
}

}  // namespace quillfen
