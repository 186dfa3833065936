#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string_view>

#include "core/base/error.h"
#include "core/process/file_descriptor.h"

namespace quillfen {

// The few system calls that every caller would otherwise wrap alike: each retried after a
// signal, none allocating (the child's side of a fork uses them too).

// Writes all of `data`; false when the descriptor fails or is closed at the other end.
bool writeAll(int fd, std::string_view data);
// read(2); -1 only for a failure that is not an interruption.
ssize_t readRetrying(int fd, void* buffer, std::size_t size);
// Reaps the child `pid`; its wait status, or -1 when there is none to reap.
int reapChild(pid_t pid);

struct Pipe {
  FileDescriptor readEnd;
  FileDescriptor writeEnd;
};
// A pipe whose ends are close-on-exec from the start, so that no child started meanwhile by
// another thread inherits them.
Result<Pipe> closeOnExecPipe();

}  // namespace quillfen
