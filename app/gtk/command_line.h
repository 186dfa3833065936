// handleCommandLine: the launcher's own options (--help, --version), read before anything starts.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <string>

#include "core/base/message.h"

namespace quillfen::gtk {

// The launcher's own options, read before any window or emulator: --help and --version print
// and answer 0; anything else given answers 2 with a short error; nothing given answers nothing,
// and the launcher starts.
// What --version tells of the emulator that a start would run now.
struct EngineFacts {
  // Absent: there is none.
  std::optional<std::filesystem::path> path;
  // Its own version line; absent when it printed none.
  std::optional<std::string> versionLine;
};

// Its texts come from `translator`; `findEngine` is asked only for --version.
std::optional<int> handleCommandLine(int argc, const char* const* argv, std::ostream& out,
                                     std::ostream& errors, const Translator& translator,
                                     const std::function<EngineFacts()>& findEngine);

}  // namespace quillfen::gtk
