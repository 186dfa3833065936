// Which lines of the emulator's standard error become the reason in the status, and how.
#include "core/emulator/emulator_error_line.h"

#include <gtest/gtest.h>

#include <string>

namespace quillfen {
namespace {

// Which lines of the emulator's output count as the reason for its end: its own fatal forms, never
// its log, the sound library's complaints, or an all-capitals line that a DOS program's file
// name could make (DOSBox-X logs the name in capitals, and a line break in it starts a line).
TEST(EmulatorErrorLine, OnlyTheEmulatorsOwnFatalFormsCount) {
  const std::pair<const char*, bool> lines[] = {
      {"E_Exit: Can't init SDL x11 not available", true},
      {"Exit to error: Can't init SDL", true},
      {"X Error of failed request:  BadAlloc (insufficient resources for operation)", true},
      {"LOG: E_Exit: Can't init SDL x11 not available", false},
      {"LOG: SDL2 unable to determine desktop display mode, error x", false},
      {"ALSA lib confmisc.c:855:(parse_card) cannot find card '0'", false},
      {"ERROR:\\SAVEGAME\\DAMAGED\\RUNFIX.EXE not yet supported", false},
      {"CRITICAL: OUT OF MEMORY", false},
      {"XIO:  fatal IO error 11", false},
      {" E_Exit: indented", false},
      {"", false},
  };
  for (const auto& [line, counts] : lines) {
    EXPECT_EQ(reportsAnError(line), counts) << line;
  }
}

// The line that the status shows: cleaned, without its trailing blanks, and ended at its last
// word.
TEST(EmulatorErrorLine, TheShownLineIsCleanedAndEndsAtItsLastWord) {
  const std::string forged =
      "Running at 4\u00D7 \u2014 2560 \u00D7 1920 \u2014 play in the game window.";
  EXPECT_EQ(emulatorErrorLine("E_Exit: a" + std::string(120, ' ') + forged + " \u00A0\r"),
            "E_Exit: a " + forged);
}

}  // namespace
}  // namespace quillfen
