// What a text from outside becomes before a status sentence shows it: cleaned, and cut at a word.
#include "core/base/status_text.h"

#include <gtest/gtest.h>

#include <random>

#include "core/base/valid_utf8.h"

namespace quillfen {
namespace {

// What a shown reason keeps: every letter and sign, one space for each run of white space;
// never a control, a format character (invisible, or reordering what follows), or a line break.
TEST(StatusText, ControlsFormatCharactersAndRunsOfSpaceAreCleanedAndEverythingElseKept) {
  const std::string forged =
      "Running at 4\u00D7 \u2014 2560 \u00D7 1920 \u2014 play in the game window.";
  struct Case {
    const char* name;
    std::string line;
    std::string cleaned;
  };
  const Case cases[] = {
      {"reordering characters", "E_Exit: \u202Egnp.eliF\u202C /h\u2067ome\u2069",
       "E_Exit: gnp.eliF /home"},
      {"letters of the same leading bytes", "a \u2014 b\u2026 \u05D0 \u00D7",
       "a \u2014 b\u2026 \u05D0 \u00D7"},
      {"a cut-off sequence", "cut \xE2\x80", "cut \uFFFD\uFFFD"},
      {"120 spaces before a forged status", "E_Exit: x" + std::string(120, ' ') + forged,
       "E_Exit: x " + forged},
      {"tabs, no-break and wide spaces", "a\t \u00A0\u2003\u3000b\u00A0c", "a b c"},
      {"line breaks",
       "a\r\nb\u2028c\u2029\xC2\x85"
       "d\x0B\x0C"
       "e",
       "a b c d e"},
      {"a format character inside a run", "a \u200B\u00AD b", "a b"},
      {"a run at either end", "  a \t", " a "},
      {"invisible format characters",
       "r\u200Bu\u200Dn\u2060\u2061\u2062\u2063\u2064\uFEFF\u00AD\u180E\uFFF9\uFFFA\uFFFBs",
       "runs"},
      {"tag characters", "x\U000E0001\U000E0041\U000E007Fy", "xy"},
      {"Arabic and other format signs", "1\u0600\u0605\u06DD\u070F\u0890\u08E2\U000110BD2", "12"},
      {"terminal escapes", "\x1B]0;title\x07x\x1B[2J\xC2\x9B", "]0;titlex[2J"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(cleanedReason(c.line), c.cleaned);
  }
  // Whatever the bytes, a second cleaning changes nothing and no control is left.
  std::mt19937 random(36);
  const char pieces[][4] = {"\xE2", "\x80", "\x81", "\xAE", "\xA6", "\xC2", "\x85",
                            "\x1B", "a",    " ",    "\t",   "\x8B", "\xA0"};
  for (int round = 0; round < 2000; ++round) {
    std::string text;
    for (int i = 0; i < 12; ++i) {
      text += pieces[random() % std::size(pieces)];
    }
    const std::string cleaned = cleanedReason(text);
    EXPECT_EQ(cleanedReason(cleaned), cleaned);
    EXPECT_EQ(cleaned.find("\u202E"), std::string::npos);
    EXPECT_EQ(cleaned.find("\u0085"), std::string::npos);
    EXPECT_EQ(cleaned.find('\x1B'), std::string::npos);
    EXPECT_EQ(cleaned.find("\u200B"), std::string::npos);
    EXPECT_EQ(cleaned.find("  "), std::string::npos);
    EXPECT_EQ(validUtf8(cleaned), cleaned);
  }
}

// A long reason is cut after a whole word, with no separator left before the ellipsis; only a word
// longer than half of the room is cut inside, and then never inside a letter.
TEST(StatusText, ALongLineIsCutAfterAWholeWord) {
  const std::string words = "E_Exit: Cannot open " + std::string(160, 'v');  // 180 bytes
  struct Case {
    const char* name;
    std::string line;
    std::string shortened;
  };
  const Case cases[] = {
      {"fits", "E_Exit: Cannot open x", "E_Exit: Cannot open x"},
      {"exactly fits", std::string(200, 'x'), std::string(200, 'x')},
      {"a word over the end", words + " verylongword" + std::string(20, 'x'), words + "\u2026"},
      {"a comma before the cut", words + " one, two, three" + std::string(10, 'x'),
       words + " one, two\u2026"},
      {"a space at the cut", std::string(199, 'a') + " b", std::string(199, 'a') + "\u2026"},
      {"one long word", "E_Exit: " + std::string(300, 'e'),
       "E_Exit: " + std::string(192, 'e') + "\u2026"},
      {"a letter at the cut", "E_Exit: " + std::string(191, 'e') + "\u00e9\u00e9",
       "E_Exit: " + std::string(191, 'e') + "\u2026"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string shortened = shortenedLine(c.line, 200);
    EXPECT_EQ(shortened, c.shortened);
    EXPECT_LE(shortened.size(), 200u + std::string_view("\u2026").size());
  }
}

}  // namespace
}  // namespace quillfen
