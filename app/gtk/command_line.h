#pragma once

#include <optional>
#include <ostream>

namespace quillfen::gtk {

// The launcher's own options, read before any window or emulator: --help and --version print
// and answer 0; anything else given answers 2 with a short error; nothing given answers nothing,
// and the launcher starts.
std::optional<int> handleCommandLine(int argc, const char* const* argv, std::ostream& out,
                                     std::ostream& errors);

}  // namespace quillfen::gtk
