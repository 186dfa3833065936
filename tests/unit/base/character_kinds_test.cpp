// The launcher's own tables of format characters and white space, held against GLib's Unicode
// data, which the core may not use.
#include "core/base/character_kinds.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <string>

namespace quillfen {
namespace {

std::string hex(char32_t c) {
  char text[16];
  g_snprintf(text, sizeof text, "U+%04X", static_cast<unsigned>(c));
  return text;
}

// Every code point, so that a range that is cut short, runs over or is missing (a newer Unicode in
// a newer GLib) shows by its first code point.
TEST(CharacterKinds, TheTablesAreGLibsFormatCharactersAndWhiteSpace) {
  int wrongFormat = 0;
  int wrongSpace = 0;
  for (char32_t c = 0; c <= 0x10FFFF; ++c) {
    const GUnicodeType type = g_unichar_type(c);
    const bool format = type == G_UNICODE_FORMAT;
    if (isFormatCharacter(c) != format && ++wrongFormat <= 10) {
      ADD_FAILURE() << hex(c)
                    << (format ? " is a format character (Cf), missing from the table"
                               : " is in the table of format characters, but not Cf");
    }
    // Unicode's White_Space: the separators and the controls that it names.
    const bool space = type == G_UNICODE_SPACE_SEPARATOR || type == G_UNICODE_LINE_SEPARATOR ||
                       type == G_UNICODE_PARAGRAPH_SEPARATOR || (c >= 0x09 && c <= 0x0D) ||
                       c == 0x85;
    if (isWhiteSpace(c) != space && ++wrongSpace <= 10) {
      ADD_FAILURE() << hex(c)
                    << (space ? " is white space, missing from the table"
                              : " is in the table of white space, but is none");
    }
  }
  EXPECT_EQ(wrongFormat, 0);
  EXPECT_EQ(wrongSpace, 0);
}

}  // namespace
}  // namespace quillfen
