/*
 * Drives KeyFilePreferences against real files in temporary folders, checking both what an object
 * answers and what bytes, links and modes are on disk. Values go in with setInteger, and
 * synchronize carries them to the file; a fresh object built afterwards tells what was saved from
 * what the old one merely remembers. Where nothing usable is stored, integerForKey gives nullopt
 * and savedSizeIndex gives 3, so the tests mostly store other numbers than 3. The fixture's tests
 * work on objects in this process, and the launcher tests at the end run probe processes to meet
 * lost permissions, simultaneous saves and sudden kills.
 */
#include "platform/linux/key_file_preferences.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <random>
#include <thread>

#include "core/sizes/screen_size.h"
#include "platform/linux/xdg_folders.h"
#include "tests/support/fault_install.h"
#include "tests/support/test_support.h"

namespace quillfen {
namespace {

namespace fs = std::filesystem;
using linux_platform::KeyFilePreferences;
using testing::FaultInstall;
using testing::kUnprivilegedId;
using testing::readFile;
using testing::TempFolder;
using testing::writeFile;

class KeyFilePreferencesTest : public ::testing::Test {
 protected:
  // Has to run before a test builds its KeyFilePreferences. Neither "home" nor "config" is created
  // here, so a first save must make its own parent folders.
  void SetUp() override {
    environment_.set("HOME", (folder_.path() / "home").string());
    environment_.set("XDG_CONFIG_HOME", (folder_.path() / "config").string());
  }
  // Holds only while XDG_CONFIG_HOME is as SetUp left it; the fallback test, which changes it,
  // spells out its own path under home/.config.
  fs::path defaultFile() const {
    return folder_.path() / "config" / "Quillfen" / "preferences.ini";
  }
  // Names everything in the file's folder, so that comparing with a single name also catches a
  // temporary left behind by a save.
  std::vector<std::string> entriesBeside(const fs::path& file) const {
    return testing::entryNames(file.parent_path());
  }

  // The sockets have to stay open while the preferences are read, so they are closed here and not
  // by the case that makes them.
  void TearDown() override {
    for (const int fd : sockets_) {
      ::close(fd);
    }
  }

