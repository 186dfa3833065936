#pragma once

// The signal set-up that the launcher undoes at its start, and that its children start without.

namespace quillfen {

// First thing in main, before any thread: undoes what the parent may have left that would change
// how the launcher watches its emulators. SIGCHLD ignored makes the system reap children by
// itself, so that their exit status is lost and a failure reads as a clean stop; a blocked signal
// would never reach the launcher's own handlers.
//
// It also ignores SIGXFSZ, on every thread at once: under a file-size limit (ulimit -f) a write
// then fails with EFBIG, which the launcher reports, instead of ending it in the middle of the
// write with its temporary file left behind. Its emulators start with the default again.
void resetInheritedSignalState();

// In a child between fork and exec (async-signal-safe): every signal to its default and none
// blocked, so that what it runs starts as any program does (an ignored signal would stay
// ignored across exec).
void restoreDefaultSignalsForExec();

}  // namespace quillfen
