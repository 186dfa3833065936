// The launcher's texts and the one filler of `{name}` slots that they and the emulator's
// configuration share.
#include "core/base/message.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/base/placeholders.h"
#include "core/base/platform_services.h"

namespace quillfen {
namespace {

const std::string kReplacement = "\xEF\xBF\xBD";

// A slot is `{` and `}` around a name that a value has; every other brace is text as written,
// however the template is malformed, and the filler ends on each (it used to loop for ever on
// a `{` without its `}`).
TEST(FillSlots, OnlyABraceAroundAKnownNameIsASlot) {
  const std::vector<Slot> slots = {{"size", "4\u00d7"}, {"path", "/x/{size}"}, {"size", "second"}};
  struct Case {
    const char* name;
    std::string_view text;
    std::string filled;
  };
  const Case cases[] = {
      {"a slot", "Running at {size}.", "Running at 4\u00d7."},
      {"a slot twice, the first value of its name", "{size}{size}", "4\u00d74\u00d7"},
      {"a value is not read for slots", "mount c \"{path}\"", "mount c \"/x/{size}\""},
      {"no slot", "plain", "plain"},
      {"empty", "", ""},
      {"an unknown name", "a {sise} b", "a {sise} b"},
      {"{}", "a {} b", "a {} b"},
      {"an unmatched { at the end", "Running at {size", "Running at {size"},
      {"a lone {", "{", "{"},
      {"an unmatched { before a slot", "a { b {size}", "a { b 4\u00d7"},
      {"a slot after an unmatched { that a } follows", "{a {size} b}", "{a 4\u00d7 b}"},
      {"nested", "{{size}}", "{4\u00d7}"},
      {"a } alone", "a } {size} }", "a } 4\u00d7 }"},
      {"braces the wrong way round", "}size{", "}size{"},
      {"a { after the last slot", "{size}{", "4\u00d7{"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(fillSlots(c.text, slots), c.filled);
    // Without values, every template comes back as it is.
    EXPECT_EQ(fillSlots(c.text, {}), c.text);
  }
}

// A translation with a mistyped or broken slot shows its whole text, the wrong slot as written,
// and every right one filled.
TEST(Message, AMistypedSlotInATranslationLosesNoText) {
  class Broken final : public Translator {
   public:
    std::string_view translate(const char*) const override {
      return "L\u00e4uft mit {sise} {} \u2014 {size}, {reason";
    }
  };
  const Message message =
      Message("Running at {size} \u2014 {reason}").with("size", "4\u00d7").with("reason", "why");
  EXPECT_EQ(message.in(Broken()), "L\u00e4uft mit {sise} {} \u2014 4\u00d7, {reason");
  EXPECT_EQ(message.in(untranslated()), "Running at 4\u00d7 \u2014 why");
}

// Whatever bytes a value holds (an emulator's line, a system's reason, a file name), the text
// shown is UTF-8; the wording's own letters stay.
TEST(Message, EveryValueIsMadeValid) {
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

// A value that ends in "…" ends its sentence: the wording's full stop after it goes, also after a
// closing isolate; every other full stop stays.
TEST(Message, AValueEndingInAnEllipsisTakesTheFullStopAfterIt) {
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
