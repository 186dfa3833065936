#include "core/emulator_failure.h"

#include <string.h>

namespace quillfen {

std::string emulatorFailureText(const ExitOutcome& outcome) {
  std::string text = "DOSBox stopped with an error (";
  if (outcome.signalled) {
    text += "signal " + std::to_string(outcome.code);
    // Main thread only, where strsignal's buffer is not shared.
    if (const char* name = ::strsignal(outcome.code); name != nullptr) {
      text += ", ";
      text += name;
    }
  } else {
    text += "exit status " + std::to_string(outcome.code);
  }
  text += ")";
  std::string reason = outcome.lastErrorLine;
  while (!reason.empty() && reason.back() == '.') {
    reason.pop_back();
  }
  if (!reason.empty()) {
    text += ": " + reason;
  }
  text += ". Click Play to launch again.";
  return text;
}

}  // namespace quillfen
