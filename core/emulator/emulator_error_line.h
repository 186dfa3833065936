#pragma once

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

// `line` as it may be shown inside a status sentence: valid UTF-8 (see validUtf8), without
// control characters (C0, DEL and C1) and without format characters (isFormatCharacter: among
// them those that reorder the text around them, U+202A to U+202E, U+2066 to U+2069, U+200E,
// U+200F and U+061C, and the invisible ones, U+200B, U+2060, U+FEFF, …), with each run of white
// space (isWhiteSpace: tabs and line breaks too) as one space, so that no spaces push a forged
// sentence onto a line of its own. Taking one out never makes another: the result, cleaned
// again, is the same.
std::string cleanedReason(std::string_view line);

// `line` at most `longest` bytes and "…" long: cut after its last whole word that fits (a word
// longer than half of that is cut inside, never inside a UTF-8 sequence), without the spaces and
// the commas, colons or semicolons before the cut. A line that fits stays as it is.
std::string shortenedLine(std::string_view line, std::size_t longest);

}  // namespace quillfen
