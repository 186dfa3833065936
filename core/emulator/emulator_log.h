#pragma once

// The emulator's log files in the log folder: this start's, opened bounded, and the two before.

#include <sys/types.h>

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string_view>

#include "core/base/error.h"
#include "core/process/file_descriptor.h"

namespace quillfen {

// This start's log; the two starts before it keep theirs as dosbox.1.log and dosbox.2.log.
inline constexpr std::string_view kEmulatorLogName = "dosbox.log";
inline constexpr int kKeptLogs = 3;
// What one start may write; the rest of its output is left out.
inline constexpr std::size_t kLogBytesPerStart = 1024 * 1024;

struct EmulatorLog {
  FileDescriptor file;  // open for writing, close-on-exec
  std::filesystem::path path;
  // The file itself, which later starts move to other names.
  dev_t device = 0;
  ino_t inode = 0;
};

// Where the log (`device`, `inode`) first made as `path` is now: its own name, or the older name
// that later starts have moved it to; absent once it has been moved out of the kept ones.
std::optional<std::filesystem::path> currentLogPath(const std::filesystem::path& path, dev_t device,
                                                    ino_t inode);

// A new, empty log for a start in `folder` (made when missing, the user's alone), after each
// earlier start's log has moved one place down and the oldest has gone. Fails with the reason
// when the folder cannot be made or opened, and with foreignLogFolder when another user could
// change it, its way or a link on it (folder_trust.h); then nothing is made there.
Result<EmulatorLog> openEmulatorLog(const std::filesystem::path& folder);

}  // namespace quillfen
