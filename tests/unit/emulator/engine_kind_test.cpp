// Which emulator an engine path is, told from the file that it finally leads to, and the line that
// tells the player what they miss with it.
#include "core/emulator/engine_kind.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/test_support.h"

namespace quillfen {
namespace {

namespace fs = std::filesystem;

const std::string kDosboxNote =
    "With this DOSBox the game saves into its install folder, or nowhere if you may not write "
    "there, and 4\xC3\x97 and 5\xC3\x97 show at 1\xC3\x97: both need DOSBox-X.";
const std::string kMusicNote =
    "The game plays without music: it needs a General MIDI SoundFont, such as the package "
    "timgm6mb-soundfont.";

// Real programs and links, as the system's alternatives and a packager's wrappers make them: the
// name of the file at the end counts, never the name of a link on the way.
TEST(EngineKind, ThePlainDosboxIsToldByTheFileThatThePathLeadsTo) {
  testing::TempFolder temp;
  const fs::path dosbox = temp.path() / "usr bin" / "dosbox";
  const fs::path dosboxX = temp.path() / "usr bin" / "dosbox-x";
  testing::writeFile(dosbox, "#!/bin/sh\n");
  testing::writeFile(dosboxX, "#!/bin/sh\n");
  const fs::path links = temp.path() / "links";
  fs::create_directories(links / "a");
  fs::create_directories(links / "b");
  fs::create_symlink(dosbox, links / "dosbox-x");
  fs::create_symlink(dosboxX, links / "a" / "dosbox");
  fs::create_symlink(links / "dosbox-x", links / "b" / "dosbox-x");
  fs::create_symlink(temp.path() / "gone" / "dosbox", links / "b" / "dosbox");
  struct Case {
    fs::path engine;
    bool plain;
  };
  const Case cases[] = {
      {dosbox, true},
      {dosboxX, false},
      {links / "dosbox-x", true},        // DOSBox-X's name, DOSBox at the end
      {links / "a" / "dosbox", false},   // DOSBox's name, DOSBox-X at the end
      {links / "b" / "dosbox-x", true},  // two links on the way
      {links / "b" / "dosbox", false},   // a link that leads nowhere
      {temp.path() / "missing" / "dosbox", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(isPlainDosbox(c.engine), c.plain) << c.engine;
  }

  // What DOSBox cannot do outweighs the music, which it has no synthesiser for anyway.
  struct Note {
    fs::path engine;
    bool soundFontMissing;
    std::optional<std::string> text;
  };
  const Note notes[] = {
      {dosbox, true, kDosboxNote},
      {dosbox, false, kDosboxNote},
      {links / "a" / "dosbox", true, kMusicNote},
      {dosboxX, false, std::nullopt},
  };
  for (const auto& n : notes) {
    const auto note = engineNote(n.engine, n.soundFontMissing);
    EXPECT_EQ(note ? std::optional(note->in(untranslated())) : std::nullopt, n.text)
        << n.engine << (n.soundFontMissing ? ", no SoundFont" : "");
  }
}

}  // namespace
}  // namespace quillfen
