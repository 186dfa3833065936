#include "core/base/valid_utf8.h"

#include <gtest/gtest.h>

#include <random>

#include "core/base/message.h"
#include "core/emulator/emulator_error_line.h"

namespace quillfen {
namespace {

const std::string kReplacement = "\xEF\xBF\xBD";

TEST(ValidUtf8, WellFormedTextStaysAndEveryOtherByteBecomesAReplacementCharacter) {
  struct Case {
    const char* name;
    std::string text;
    std::string expected;
  };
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
  const Message path =
      Message("Cannot create folder {path}").withFileName("path", "/data/ren\xE9\xFF/Quillfen");
  EXPECT_EQ(path.in(untranslated()),
            "Cannot create folder /data/ren" + kReplacement + kReplacement + "/Quillfen");
  EXPECT_EQ(
      Message("Running at {size} \xE2\x80\x94 play.").with("size", "4\xC3\x97").in(untranslated()),
      "Running at 4\xC3\x97 \xE2\x80\x94 play.");
}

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

TEST(EmulatorErrorLine, ControlsAreTakenOutUntilNoneIsLeftAndEverythingElseKept) {
  EXPECT_EQ(cleanedReason("E_Exit: \u202Egnp.eliF\u202C /h\u2067ome\u2069"),
            "E_Exit: gnp.eliF /home");
  // Other letters of the same leading bytes stay: an em dash, "…", a Hebrew letter, "×".
  EXPECT_EQ(cleanedReason("a \u2014 b\u2026 \u05D0 \u00D7"), "a \u2014 b\u2026 \u05D0 \u00D7");
  EXPECT_EQ(cleanedReason("cut \xE2\x80"), "cut \uFFFD\uFFFD");
  // Whatever the bytes, a second cleaning changes nothing and no control is left.
  std::mt19937 random(36);
  const char pieces[][4] = {"\xE2", "\x80", "\x81", "\xAE", "\xA6", "\xC2", "\x85", "\x1B", "a"};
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
    EXPECT_EQ(validUtf8(cleaned), cleaned);
  }
}

// A long reason is cut after a whole word, with no separator left before the ellipsis; only a word
// longer than half of the room is cut inside, and then never inside a letter.
TEST(EmulatorErrorLine, ALongLineIsCutAfterAWholeWord) {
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

// A value that ends in "…" ends its sentence: the wording's full stop after it goes, also after a
// closing isolate; every other full stop stays.
TEST(ValidUtf8, AValueEndingInAnEllipsisTakesTheFullStopAfterIt) {
  class Hebrew final : public Translator {
   public:
    std::string_view translate(const char*) const override {
      return "\u05e9\u05d2\u05d9\u05d0\u05d4: \u2066{line}\u2069. \u05d4\u05e4\u05e2\u05dc\u05d4.";
    }
  };
  const auto failure = [](std::string line) {
    return Message(
               "DOSBox stopped with an error (exit status {status}): {line}. Click Play to "
               "launch again.")
        .with("status", "1")
        .with("line", std::move(line));
  };
  EXPECT_EQ(failure("E_Exit: Cannot open v\u2026").in(untranslated()),
            "DOSBox stopped with an error (exit status 1): E_Exit: Cannot open v\u2026 Click Play "
            "to launch again.");
  EXPECT_EQ(failure("E_Exit: v\u2026").in(Hebrew()),
            "\u05e9\u05d2\u05d9\u05d0\u05d4: \u2066E_Exit: v\u2026\u2069 "
            "\u05d4\u05e4\u05e2\u05dc\u05d4.");
  EXPECT_EQ(failure("E_Exit: v").in(untranslated()),
            "DOSBox stopped with an error (exit status 1): E_Exit: v. Click Play to launch again.");
  EXPECT_EQ(
      failure("E_Exit: v").in(Hebrew()),
      "\u05e9\u05d2\u05d9\u05d0\u05d4: \u2066E_Exit: v\u2069. \u05d4\u05e4\u05e2\u05dc\u05d4.");
}

}  // namespace
}  // namespace quillfen
