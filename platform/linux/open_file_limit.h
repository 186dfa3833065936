#pragma once

// The open-file limit that the launcher needs, raised at its start where it can be.

#include <optional>

namespace quillfen::linux_platform {

// The fewest open files that the launcher starts with: GLib's wake-up pipes, GTK's display and
// fonts, the emulator's pipe, log and lock. Below it GLib ends the process with a message of its
// own that names no cause.
inline constexpr long kFewestOpenFiles = 64;

// Raises this process's limit on open files (ulimit -n) to kFewestOpenFiles when it is lower and
// the hard limit allows; answers the limit when it stays lower, else nothing.
std::optional<long> raiseOpenFileLimit();

}  // namespace quillfen::linux_platform
