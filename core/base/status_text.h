#pragma once

// What a text from outside the launcher (an emulator's line, a file name, a program's output)
// becomes before it is shown inside a status sentence or printed to the player's terminal:
// cleanedReason("a\x1B[2J  b") is "a[2J b"; shortenedLine cuts a long one at a word.

#include <cstddef>
#include <string>
#include <string_view>

namespace quillfen {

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
