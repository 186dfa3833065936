#pragma once

namespace quillfen {

// The two kinds of characters that a shown text must not carry as they are, from Unicode 15 (as
// GLib 2.74 on Debian 12 has it). A table here rather than a library's: the core includes none.

// Unicode's format characters (general category Cf): invisible, yet they join, hide or reorder
// the letters around them (U+200B, U+200D, U+2060, U+FEFF, U+00AD, the bidirectional controls,
// the tag characters, …).
bool isFormatCharacter(char32_t c);

// White space: the space separators (Zs, such as U+0020, U+00A0, U+3000), the line and
// paragraph separators U+2028 and U+2029, and the controls that Unicode counts as white space
// (U+0009 to U+000D, U+0085).
bool isWhiteSpace(char32_t c);

}  // namespace quillfen
