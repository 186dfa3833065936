#pragma once

// Which lines of the emulator's standard error tell why it ended, and how the status shows one.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace quillfen {

// Whether a line of the emulator's output reports the error that ended it, as opposed to its
// running log: DOSBox-X's fatal "E_Exit: …" (every SDL failure at its start among them), DOSBox
// 0.74's "Exit to error: …" and Xlib's "X Error of failed request: …". Never DOSBox-X's "LOG: …"
// lines, which name errors that it goes on from, nor the sound library's complaints that every
// start without a sound card prints.
//
// A DOS program can start a line of its own in that output (a file name with a line break in a
// log message), but DOSBox-X gives it in capitals: so no all-capitals opening counts (SDL's
// "ERROR:", Xlib's "XIO:"), and those failures point to the log instead.
bool reportsAnError(std::string_view line);

// Longest error line kept for the status, in bytes; a longer one is cut at a word.
inline constexpr std::size_t kLongestErrorLine = 200;

// A raw line of the emulator's standard error as the status may show it (trailing blanks gone,
// cleaned, at most kLongestErrorLine bytes and "…"), when it reports an error; else nothing. The
// filter that the emulator's Task gets.
std::optional<std::string> emulatorErrorLine(std::string_view line);

}  // namespace quillfen
