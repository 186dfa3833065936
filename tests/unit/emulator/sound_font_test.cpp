// Which SoundFont the emulator's configuration may name: only a readable file, by its resolved
// path, and never one whose path would break the configuration's line.
#include "core/emulator/sound_font.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <functional>

#include "tests/support/test_support.h"

namespace quillfen {
namespace {

namespace fs = std::filesystem;

TEST(UsableSoundFont, OnlyAReadableFileWhosePathFitsOnALine) {
  testing::TempFolder temp;
  const fs::path sounds = temp.path() / "sounds sf2";
  const fs::path location = sounds / "default-GM.sf2";
  struct Case {
    const char* name;
    std::function<fs::path()> arrange;  // the file that the location leads to
    bool usable;
  };
  const Case cases[] = {
      {"through two links",
       [&] {
         // Both links have relative targets, which resolve from the folder that holds them:
         // default-GM.sf2 leads to tim.sf2, and that to the real file. Blanks and UTF-8 letters in
         // its name are no reason to refuse it.
         testing::writeFile(sounds / "Tim GM \xC3\xA9.sf2", "sfbk");
         fs::create_symlink("Tim GM \xC3\xA9.sf2", sounds / "tim.sf2");
         fs::create_symlink("tim.sf2", location);
         return sounds / "Tim GM \xC3\xA9.sf2";
       },
       true},
      {"a line feed in the file's name",
       [&] {
         // The link's own name is harmless, so only a check of the resolved path catches this:
         // written out, the name would put [autoexec] on a line of its own.
         testing::writeFile(sounds / "Tim\n[autoexec]\nGM.sf2", "sfbk");
         fs::create_symlink("Tim\n[autoexec]\nGM.sf2", location);
         return fs::path();
       },
       false},
      {"a carriage return in a folder's name on the way",
       [&] {
         testing::writeFile(sounds / "sf\r2" / "GM.sf2", "sfbk");
         fs::create_symlink("sf\r2/GM.sf2", location);
         return fs::path();
       },
       false},
      {"a device",
       [&] {
         // Anybody may read this device, so being readable is not enough: it must be a regular
         // file.
         fs::create_symlink("/dev/zero", location);
         return fs::path();
       },
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case makes its link at the same location, and create_symlink throws if the name is
    // taken.
    fs::remove_all(sounds);
    fs::create_directories(sounds);
    const fs::path file = c.arrange();
    const auto usable = usableSoundFont(location);
    // canonical throws on a path that does not exist, so the empty one of a refused case must not
    // reach it.
    EXPECT_EQ(usable, c.usable ? std::optional(fs::canonical(file)) : std::nullopt);
  }
}

TEST(UsableSoundFont, AFileThePlayerMayNotReadIsNotUsed) {
  if (::geteuid() == 0) {
    GTEST_SKIP() << "skipped: root may read every file";
  }
  testing::TempFolder temp;
  const fs::path file = temp.path() / "GM.sf2";
  testing::writeFile(file, "sfbk");
  // This replaces the whole mode, leaving 0200: the owner may write but not read.
  fs::permissions(file, fs::perms::owner_write);
  EXPECT_EQ(usableSoundFont(file), std::nullopt);
  fs::permissions(file, fs::perms::owner_read);
  EXPECT_EQ(usableSoundFont(file), file);
}

}  // namespace
}  // namespace quillfen
