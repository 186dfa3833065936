#pragma once

namespace quillfen {

// First thing in main, before any thread: undoes what the parent may have left that would change
// how the launcher watches its emulators. SIGCHLD ignored makes the system reap children by
// itself, so that their exit status is lost and a failure reads as a clean stop; a blocked signal
// would never reach the launcher's own handlers.
void resetInheritedSignalState();

}  // namespace quillfen
