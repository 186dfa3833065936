#include "core/controller/emulator_failure.h"

#include <string>

#include "core/base/system_reason.h"

namespace quillfen {

namespace {

enum class Detail { none, line, log, noLog };

// Each one a whole sentence, so that a translation can order it as its language does.
Message withStatus(Detail detail) {
  switch (detail) {
    case Detail::line:
      return Message(
          // TRANSLATORS: {status} is the emulator's exit status, a number; {line} is the
          // emulator's own last message, in English.
          "DOSBox stopped with an error (exit status {status}): {line}. Click Play to launch "
          "again.");
    case Detail::log:
      return Message(
          // TRANSLATORS: {status} is the emulator's exit status, a number; {path} is the file
          // in which the emulator's own messages are kept.
          "DOSBox stopped with an error (exit status {status}). Its full log is in {path}. Click "
          "Play to launch again.");
    case Detail::noLog:
      return Message(
          // TRANSLATORS: {status} is the emulator's exit status, a number; {reason} is why the
          // launcher could not keep the emulator's log, such as "The log folder … belongs to
          // another user or others may write to it".
          "DOSBox stopped with an error (exit status {status}). No log was kept: {reason}. Click "
          "Play to launch again.");
    case Detail::none:
      break;
  }
  return Message(
      // TRANSLATORS: {status} is the emulator's exit status, a number.
      "DOSBox stopped with an error (exit status {status}). Click Play to launch again.");
}

Message withSignal(Detail detail) {
  switch (detail) {
    case Detail::line:
      return Message(
          // TRANSLATORS: {signal} is the number of the signal that ended the emulator, {name}
          // the system's name of it, such as "Segmentation fault"; {line} is the emulator's own
          // last message, in English.
          "DOSBox stopped with an error (signal {signal}, {name}): {line}. Click Play to launch "
          "again.");
    case Detail::log:
      return Message(
          // TRANSLATORS: {signal} is the number of the signal that ended the emulator, {name}
          // the system's name of it, such as "Segmentation fault"; {path} is the file in which the
          // emulator's own messages are kept.
          "DOSBox stopped with an error (signal {signal}, {name}). Its full log is in {path}. "
          "Click Play to launch again.");
    case Detail::noLog:
      return Message(
          // TRANSLATORS: {signal} is the number of the signal that ended the emulator, {name}
          // the system's name of it, such as "Segmentation fault"; {reason} is why the launcher
          // could not keep the emulator's log.
          "DOSBox stopped with an error (signal {signal}, {name}). No log was kept: {reason}. "
          "Click Play to launch again.");
    case Detail::none:
      break;
  }
  return Message(
      // TRANSLATORS: {signal} is the number of the signal that ended the emulator, {name} the
      // system's name of it, such as "Segmentation fault".
      "DOSBox stopped with an error (signal {signal}, {name}). Click Play to launch again.");
}

}  // namespace

Message emulatorFailureText(const ExitOutcome& outcome,
                            const std::optional<std::filesystem::path>& log,
                            std::optional<std::string> noLog) {
  std::string line = outcome.lastErrorLine;
  while (!line.empty() && line.back() == '.') {
    line.pop_back();
  }
  const Detail detail = !line.empty() ? Detail::line
                        : log         ? Detail::log
                        : noLog       ? Detail::noLog
                                      : Detail::none;
  Message text = outcome.signalled
                     ? withSignal(detail)
                           .with("signal", std::to_string(outcome.code))
                           .withSystemWording("name", systemSignalName(outcome.code))
                     : withStatus(detail).with("status", std::to_string(outcome.code));
  if (detail == Detail::line) {
    text.with("line", std::move(line));
  } else if (detail == Detail::log) {
    text.withFileName("path", log->string());
  } else if (detail == Detail::noLog) {
    text.with("reason", std::move(*noLog));
  }
  return text;
}

}  // namespace quillfen
