#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "core/error.h"
#include "core/file_descriptor.h"

namespace quillfen {

// A child's standard error, passed on as it comes (to a log of its own, else to this process's
// standard error), with its last line that reports an error kept for the status text. A thread of
// its own reads until every writer has closed the pipe.
class ErrorOutputTee {
  struct PassKey {};

 public:
  // The pipe; the child gets writeEnd() as its standard error. With a `log`, what the child
  // writes goes there, up to kLogBytesPerStart.
  static Result<std::unique_ptr<ErrorOutputTee>> open(FileDescriptor log = FileDescriptor());
  ErrorOutputTee(PassKey, FileDescriptor readEnd, FileDescriptor writeEnd, FileDescriptor log);
  ErrorOutputTee(const ErrorOutputTee&) = delete;
  ErrorOutputTee& operator=(const ErrorOutputTee&) = delete;
  ~ErrorOutputTee();

  int writeEnd() const { return writeEnd_.get(); }
  // Once the child has its copy: closes this process's, and starts reading.
  Result<void> start();
  // The last non-empty line read that reports an error, once everything that the child wrote has
  // been read or `timeout` has passed (a child of the child may keep the pipe open for longer).
  std::string lastErrorLine(std::chrono::milliseconds timeout) const;

  // Longest kept line, in bytes; a longer one is cut at a word, with "…" at the end.
  static constexpr std::size_t kLongestLine = 200;

 private:
  struct Shared;
  // On the tee's own thread, until every writer has closed the pipe.
  static void readUntilClosed(FileDescriptor readEnd, const std::shared_ptr<Shared>& shared);
  static void keep(std::string& last, const std::string& line);

  FileDescriptor readEnd_;
  FileDescriptor writeEnd_;
  std::shared_ptr<Shared> shared_;
};

}  // namespace quillfen