  TempFolder folder_;
  testing::ScopedEnvironment environment_;
  std::vector<int> sockets_;
};

// Stores 0 on purpose: it is a valid index and must not be confused with nothing stored. The value
// can be read back before synchronize is called.
TEST_F(KeyFilePreferencesTest, TellsMissingFromStoredAndSavesIntoTheXdgConfigFolder) {
  KeyFilePreferences preferences;
  EXPECT_EQ(preferences.integerForKey(kScreenScaleIndexKey), std::nullopt);
  preferences.setInteger(0, kScreenScaleIndexKey);
  EXPECT_EQ(preferences.integerForKey(kScreenScaleIndexKey), 0);
  ASSERT_TRUE(preferences.synchronize());

  EXPECT_EQ(readFile(defaultFile()), "[Preferences]\nqlf.game.screenScaleIndex=0\n");
  // Only the file itself: the temporary of the atomic save is gone.
  EXPECT_EQ(entriesBeside(defaultFile()), std::vector<std::string>{"preferences.ini"});
}

TEST_F(KeyFilePreferencesTest, FallsBackToHomeWhenXdgConfigHomeIsUnsetOrRelative) {
  // The cast gives both elements the type const char*; a bare nullptr next to a string literal
  // would leave the list's type undeducible.
  for (const char* value : {static_cast<const char*>(nullptr), "relative/config"}) {
    if (value) {
      environment_.set("XDG_CONFIG_HOME", value);
    } else {
      environment_.unset("XDG_CONFIG_HOME");
    }
    KeyFilePreferences preferences;
    preferences.setInteger(4, kScreenScaleIndexKey);
    ASSERT_TRUE(preferences.synchronize());
    EXPECT_TRUE(fs::exists(folder_.path() / "home" / ".config" / "Quillfen" / "preferences.ini"));
    // Without this, the second round could pass on the file that the first one saved.
    fs::remove_all(folder_.path() / "home");
  }
}

TEST_F(KeyFilePreferencesTest, SavedChoiceSurvivesIntoANewProcess) {
  {
    KeyFilePreferences preferences;
    ASSERT_TRUE(testing::storesAndSaves(preferences, 2));
  }
  // The child inherits the environment and so finds the same file, but it builds its own object,
  // which can know the 2 only from disk. It leaves with _exit so that it neither runs the rest of
  // the tests nor destroys the fixture and its folder under the parent.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    KeyFilePreferences fresh;
    ::_exit(static_cast<int>(savedSizeIndex(fresh)));
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 2);
}

TEST_F(KeyFilePreferencesTest, UnreadableFilesReadAsNothingStoredAndStayUntouched) {
  struct Case {
    const char* name;
    std::string contents;
  };
  const Case cases[] = {
      {"not a key file", "this is not a key file\n\x01\x02\xff\xfe"},
      {"wrong group", "[Other]\nqlf.game.screenScaleIndex=1\n"},
      {"empty", ""},
      {"truncated", "[Preferences]\nqlf.game.screenSc"},
      {"not an integer", "[Preferences]\nqlf.game.screenScaleIndex=four\n"},
  };
  // Whatever is wrong, be it the syntax, the group, the missing key or the value, the answer is
  // nullopt and the size falls back to 3. The last check matters as much: reading alone must not
  // repair or rewrite the file.
  for (const auto& c : cases) {
    writeFile(defaultFile(), c.contents);
    KeyFilePreferences preferences;
    EXPECT_EQ(preferences.integerForKey(kScreenScaleIndexKey), std::nullopt) << c.name;
    EXPECT_EQ(savedSizeIndex(preferences), 3) << c.name;
    EXPECT_EQ(readFile(defaultFile()), c.contents) << c.name;
  }
}

// Things at the file's place that reading must neither wait on nor read without bound. Each
// reads as nothing stored, and picking a size puts a regular file in its place.
TEST_F(KeyFilePreferencesTest, WhatIsNotASmallRegularFileReadsAsNothingStoredWithoutWaiting) {
  // Holds 1 and not the fallback 3, so a case that was read after all would show.
  const std::string stored = "[Preferences]\nqlf.game.screenScaleIndex=1\n";
  struct Case {
    const char* name;
    std::function<void(const fs::path&)> make;
  };
  // Opening a pipe for reading normally blocks until a writer comes, and /dev/zero never reaches
  // an end, so a plain open and read would hang on these.
  const Case cases[] = {
      {"a pipe that nobody writes to",
       [](const fs::path& at) { ASSERT_EQ(::mkfifo(at.c_str(), 0600), 0); }},
      {"a listening socket",
       [this](const fs::path& at) {
         // Stored before it is checked, so TearDown has the descriptor even if the assertion ends
         // this function.
         sockets_.push_back(testing::listeningSocketAt(at));
         ASSERT_GE(sockets_.back(), 0) << at;
       }},
      {"a link to /dev/zero", [](const fs::path& at) { fs::create_symlink("/dev/zero", at); }},
      {"a link to a pipe",
       [](const fs::path& at) {
         const fs::path pipe = at.parent_path() / "pipe";
         ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
         fs::create_symlink(pipe, at);
       }},
      {"a valid file of over 64 KiB",
       [&stored](const fs::path& at) {
         // The padding is a comment line, so the contents stay valid and only the size can be the
         // reason to refuse them: 42 + 2 + 65536 + 1 = 65581 bytes, 45 over 64 KiB.
         writeFile(at, stored + "# " + std::string(64 * 1024, 'x') + "\n");
       }},
  };
  for (const auto& c : cases) {
    // Clears the whole folder, since the case with a link to a pipe leaves a second entry beside
    // the file.
    fs::remove_all(defaultFile().parent_path());
    fs::create_directories(defaultFile().parent_path());
    c.make(defaultFile());
    KeyFilePreferences preferences;
    EXPECT_EQ(preferences.integerForKey(kScreenScaleIndexKey), std::nullopt) << c.name;
    EXPECT_EQ(savedSizeIndex(preferences), 3) << c.name;

    ASSERT_TRUE(testing::storesAndSaves(preferences, 2)) << c.name;
    // symlink_status looks at the entry itself. With status, a link that had stayed in place would
    // be judged by its target.
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(defaultFile()))) << c.name;
    EXPECT_EQ(savedSizeIndex(KeyFilePreferences()), 2) << c.name;
  }
  // The bound is on size, not on layout: a link to a small regular file still reads.
  writeFile(folder_.path() / "elsewhere.ini", stored);
  fs::remove(defaultFile());
  fs::create_symlink(folder_.path() / "elsewhere.ini", defaultFile());
  EXPECT_EQ(savedSizeIndex(KeyFilePreferences()), 1);
}

