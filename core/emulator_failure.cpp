#include "core/emulator_failure.h"

#include <string>

#include "core/system_reason.h"

namespace quillfen {

namespace {

// Each one a whole sentence, so that a translation can order it as its language does.
Message withStatus(bool hasLine) {
  if (hasLine) {
    return Message(
        // TRANSLATORS: {line} is the emulator's own last message, in English.
        "DOSBox stopped with an error (exit status {status}): {line}. Click Play to launch again.");
  }
  return Message(
      "DOSBox stopped with an error (exit status {status}). Click Play to launch again.");
}

Message withSignal(bool hasLine) {
  if (hasLine) {
    return Message(
        // TRANSLATORS: {name} is the system's name of the signal, such as "Segmentation fault";
        // {line} is the emulator's own last message, in English.
        "DOSBox stopped with an error (signal {signal}, {name}): {line}. Click Play to launch "
        "again.");
  }
  return Message(
      // TRANSLATORS: {name} is the system's name of the signal, such as "Segmentation fault".
      "DOSBox stopped with an error (signal {signal}, {name}). Click Play to launch again.");
}

}  // namespace

Message emulatorFailureText(const ExitOutcome& outcome) {
  std::string line = outcome.lastErrorLine;
  while (!line.empty() && line.back() == '.') {
    line.pop_back();
  }
  const bool hasLine = !line.empty();
  if (!outcome.signalled) {
    return withStatus(hasLine)
        .with("status", std::to_string(outcome.code))
        .with("line", std::move(line));
  }
  return withSignal(hasLine)
      .with("signal", std::to_string(outcome.code))
      .with("name", systemSignalName(outcome.code))
      .with("line", std::move(line));
}

}  // namespace quillfen
