/*
 * Runs validUtf8 over a table of named inputs and compares each result with the expected text, in
 * which each byte outside a well-formed sequence, and a NUL, has become one U+FFFD.
 */
#include "core/base/valid_utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace quillfen {
namespace {

const std::string kReplacement = "\xEF\xBF\xBD";

TEST(ValidUtf8, WellFormedTextStaysAndEveryOtherByteBecomesAReplacementCharacter) {
  struct Case {
    const char* name;
    std::string text;
    std::string expected;
  };
  // Replacements are counted per byte, not per broken sequence: E2 80 before "z" gives two, and so
  // does C0 AF, which would otherwise decode to 2F, a slash. The NUL case passes its length, 3,
  // because a string built from the bare literal would end after "a".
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
    SCOPED_TRACE(c.name);
    EXPECT_EQ(validUtf8(c.text), c.expected);
  }
}

}  // namespace
}  // namespace quillfen
