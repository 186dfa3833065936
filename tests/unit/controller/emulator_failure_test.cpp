// The status text for an emulator that ended by itself with a failure, as the player reads it.
#include "core/controller/emulator_failure.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <optional>
#include <string>

namespace quillfen {
namespace {

namespace fs = std::filesystem;

// The detail that the text gives: the emulator's own last line when it wrote one that reports an
// error, else where its log is, else why it has none, else nothing more; a signal by its number
// and the system's name of it.
// A line's own closing full stops go, so that the sentence ends once. (SIGSEGV's name is the same
// on every platform that the launcher runs on.)
TEST(EmulatorFailureText, TellsTheStatusOrSignalWithTheLineOrTheLog) {
  const fs::path log = "/home/ann/.local/state/Quillfen/dosbox.1.log";
  const std::string refused =
      "The log folder /home/ann/.local/state/Quillfen belongs to another user or others may write "
      "to it";
  struct Case {
    const char* name;
    ExitOutcome outcome;
    std::optional<fs::path> log;
    std::string text;
    std::optional<std::string> noLog = std::nullopt;
  };
  const Case cases[] = {
      {"a status and a line, which wins over the log",
       {false, 1, false, "E_Exit: No memory"},
       log,
       "DOSBox stopped with an error (exit status 1): E_Exit: No memory. Click Play to launch "
       "again."},
      {"a status and the log",
       {false, 7, false, ""},
       log,
       "DOSBox stopped with an error (exit status 7). Its full log is in "
       "/home/ann/.local/state/Quillfen/dosbox.1.log. Click Play to launch again."},
      {"a status alone",
       {false, 255, false, ""},
       std::nullopt,
       "DOSBox stopped with an error (exit status 255). Click Play to launch again."},
      {"a signal and a line",
       {true, SIGSEGV, false, "Exit to error: bad state"},
       std::nullopt,
       "DOSBox stopped with an error (signal 11, Segmentation fault): Exit to error: bad state. "
       "Click Play to launch again."},
      {"a signal and the log",
       {true, SIGSEGV, false, ""},
       log,
       "DOSBox stopped with an error (signal 11, Segmentation fault). Its full log is in "
       "/home/ann/.local/state/Quillfen/dosbox.1.log. Click Play to launch again."},
      {"a signal alone",
       {true, SIGSEGV, false, ""},
       std::nullopt,
       "DOSBox stopped with an error (signal 11, Segmentation fault). Click Play to launch again."},
      {"a line's closing full stops",
       {false, 1, false, "E_Exit: Cannot open file..."},
       std::nullopt,
       "DOSBox stopped with an error (exit status 1): E_Exit: Cannot open file. Click Play to "
       "launch again."},
      {"a line of full stops only: none",
       {false, 1, false, "..."},
       log,
       "DOSBox stopped with an error (exit status 1). Its full log is in "
       "/home/ann/.local/state/Quillfen/dosbox.1.log. Click Play to launch again."},
      {"a status and why there is no log",
       {false, 3, false, ""},
       std::nullopt,
       "DOSBox stopped with an error (exit status 3). No log was kept: " + refused +
           ". Click Play to launch again.",
       refused},
      {"a signal and why there is no log",
       {true, SIGSEGV, false, ""},
       std::nullopt,
       "DOSBox stopped with an error (signal 11, Segmentation fault). No log was kept: " + refused +
           ". Click Play to launch again.",
       refused},
      {"a line, which wins over why there is no log",
       {false, 1, false, "E_Exit: No memory"},
       std::nullopt,
       "DOSBox stopped with an error (exit status 1): E_Exit: No memory. Click Play to launch "
       "again.",
       refused},
      {"a line with slots of the text's own",
       {true, SIGSEGV, false, "E_Exit: {status} {path}"},
       log,
       "DOSBox stopped with an error (signal 11, Segmentation fault): E_Exit: {status} {path}. "
       "Click Play to launch again."},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(emulatorFailureText(c.outcome, c.log, c.noLog).in(untranslated()), c.text) << c.name;
  }
}

}  // namespace
}  // namespace quillfen