TEST_F(KeyFilePreferencesTest, SavingKeepsOtherKeysAndComments) {
  writeFile(defaultFile(), "# kept\n[Preferences]\nqlf.other=7\nqlf.game.screenScaleIndex=1\n");
  KeyFilePreferences preferences;
  preferences.setInteger(5, kScreenScaleIndexKey);
  ASSERT_TRUE(preferences.synchronize());
  const std::string saved = readFile(defaultFile());
  // rfind from position 0 can match only at the start, so this says that the comment is still the
  // first line. The next check leaves open what lies between it and the group.
  EXPECT_EQ(saved.rfind("# kept\n", 0), 0u) << saved;
  EXPECT_NE(saved.find("[Preferences]\nqlf.other=7\nqlf.game.screenScaleIndex=5\n"),
            std::string::npos)
      << saved;
  EXPECT_EQ(KeyFilePreferences().integerForKey("qlf.other"), 7);
}

TEST_F(KeyFilePreferencesTest, PickingASizeReplacesAnUnreadableFile) {
  writeFile(defaultFile(), "garbage\n");
  KeyFilePreferences preferences;
  ASSERT_TRUE(testing::storesAndSaves(preferences, 1));
  EXPECT_EQ(savedSizeIndex(KeyFilePreferences()), 1);
}

TEST_F(KeyFilePreferencesTest, AFolderInPlaceOfTheFileFailsTheSaveButKeepsTheValueForThisRun) {
  // Makes a folder at the path of the file itself, which a regular file cannot be renamed over.
  fs::create_directories(defaultFile());
  KeyFilePreferences preferences;
  EXPECT_EQ(savedSizeIndex(preferences), 3);
  preferences.setInteger(1, kScreenScaleIndexKey);
  EXPECT_FALSE(preferences.synchronize());
  EXPECT_EQ(savedSizeIndex(preferences), 1);
  EXPECT_TRUE(fs::is_directory(defaultFile()));
  // A failed save has to clear away its temporary too.
  EXPECT_EQ(entriesBeside(defaultFile()), std::vector<std::string>{"preferences.ini"});
}

