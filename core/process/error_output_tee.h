#pragma once

// A child's standard error, passed on as it comes, with the last line worth keeping: the tee that
// Task reads it through.

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/base/error.h"
#include "core/base/message.h"
#include "core/process/file_descriptor.h"

namespace quillfen {

// Which lines of a child's standard error are worth keeping: the line as it is to be kept, or
// nothing. Called on the tee's thread.
using ErrorLineFilter = std::function<std::optional<std::string>(std::string_view line)>;
// Told each line of a child's standard error once it is whole (its first kLongestReadLine bytes;
// a last one without a line break at the end of the output), in order, on the tee's thread, and
// all of them before lastErrorLine has its answer once the output has ended.
using ErrorLineWatcher = std::function<void(std::string_view line)>;

// A child's standard error, passed on as it comes (to a log of its own, else to this process's
// standard error), with the last line that its filter keeps; a watcher is told every line. A thread
// of its own reads until every writer has closed the pipe.
class ErrorOutputTee {
  struct PassKey {};

 public:
  // The pipe; the child gets writeEnd() as its standard error. With a `log`, what the child
  // writes goes there, up to `logLimit` bytes. Without a `filter`, no line is kept.
  static Result<std::unique_ptr<ErrorOutputTee>> open(FileDescriptor log = FileDescriptor(),
                                                      std::size_t logLimit = 0,
                                                      ErrorLineFilter filter = {},
                                                      ErrorLineWatcher watcher = {});
  ErrorOutputTee(PassKey, FileDescriptor readEnd, FileDescriptor writeEnd, FileDescriptor log,
                 std::size_t logLimit, ErrorLineFilter filter, ErrorLineWatcher watcher);
  ErrorOutputTee(const ErrorOutputTee&) = delete;
  ErrorOutputTee& operator=(const ErrorOutputTee&) = delete;
  ~ErrorOutputTee();

  int writeEnd() const { return writeEnd_.get(); }
  // Once the child has its copy: closes this process's, and starts reading. A failure is told
  // with `whatFailed`, the caller's words for the start, and the system's reason.
  Result<void> start(const Message& whatFailed);
  // The last line read that the filter kept, once everything that the child wrote has been read
  // or `timeout` has passed (a child of the child may keep the pipe open for longer).
  std::string lastErrorLine(std::chrono::milliseconds timeout) const;

  // What of a line is looked at, in bytes: the rest of a longer one is left out.
  static constexpr std::size_t kLongestReadLine = 800;

 private:
  struct Shared;
  // On the tee's own thread, until every writer has closed the pipe.
  static void readUntilClosed(FileDescriptor readEnd, const std::shared_ptr<Shared>& shared);
  static void keep(std::string& last, const Shared& shared, const std::string& line);

  FileDescriptor readEnd_;
  FileDescriptor writeEnd_;
  std::shared_ptr<Shared> shared_;
};

}  // namespace quillfen
