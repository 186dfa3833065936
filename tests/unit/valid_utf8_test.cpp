/*
 * Pins down how invalid bytes are repaired, first by calling validUtf8 on raw strings, then
 * through Message, whose values must come out repaired once in() builds the text. Both tests
 * compare whole strings, so a dropped byte, a merged replacement or damage to valid neighbours
 * fails them.
 */
#include "core/valid_utf8.h"

#include <gtest/gtest.h>

#include "core/message.h"

namespace quillfen {
namespace {

// U+FFFD in its three UTF-8 bytes. Being a std::string, it lets + join it to the literals beside
// it.
const std::string kReplacement = "\xEF\xBF\xBD";

TEST(ValidUtf8, WellFormedTextStaysAndEveryOtherByteBecomesAReplacementCharacter) {
  struct Case {
    const char* name;
    std::string text;
    std::string expected;
  };
  // Replacements count bytes, not broken sequences: the surrogate ED A0 80 gives three, the
  // cut-off E2 80 gives two. NUL is replaced too, though UTF-8 can encode it; its row passes the
  // length 3 because a plain literal would end at the NUL. In new rows, a hex digit right after a
  // \x escape would be read as part of that escape.
  const Case cases[] = {
      {"ASCII", "/home/ren/Quillfen", "/home/ren/Quillfen"},
      {"two, three and four bytes", "h\xC3\xB6me \xE2\x80\x94 \xF0\x9F\x8E\xAE",
       "h\xC3\xB6me \xE2\x80\x94 \xF0\x9F\x8E\xAE"},
      {"the last code point", "\xF4\x8F\xBF\xBF", "\xF4\x8F\xBF\xBF"},
      {"Latin-1", "/home/ren\xE9/x", "/home/ren" + kReplacement + "/x"},
      {"a stray continuation byte", "a\x80z", "a" + kReplacement + "z"},
      {"a cut-off sequence at the end", "a\xE2\x80", "a" + kReplacement + kReplacement},
      {"a cut-off sequence in the middle", "\xE2\x80z", kReplacement + kReplacement + "z"},
      {"an overlong slash", "\xC0\xAF", kReplacement + kReplacement},
      {"an overlong three-byte form", "\xE0\x80\xAF", kReplacement + kReplacement + kReplacement},
      {"a surrogate", "\xED\xA0\x80", kReplacement + kReplacement + kReplacement},
      {"beyond U+10FFFF", "\xF4\x90\x80\x80",
       kReplacement + kReplacement + kReplacement + kReplacement},
      {"a byte that never starts one", "\xFF\xFE", kReplacement + kReplacement},
      {"a NUL", std::string("a\0b", 3), "a" + kReplacement + "b"},
  };
  for (const auto& c : cases) {
    // Adds the row's name to a failure, which the compared bytes alone may not identify.
    SCOPED_TRACE(c.name);
    EXPECT_EQ(validUtf8(c.text), c.expected);
  }
}

// Whatever bytes a value holds (an emulator's line, a system's reason, a file name), the text
// shown is UTF-8; the wording's own letters stay.
TEST(ValidUtf8, EveryValueOfAMessageIsMadeValid) {
  const Message line = Message("DOSBox stopped with an error (exit status {status}): {line}.")
                           .with("status", "1")
                           .with("line", "E_Exit: Cannot open file /home/ren\xE9/x");
  EXPECT_EQ(line.in(untranslated()),
            "DOSBox stopped with an error (exit status 1): E_Exit: Cannot "
            "open file /home/ren" +
                kReplacement + "/x.");
  // E9 would open a three-byte sequence, but FF cannot continue it, so each becomes its own
  // replacement and the slash after them survives.
  const Message path =
      Message("Cannot create folder {path}").withFileName("path", "/data/ren\xE9\xFF/Quillfen");
  EXPECT_EQ(path.in(untranslated()),
            "Cannot create folder /data/ren" + kReplacement + kReplacement + "/Quillfen");
  // Valid multi-byte characters pass unchanged both in the wording (the dash) and in the value
  // (the multiplication sign).
  EXPECT_EQ(
      Message("Running at {size} \xE2\x80\x94 play.").with("size", "4\xC3\x97").in(untranslated()),
      "Running at 4\xC3\x97 \xE2\x80\x94 play.");
}

}  // namespace
}  // namespace quillfen
