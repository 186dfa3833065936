/*
 * Exercises bindPadInMapperFile on real files in a temporary folder and checks the resulting text,
 * its single event lines and the record that mapperRecord reads back from it. A typical test
 * writes a starting file, binds a pad's list of event and input pairs, then looks lines up by
 * event name. The longest one also passes the text through an imitation of DOSBox-X's own save
 * between two binds, so that the launcher's binds must still be told from the player's. The last
 * tests cover refusals, where the file must keep its bytes.
 */
#include "core/emulator/mapper_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>

#include "core/emulator/dosbox_x_mapper_defaults.h"
#include "tests/support/test_support.h"

namespace quillfen {
namespace {

namespace fs = std::filesystem;
using testing::readFile;
using testing::writeFile;

const std::vector<PadBind> kPadOne = {{"key_enter", "stick_0 button 0"},
                                      {"key_up", "stick_0 button 11"},
                                      {"key_lctrl", "stick_0 button 3"}};
// Shares key_enter with the first pad, moves key_up to another input and has no key_lctrl, so a
// change from one pad to the other covers a bind kept, one replaced and one dropped.
const std::vector<PadBind> kPadTwo = {{"key_enter", "stick_0 button 0"},
                                      {"key_up", "stick_0 hat 0 1"}};

// The line of event `name` in a mapper text.
std::string lineOf(const std::string& text, const std::string& name) {
  std::size_t at = 0;
  while (at < text.size()) {
    const auto end = text.find('\n', at);
    // Without a final newline, end is npos and the count is huge; substr cuts it to what is left,
    // so the last line is still found.
    const std::string line = text.substr(at, end - at);
    // The blank after the name keeps key_f1 from matching key_f10.
    if (line.rfind(name + " ", 0) == 0) {
      return line;
    }
    at = end == std::string::npos ? text.size() : end + 1;
  }
  // An empty answer means that the event has no line at all. An event that is there without binds
  // gives its name and a blank, as "key_f1 ", and the tests rely on that difference.
  return "";
}

// What DOSBox-X's mapper writes when the player saves: [SDL2] with each event's binds, then the
// file's other sections, each line (their headers too) with a blank after it.
std::string savedByDosboxX(const std::string& text, const std::string& changedLine) {
  std::string out;
  bool replaced = false;
  std::string section;
  std::string others;
  std::size_t at = 0;
  while (at < text.size()) {
    const auto end = text.find('\n', at);
    std::string line = text.substr(at, end - at);
    at = end == std::string::npos ? text.size() : end + 1;
    // A header that already has a blank after it is not seen as one here and is copied like an
    // ordinary line of the section before it.
    if (line.size() > 2 && line.front() == '[' && line.back() == ']') {
      section = line;
      if (section != "[SDL2]") {
        others += line + " \n";
      }
      continue;
    }
    if (section == "[SDL2]") {
      // Compares the first word with its blank, so a changed key_q line replaces the key_q line
      // and no longer name that starts the same.
      if (!changedLine.empty() &&
          line.rfind(changedLine.substr(0, changedLine.find(' ')) + " ", 0) == 0) {
        line = changedLine;
        replaced = true;
      }
      out += line + "\n";
    } else if (!line.empty()) {
      others += line + " \n";
    }
  }
  // An event that the text did not list yet is added at the end of the [SDL2] part.
  if (!replaced && !changedLine.empty()) {
    out += changedLine + "\n";
  }
  return "[SDL2]\n" + out + "\n" + others;
}

class MapperFileTest : public ::testing::Test {
 protected:
  fs::path file() const { return folder_.path() / "mapper-qlf.map"; }
  // A failed bind is reported without ending the test, and the file's text is returned either way.
  std::string bind(const std::vector<PadBind>& binds, std::string_view pad = "pad-one") {
    auto bound = bindPadInMapperFile(file(), folder_.path(), pad, binds);
    EXPECT_TRUE(bound) << (bound ? "" : bound.error().description());
    return readFile(file());
  }
  testing::TempFolder folder_;
};

TEST_F(MapperFileTest, WithoutAFileDosboxXsDefaultsGetThePadsBinds) {
  const std::string text = bind(kPadOne);
  // The pad's bind goes after the default key bind, which stays.
  EXPECT_EQ(lineOf(text, "key_enter"), "key_enter \"key 40\" \"stick_0 button 0\" ");
  EXPECT_EQ(lineOf(text, "key_up"), "key_up \"key 82\" \"stick_0 button 11\" ");
  EXPECT_EQ(lineOf(text, "hand_fullscr"), "hand_fullscr \"key 9 host\"");
  EXPECT_EQ(lineOf(text, "host"), "host \"key 69\"");
  EXPECT_NE(text.find("\n[launcher gamepad]\n"), std::string::npos);
  EXPECT_EQ(mapperRecord(text), (MapperRecord{"pad-one", kPadOne, kPadOne}));
  // As many event lines as DOSBox-X's own file has.
  const auto events = [](std::string_view t) { return std::count(t.begin(), t.end(), '"'); };
  // Counts quotation marks, two for each bind, so the three pad binds add 2 * 3 = 6 to the
  // defaults. The text is cut before the launcher's own section so that only event lines count.
  EXPECT_EQ(events(text.substr(0, text.find("[launcher"))),
            events(dosboxXDefaultMapperLines()) + 2 * 3);
}

TEST_F(MapperFileTest, ThePlayersSavedChangesSurviveEveryStartAndEveryOtherPad) {
  // The player has bound A to the B key and Ctrl+F1 to nothing, and keeps a section of theirs.
  writeFile(file(), "[SDL2]\nkey_a \"key 5\" \nkey_f1 \nkey_b \"key 5\" \n\n[mine]\nkeep me \n");
  std::string text = bind(kPadOne);
  EXPECT_EQ(lineOf(text, "key_a"), "key_a \"key 5\" ");
  EXPECT_EQ(lineOf(text, "key_f1"), "key_f1 ");
  // The file has an [SDL2] section without key_enter, so the new line holds the pad's bind alone
  // and not the default "key 40".
  EXPECT_EQ(lineOf(text, "key_enter"), "key_enter \"stick_0 button 0\" ");
  EXPECT_NE(text.find("[mine]\nkeep me \n"), std::string::npos);
  // The same pad again: nothing is written.
  const auto before = readFile(file());
  EXPECT_FALSE(bindPadInMapperFile(file(), folder_.path(), "pad-one", kPadOne).value());
  EXPECT_EQ(readFile(file()), before);

  // The player opens the mapper, binds Q to the pad's button 3 as well, and saves.
  writeFile(file(), savedByDosboxX(text, "key_q \"stick_0 button 3\" \"key 20\" "));
  // Another pad: the launcher's old binds go, the player's stay, and button 3 is the player's.
  text = bind(kPadTwo, "pad-two");
  EXPECT_EQ(lineOf(text, "key_a"), "key_a \"key 5\" ");
  EXPECT_EQ(lineOf(text, "key_q"), "key_q \"stick_0 button 3\" \"key 20\" ");
  EXPECT_EQ(lineOf(text, "key_up"), "key_up \"stick_0 hat 0 1\" ");
  // The second pad does not use key_lctrl: the launcher's bind is taken out, but the event's line
  // stays, empty.
  EXPECT_EQ(lineOf(text, "key_lctrl"), "key_lctrl ");
  EXPECT_EQ(text.find("stick_0 button 11"), std::string::npos);
  // The player's line ended in one blank and the imitated save added another, hence two here,
  // while the header is back without its blank.
  EXPECT_NE(text.find("[mine]\nkeep me  \n"), std::string::npos) << text;
  EXPECT_EQ(text.find("[launcher gamepad] "), std::string::npos) << text;
  EXPECT_EQ(mapperRecord(text), (MapperRecord{"pad-two", kPadTwo, kPadTwo}));
}

TEST_F(MapperFileTest, APlayersOwnBindOfAPadInputWinsOverTheLaunchers) {
  writeFile(file(), "[SDL2]\nkey_x \"stick_0 button 0\" \njbutton_0_0 \"stick_0 button 0\" \n");
  const std::string text = bind(kPadOne);
  EXPECT_EQ(lineOf(text, "key_x"), "key_x \"stick_0 button 0\" ");
  // DOSBox-X's own bind of the pad to the DOS joystick is not the player's: it goes.
  EXPECT_EQ(lineOf(text, "jbutton_0_0"), "jbutton_0_0 ");
  // Button 0 already belongs to key_x, so key_enter gets no line, and the record's added list
  // below holds two of the three binds asked for.
  EXPECT_EQ(lineOf(text, "key_enter"), "");
  EXPECT_EQ(mapperRecord(text)->added, (std::vector<PadBind>{{"key_up", "stick_0 button 11"},
                                                             {"key_lctrl", "stick_0 button 3"}}));
}

TEST_F(MapperFileTest, AFileWithOnlyOtherSectionsStandsForDosboxXsDefaults) {
  writeFile(file(), "[other]\nx=1\n");
  const std::string text = bind(kPadOne);
  EXPECT_EQ(lineOf(text, "key_enter"), "key_enter \"key 40\" \"stick_0 button 0\" ");
  EXPECT_NE(text.find("[other]\nx=1\n"), std::string::npos);
}

TEST_F(MapperFileTest, AFileThatDosboxXWouldNotReadAsWrittenIsKept) {
  const std::string longLine = "key_a \"" + std::string(600, 'k') + "\"\n";
  // Three forms that are refused: an overlong line, a NUL byte, and a launcher section whose
  // content is no record. The length 15 is needed because a string built from the bare literal
  // would end at the NUL.
  for (const std::string& text :
       {std::string("[SDL2]\n") + longLine, std::string("key_a \"key 4\"\0\n", 15),
        std::string("[SDL2]\nkey_a \n[launcher gamepad]\nwant=nothing\n")}) {
    writeFile(file(), text);
    const auto bound = bindPadInMapperFile(file(), folder_.path(), "pad-one", kPadOne);
    // Must end the test on a success, since error() is asked of the result next.
    ASSERT_FALSE(bound);
    EXPECT_EQ(
        bound.error().description(),
        file().string() + " is not in the form that DOSBox-X writes, so it was left as it is");
    EXPECT_EQ(readFile(file()), text);
  }
}

TEST_F(MapperFileTest, ALinkIsFollowedOnlyInsideTheSupportFolder) {
  testing::TempFolder elsewhere;
  writeFile(elsewhere.path() / "theirs.map", "[SDL2]\nkey_a \"key 4\" \n");
  fs::create_symlink(elsewhere.path() / "theirs.map", file());
  auto bound = bindPadInMapperFile(file(), folder_.path(), "pad-one", kPadOne);
  ASSERT_FALSE(bound);
  EXPECT_EQ(bound.error().description(), file().string() + " leads out of the support folder");
  EXPECT_EQ(readFile(elsewhere.path() / "theirs.map"), "[SDL2]\nkey_a \"key 4\" \n");

  fs::remove(file());
  fs::create_directory(folder_.path() / "maps");
  writeFile(folder_.path() / "maps" / "mine.map", "[SDL2]\nkey_a \"key 4\" \n");
  // The relative target is resolved from the link's own folder, so it stays inside the support
  // folder.
  fs::create_symlink("maps/mine.map", file());
  ASSERT_TRUE(bindPadInMapperFile(file(), folder_.path(), "pad-one", kPadOne));
  // The new text has to land in the link's target; replacing the link itself would leave a regular
  // file here.
  EXPECT_TRUE(fs::is_symlink(file()));
  EXPECT_EQ(lineOf(readFile(folder_.path() / "maps" / "mine.map"), "key_enter"),
            "key_enter \"stick_0 button 0\" ");

  fs::remove(file());
  fs::create_directory(file());
  bound = bindPadInMapperFile(file(), folder_.path(), "pad-one", kPadOne);
  ASSERT_FALSE(bound);
  EXPECT_EQ(bound.error().description(), file().string() + " is not a file");
}

TEST_F(MapperFileTest, AFileThatCannotBeReplacedStaysAsItWas) {
  // Root is not held back by the folder's mode, so the bind would succeed.
  if (::geteuid() == 0) {
    GTEST_SKIP() << "skipped: root may write to a read-only folder";
  }
  writeFile(file(), "[SDL2]\nkey_a \"key 4\" \n");
  ::chmod(folder_.path().c_str(), 0500);
  // Only the folder is read-only and the file itself stays writable, so the failure comes from
  // replacing the file through its folder.
  const auto bound = bindPadInMapperFile(file(), folder_.path(), "pad-one", kPadOne);
  ::chmod(folder_.path().c_str(), 0700);
  // Checked only after the folder's mode is restored, so a failure here does not leave a folder
  // that cannot be emptied.
  ASSERT_FALSE(bound);
  EXPECT_EQ(readFile(file()), "[SDL2]\nkey_a \"key 4\" \n");
}

}  // namespace
}  // namespace quillfen
