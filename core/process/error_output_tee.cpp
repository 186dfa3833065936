#include "core/process/error_output_tee.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "core/base/launcher_error.h"
#include "core/process/posix_io.h"

namespace quillfen {

struct ErrorOutputTee::Shared {
  // The log that the output goes to; without one it goes to this process's standard error.
  FileDescriptor log;
  std::size_t logLimit = 0;
  std::size_t logged = 0;
  ErrorLineFilter filter;
  // Called on the tee's thread only, never under `mutex`.
  ErrorLineWatcher watcher;
  std::mutex mutex;
  std::condition_variable closed;
  bool done = false;
  std::string current;  // the line being read
  std::string last;     // the last complete line that the filter kept
};

void ErrorOutputTee::keep(std::string& last, const Shared& shared, const std::string& line) {
  if (!shared.filter) {
    return;
  }
  if (std::optional<std::string> kept = shared.filter(line)) {
    last = std::move(*kept);
  }
}

void ErrorOutputTee::readUntilClosed(FileDescriptor readEnd,
                                     const std::shared_ptr<Shared>& shared) {
  // A write to a standard error that nobody reads any more fails here instead of ending the
  // launcher with SIGPIPE.
  // So does a write past the file-size limit (ulimit -f) to the log.
  sigset_t pipe;
  sigemptyset(&pipe);
  sigaddset(&pipe, SIGPIPE);
  sigaddset(&pipe, SIGXFSZ);
  ::pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
  char buffer[4096];
  std::vector<std::string> whole;
  for (;;) {
    const ssize_t got = readRetrying(readEnd.get(), buffer, sizeof buffer);
    if (got <= 0) {
      break;
    }
    if (!shared->log.valid()) {
      // Our own standard error may be gone; the line is still kept.
      writeAll(STDERR_FILENO, std::string_view(buffer, static_cast<std::size_t>(got)));
    } else if (shared->logged < shared->logLimit) {
      // Bounded: an emulator that floods its output fills no disk.
      const std::size_t room = shared->logLimit - shared->logged;
      const std::size_t size = std::min(room, static_cast<std::size_t>(got));
      writeAll(shared->log.get(), std::string_view(buffer, size));
      shared->logged += size;
      if (shared->logged == shared->logLimit) {
        static constexpr std::string_view kCut =
            "\n[The rest of this start's output is left out.]\n";
        writeAll(shared->log.get(), kCut);
      }
    }
    {
      std::lock_guard lock(shared->mutex);
      for (ssize_t i = 0; i < got; ++i) {
        // A carriage return ends a line as a line feed does: what follows it would otherwise be
        // shown as a line of its own, or drawn over the reason.
        if (buffer[i] == '\n' || buffer[i] == '\r') {
          keep(shared->last, *shared, shared->current);
          if (shared->watcher) {
            whole.push_back(shared->current);
          }
          shared->current.clear();
        } else if (shared->current.size() < kLongestReadLine) {
          shared->current += buffer[i];
        }
      }
    }
    // Outside the lock: a watcher that takes its time never holds up the end's last line.
    for (const std::string& line : whole) {
      shared->watcher(line);
    }
    whole.clear();
  }
  readEnd.close();
  shared->log.close();
  std::string rest;
  {
    std::lock_guard lock(shared->mutex);
    rest = shared->current;
  }
  if (shared->watcher && !rest.empty()) {
    shared->watcher(rest);
  }
  std::lock_guard lock(shared->mutex);
  keep(shared->last, *shared, shared->current);
  shared->done = true;
  shared->closed.notify_all();
}

ErrorOutputTee::ErrorOutputTee(PassKey, FileDescriptor readEnd, FileDescriptor writeEnd,
                               FileDescriptor log, std::size_t logLimit, ErrorLineFilter filter,
                               ErrorLineWatcher watcher)
    : readEnd_(std::move(readEnd)),
      writeEnd_(std::move(writeEnd)),
      shared_(std::make_shared<Shared>()) {
  shared_->log = std::move(log);
  shared_->logLimit = logLimit;
  shared_->filter = std::move(filter);
  shared_->watcher = std::move(watcher);
}

Result<std::unique_ptr<ErrorOutputTee>> ErrorOutputTee::open(FileDescriptor log,
                                                             std::size_t logLimit,
                                                             ErrorLineFilter filter,
                                                             ErrorLineWatcher watcher) {
  auto made = closeOnExecPipe();
  if (!made) {
    return made.error();
  }
  Pipe ends = std::move(made).value();
  return std::make_unique<ErrorOutputTee>(PassKey{}, std::move(ends.readEnd),
                                          std::move(ends.writeEnd), std::move(log), logLimit,
                                          std::move(filter), std::move(watcher));
}

ErrorOutputTee::~ErrorOutputTee() = default;

Result<void> ErrorOutputTee::start(const Message& whatFailed) {
  writeEnd_.close();
  try {
    std::thread(readUntilClosed, std::move(readEnd_), shared_).detach();
  } catch (const std::system_error& failure) {
    return systemError(failure.code().value(), whatFailed);
  }
  return {};
}

std::string ErrorOutputTee::lastErrorLine(std::chrono::milliseconds timeout) const {
  std::unique_lock lock(shared_->mutex);
  shared_->closed.wait_for(lock, timeout, [&] { return shared_->done; });
  std::string last = shared_->last;
  if (!shared_->done) {
    keep(last, *shared_, shared_->current);
  }
  return last;
}

}  // namespace quillfen
