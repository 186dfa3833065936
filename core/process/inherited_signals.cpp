/*
 * Puts signal dispositions and the blocked mask into a known state, once for the launcher itself
 * and once for a forked child about to exec.
 */
#include "core/process/inherited_signals.h"

#include <signal.h>

namespace quillfen {

void resetInheritedSignalState() {
  struct sigaction defaults {};
  defaults.sa_handler = SIG_DFL;
  sigemptyset(&defaults.sa_mask);
  ::sigaction(SIGCHLD, &defaults, nullptr);
  struct sigaction ignored {};
  ignored.sa_handler = SIG_IGN;
  sigemptyset(&ignored.sa_mask);
  ::sigaction(SIGXFSZ, &ignored, nullptr);
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
}

void restoreDefaultSignalsForExec() {
  struct sigaction defaults {};
  defaults.sa_handler = SIG_DFL;
  // SIGKILL and SIGSTOP refuse any change; that failure is ignored, so the loop simply goes on.
  for (int signal = 1; signal < NSIG; ++signal) {
    ::sigaction(signal, &defaults, nullptr);
  }
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
}

}  // namespace quillfen
