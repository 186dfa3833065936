#pragma once

#include "core/message.h"
#include "core/task.h"

namespace quillfen {

// The status text for an emulator that ended by itself with a failure: its exit status or signal,
// and the last line that it wrote to its standard error, when it wrote one.
Message emulatorFailureText(const ExitOutcome& outcome);

}  // namespace quillfen
