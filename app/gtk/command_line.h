#pragma once

#include <optional>
#include <ostream>

#include "core/message.h"

namespace quillfen::gtk {

// The launcher's own options, read before any window or emulator: --help and --version print
// and answer 0; anything else given answers 2 with a short error; nothing given answers nothing,
// and the launcher starts.
// Its texts come from `translator`.
std::optional<int> handleCommandLine(int argc, const char* const* argv, std::ostream& out,
                                     std::ostream& errors, const Translator& translator);

}  // namespace quillfen::gtk