// Dotfile managers keep the file as a link into their own folder: a save replaces the file that
// it points to (through a chain of links, also a relative one) and keeps its mode, and the link
// stays. A link to anything but a regular file is replaced instead, never what it points to.
TEST_F(KeyFilePreferencesTest, APreferenceFileThatIsALinkStaysALink) {
  const fs::path dotfiles = folder_.path() / "dotfiles";
  const fs::path real = dotfiles / "quillfen.ini";
  writeFile(real, "[Preferences]\nqlf.game.screenScaleIndex=1\n# mine\n");
  // A mode narrower than the usual 0644, so that a replacement made with default permissions would
  // be noticed.
  fs::permissions(real, fs::perms(0600));
  fs::create_symlink(real, dotfiles / "hop.ini");
  fs::create_directories(defaultFile().parent_path());
  // A relative link counts from the folder it lies in: from config/Quillfen, two steps up is the
  // temporary folder, then dotfiles/hop.ini, which leads on to quillfen.ini.
  fs::create_symlink("../../dotfiles/hop.ini", defaultFile());

  KeyFilePreferences preferences;
  EXPECT_EQ(savedSizeIndex(preferences), 1);
  ASSERT_TRUE(testing::storesAndSaves(preferences, 4));
  EXPECT_TRUE(fs::is_symlink(defaultFile()));
  EXPECT_EQ(fs::read_symlink(defaultFile()), "../../dotfiles/hop.ini");
  EXPECT_TRUE(fs::is_symlink(dotfiles / "hop.ini"));
  EXPECT_EQ(readFile(real), "[Preferences]\nqlf.game.screenScaleIndex=4\n# mine\n");
  struct stat status {};
  ASSERT_EQ(::stat(real.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0600u);
  // A temporary made next to the link's target must be gone as well.
  EXPECT_EQ(testing::entryNames(dotfiles), (std::vector<std::string>{"hop.ini", "quillfen.ini"}));
  EXPECT_EQ(savedSizeIndex(KeyFilePreferences()), 4);

  // A link whose file is not there yet gets it.
  fs::remove(defaultFile());
  // The same object goes on to save here, so the target is looked up anew at each save. The new
  // file must not receive the "# mine" line of the one saved before.
  fs::create_symlink(dotfiles / "new.ini", defaultFile());
  ASSERT_TRUE(testing::storesAndSaves(preferences, 2));
  EXPECT_TRUE(fs::is_symlink(defaultFile()));
  EXPECT_EQ(readFile(dotfiles / "new.ini"), "[Preferences]\nqlf.game.screenScaleIndex=2\n");

  // Also one into a folder that is not there yet: the folder is made, and the link stays.
  fs::remove(defaultFile());
  fs::create_symlink(dotfiles / "later" / "quillfen.ini", defaultFile());
  ASSERT_TRUE(testing::storesAndSaves(preferences, 0));
  EXPECT_TRUE(fs::is_symlink(defaultFile()));
  EXPECT_EQ(readFile(dotfiles / "later" / "quillfen.ini"),
            "[Preferences]\nqlf.game.screenScaleIndex=0\n");
}

// A link is followed only when nobody but the player and root could turn it: it is theirs, and
// it lies in a folder whose entries nobody else may change (a sticky one such as /tmp is fine). A
// save through any other refuses and touches nothing: another user's link, or one that another
// user could replace, could lead it to any file of the player's.
TEST_F(KeyFilePreferencesTest, ASaveFollowsOnlyLinksThatNobodyElseCouldTurn) {
  if (::geteuid() != 0) {
    GTEST_SKIP() << "skipped: needs root to act as a second user";
  }
  // The ACL case below spells this number out in its text, so the two have to change together.
  constexpr uid_t kOther = 65534;
  // `link` made by user `uid`, leading to `target`.
  const auto linkAs = [](uid_t uid, const fs::path& target, const fs::path& link) {
    // A symbolic link belongs to whoever creates it, so ln runs under the wanted user. That user
    // therefore needs write access to the folder, which each case's mode, owner or ACL has to
    // grant.
    const std::string command = "setpriv --reuid=" + std::to_string(uid) +
                                " --regid=" + std::to_string(uid) + " --clear-groups -- ln -s '" +
                                target.string() + "' '" + link.string() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
  };
  struct Case {
    const char* name;
    mode_t folderMode;
    uid_t folderOwner;
    uid_t linkOwner;
    bool followed;
    const char* folderAcl = "";
  };
  // In a sticky folder an entry can be replaced only by its owner, the folder's owner or root,
  // which is why the second case is followed. The last two cases belong together: an ACL's mask
  // shows up in the group bits, so the mode alone cannot tell a private group from another user
  // who was let in.
  const Case cases[] = {
      {"another user's link in a shared sticky folder", 01777, 0, kOther, false},
      {"the player's own link there", 01777, 0, 0, true},
      {"the folder owner's link in their sticky folder", 01777, kOther, kOther, false},
      {"another user's link in a folder that is not sticky", 0777, 0, kOther, false},
      {"the player's link in a folder that others may write to", 0777, 0, 0, false},
      {"the player's link in a folder that an ACL lets another user write to", 0755, 0, 0, false,
       "u:65534:rwx"},
      {"the player's link in a folder that only a private group may write to", 0775, 0, 0, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path shared = folder_.path() / "shared";
    const fs::path bashrc = folder_.path() / "home" / ".bashrc";
    const std::string mine = "alias ls='ls -F'\n";
    // Written anew each round, because a followed link ends with this file replaced.
    writeFile(bashrc, mine);
    fs::create_directories(shared);
    ASSERT_EQ(::chown(shared.c_str(), c.folderOwner, c.folderOwner), 0);
    // Set with chmod because the umask would take bits away from a mode given at creation. It also
    // comes before the ACL: a later chmod to 0755 would narrow the mask and take the other user's
    // write access away.
    ASSERT_EQ(::chmod(shared.c_str(), c.folderMode), 0);
    // The second user must be able to pass through the temporary folder to reach the shared one.
    ASSERT_EQ(::chmod(folder_.path().c_str(), 0755), 0);
    if (*c.folderAcl != '\0') {
      ASSERT_TRUE(testing::setAcl(shared, c.folderAcl));
    }
    linkAs(c.linkOwner, bashrc, shared / "hop");
    fs::create_directories(defaultFile().parent_path());
    // This first link is the player's own in the player's own folder, so the outcome hangs on
    // "hop" alone.
    fs::create_symlink(shared / "hop", defaultFile());

    KeyFilePreferences preferences;
    const StoredSize saved = storeSizeIndex(preferences, 4);
    ASSERT_TRUE(saved.stored);
    EXPECT_TRUE(fs::is_symlink(defaultFile()));
    EXPECT_TRUE(fs::is_symlink(shared / "hop"));
    if (c.followed) {
      // The message is evaluated only if the check fails, so an empty saveFailure is not
      // dereferenced here.
      EXPECT_FALSE(saved.saveFailure) << saved.saveFailure->description();
      EXPECT_EQ(readFile(bashrc), "[Preferences]\nqlf.game.screenScaleIndex=4\n");
    } else {
      // An ASSERT, since the next check dereferences the failure.
      ASSERT_TRUE(saved.saveFailure);
      EXPECT_EQ(saved.saveFailure->description(), "Cannot save through the link " +
                                                      (shared / "hop").string() +
                                                      ": another user could turn it to any file");
      EXPECT_EQ(readFile(bashrc), mine);
      EXPECT_EQ(testing::entryNames(bashrc.parent_path()), std::vector<std::string>{".bashrc"});
      EXPECT_EQ(testing::entryNames(shared), std::vector<std::string>{"hop"});
      // The pick holds for this run all the same.
      EXPECT_EQ(savedSizeIndex(preferences), 4);
    }
    // Both removals take the links themselves and not what they lead to. The next round needs the
    // names free, as create_symlink fails on an existing entry.
    fs::remove(defaultFile());
    fs::remove_all(shared);
  }
}

// ---- In a launcher of its own ---------------------------------------------------------

TEST(KeyFilePreferencesInALauncher, NoPermissionToReadReadsAsTheFirstSizeAndLeavesTheFile) {
  FaultInstall install;
  install.savePreference(1);
  fs::permissions(install.preferencesFile(), fs::perms::none);
  const auto output = install.runProbe({"index"});
  // Skipped only when a user other than root can read the file in spite of its mode. For root,
  // access would grant reading anyway, so it is not asked.
  if (::geteuid() == 0 || ::access(install.preferencesFile().c_str(), R_OK) != 0) {
    EXPECT_NE(output.text.find("index: 3\n"), std::string::npos) << output.text;
  }
  fs::permissions(install.preferencesFile(), fs::perms(0644));
  EXPECT_EQ(savedSizeIndex(linux_platform::KeyFilePreferences()), 1);
}

TEST(KeyFilePreferencesInALauncher, NoPermissionToWriteKeepsTheChoiceForThisRunAndTheOldFile) {
  FaultInstall install;
  install.savePreference(1);
  const std::string before = readFile(install.preferencesFile());
  // It is the folder that loses its write permission, since an atomic save has to create and
  // rename entries there, whatever the file's own mode.
  fs::permissions(install.preferencesFile().parent_path(), fs::perms(0555));
  // Both commands run in one probe, so "index" shows the choice held in memory after the save has
  // failed.
  const auto output = install.runProbe({"choose=2", "index"});
  EXPECT_EQ(
      output.lastStatus(),
      "Screen size set to 3\xC3\x97 \xE2\x80\x94 1920 \xC3\x97 1440 for this run; it could not "
      "be saved: Cannot write " +
          install.preferencesFile().string() + ": " + std::strerror(EACCES) +
          ". Click Play when ready.");
  EXPECT_NE(output.text.find("index: 2\n"), std::string::npos) << output.text;
  EXPECT_EQ(readFile(install.preferencesFile()), before);
  EXPECT_EQ(testing::entryNames(install.preferencesFile().parent_path()),
            std::vector<std::string>{"preferences.ini"});
  // Without write permission on the folder, its contents could not be deleted during cleanup.
  fs::permissions(install.preferencesFile().parent_path(), fs::perms(0755));
}

// Both loops end on 3, which is also the fallback of savedSizeIndex. The result is therefore read
// with integerForKey, where a lost or broken file would give nullopt.
TEST(KeyFilePreferencesInALauncher, TwoLaunchersSavingAtOnceLeaveOneWholeFile) {
  FaultInstall install;
  install.savePreference(0);
  if (::geteuid() == 0) {
    install.handOverTo(kUnprivilegedId);
  }
  // runProbe returns only with the probe's output, so one of the two needs a thread for them to
  // overlap.
  std::thread other([&] { install.runProbe({"save-loop=400"}); });
  install.runProbe({"save-loop=400"});
  other.join();
  // 400 saves end on 399 % 6 = 3 in both.
  EXPECT_EQ(linux_platform::KeyFilePreferences().integerForKey(kScreenScaleIndexKey), 3);
  EXPECT_EQ(testing::entryNames(install.preferencesFile().parent_path()),
            std::vector<std::string>{"preferences.ini"});
}

TEST(KeyFilePreferencesInALauncher, ASigkillInTheMiddleOfASaveNeverLeavesAnUnreadableFile) {
  FaultInstall install;
  install.savePreference(4);
  // A fixed seed repeats the same delays on each run, though where in a save the kill lands still
  // varies.
  std::mt19937 random(12345);
  for (int round = 0; round < 25; ++round) {
    const pid_t child = install.startProbe({"save-loop=1000000"}, -1, false);
    // Waits 2000 to 21999 microseconds, so that the kills fall at different points of the loop,
    // whose count is high enough to keep it busy until then.
    std::this_thread::sleep_for(std::chrono::microseconds(2000 + random() % 20000));
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);

    const auto stored = linux_platform::KeyFilePreferences().integerForKey(kScreenScaleIndexKey);
    ASSERT_TRUE(stored.has_value())
        << "round " << round << ": " << readFile(install.preferencesFile());
    // Which save was the last to finish is unknown, so any index from 0 to 5 will do. The folder's
    // entries are not checked here, since a killed process cannot remove its temporary.
    EXPECT_GE(*stored, 0);
    EXPECT_LE(*stored, 5);
  }
  // A later run saves over whatever a killed one left.
  linux_platform::KeyFilePreferences preferences;
  EXPECT_TRUE(testing::storesAndSaves(preferences, 2));
  EXPECT_EQ(savedSizeIndex(linux_platform::KeyFilePreferences()), 2);
}

}  // namespace
}  // namespace quillfen
