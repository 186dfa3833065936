#pragma once

// A program started to be read from, with all that it starts: ended and reaped when the
// ContainedChild goes. What runAndRead runs; Linux and macOS each have their own.

#include <sys/types.h>

#include "core/process/file_descriptor.h"

namespace quillfen {

class ContainedChild {
 public:
  ContainedChild() = default;
  ContainedChild(const ContainedChild&) = delete;
  ContainedChild& operator=(const ContainedChild&) = delete;
  // Kills what still runs of it, and reaps.
  ~ContainedChild();

  // Starts `argv` (argv[0] its path; this process's environment) with standard input from
  // /dev/null and its standard output and standard error into one pipe, whose read end `output`
  // gets. Answers 0, or the errno of the failure (an exec failure too). Once only.
  int start(char* const* argv, FileDescriptor& output);

 private:
  pid_t pid_ = -1;
  // Linux: closed to tell the keeper that the run is over.
  FileDescriptor done_;
};

}  // namespace quillfen
