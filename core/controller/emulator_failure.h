#pragma once

// The status text for an emulator that ended by itself with a failure.

#include <filesystem>
#include <optional>

#include "core/base/message.h"
#include "core/process/task.h"

namespace quillfen {

// The status text for an emulator that ended by itself with a failure: its exit status or signal,
// and the last line that it wrote that reports an error; without one, where its `log` is, when it
// had one, or why it had none (`noLog`: the reason, shown as it is), when its folder was refused.
Message emulatorFailureText(const ExitOutcome& outcome,
                            const std::optional<std::filesystem::path>& log = std::nullopt,
                            std::optional<std::string> noLog = std::nullopt);

}  // namespace quillfen
