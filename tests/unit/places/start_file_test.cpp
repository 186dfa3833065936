// The game's own QLF.BAT at every start: the player's copies on drive C moved aside, DOSBox-X's
// records of its deletion removed, and nothing else touched.
#include "core/places/start_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <map>

#include "core/base/launcher_error.h"
#include "tests/support/controller_harness.h"
#include "tests/support/fault_install.h"
#include "tests/support/test_support.h"

namespace quillfen {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::readFile;
using testing::writeFile;

// What DOSBox-X leaves in drive-c when the game deletes QLF.BAT (measured).
constexpr const char* kDeletionRecord = ".DBOVERLAY_DEL_QLF.BAT";
constexpr const char* kRecordBytes = "empty";

TEST(StartFileRecords, TheNamesThatHideTheGamesQlfBatAreThoseDosboxXReadsSo) {
  const struct {
    const char* name;
    bool hides;
  } cases[] = {
      {".DBOVERLAY_DEL_QLF.BAT", true},
      {".DBOVERLAY_DEL_qlf.bat", true},
      {".DBOVERLAY_DEL_Qlf.Bat", true},
      {".DBOVERLAYxDEL_QLF.BAT", true},  // one character after the prefix, whatever it is
      {".DBOVERLAY_RMD_QLF.BAT", true},  // a removed folder is a deleted file too
      {".DBOVERLAY_ATR_QLF.BAT", false},
      {".DBOVERLAY_DEL_SAVE.DAT", false},
      {".DBOVERLAY_DEL_QLF.BAT.OLD", false},
      {".DBOVERLAY_del_QLF.BAT", false},
      {".dboverlay_DEL_QLF.BAT", false},
      {".DBOVERLAY__QLF.BAT", false},
      {".DBOVERLAY_DEL_", false},
      {"QLF.BAT", false},
      {"DBOVERLAY_DEL_QLF.BAT", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(hidesStartFile(c.name), c.hides) << c.name;
  }
}

// Every entry under `folder` as lstat sees it: a file's bytes, a link's target, a folder.
std::map<std::string, std::string> snapshot(const fs::path& folder) {
  std::map<std::string, std::string> entries;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(folder, ec);
       !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    const std::string name = it->path().lexically_relative(folder).string();
    if (it->is_symlink()) {
      entries[name] = "link to " + fs::read_symlink(it->path()).string();
    } else if (it->is_directory()) {
      entries[name] = "folder";
    } else {
      entries[name] = "file " + readFile(it->path());
    }
  }
  return entries;
}

class StartFile : public ::testing::Test {
 protected:
  void SetUp() override {
    environment_.set("TZ", "UTC");
    ::tzset();
    fs::create_directories(driveC());
    fs::permissions(support(), fs::perms(0700));
  }
  void TearDown() override {
    environment_.unset("TZ");
    ::tzset();
  }

 public:
  fs::path support() const { return folder_.path() / "Quillfen"; }
  fs::path driveC() const { return support() / "drive-c"; }
  fs::path aside() const { return support() / "drive-c-aside"; }
  fs::path elsewhere() const { return folder_.path() / "elsewhere"; }
  // 2026-12-18 15:30:12 UTC.
  static std::chrono::system_clock::time_point now() {
    return std::chrono::sys_days{std::chrono::year{2026} / 12 / 18} + 15h + 30min + 12s;
  }

 protected:
  testing::TempFolder folder_;
  testing::ScopedEnvironment environment_;
};

// Drive C beside the game's saves and settings, DOSBox-X's other records and an earlier kept
// copy: the player's QLF.BAT, as whatever kind of entry, goes aside under a dated name that
// replaces nothing, each record that hides the game's goes, and every other entry stays byte for
// byte.
TEST_F(StartFile, ThePlayersCopiesGoAsideTheRecordsGoAndNothingElseChanges) {
  const std::string stamp = "20261218-153012";
  struct Case {
    const char* name;
    std::function<void(const StartFile&)> arrange;
    // What drive-c-aside holds afterwards (none: it is not made), by name below it.
    std::map<std::string, std::string> aside;
    // The names of the copies moved there by this start.
    std::vector<std::string> kept;
    bool deletionUndone;
  };
  const auto copy = [](const char* name) {
    return [name](const StartFile& t) { writeFile(t.driveC() / name, "echo mine\r\n"); };
  };
  const Case cases[] = {
      {"nothing of the start file's", [](const StartFile&) {}, {}, {}, false},
      {"QLF.BAT",
       copy("QLF.BAT"),
       {{"QLF-" + stamp + ".BAT", "file echo mine\r\n"}},
       {"QLF-" + stamp + ".BAT"},
       false},
      {"qlf.bat",
       copy("qlf.bat"),
       {{"qlf-" + stamp + ".bat", "file echo mine\r\n"}},
       {"qlf-" + stamp + ".bat"},
       false},
      {"Qlf.Bat",
       copy("Qlf.Bat"),
       {{"Qlf-" + stamp + ".Bat", "file echo mine\r\n"}},
       {"Qlf-" + stamp + ".Bat"},
       false},
      {"two in different case",
       [](const StartFile& t) {
         writeFile(t.driveC() / "QLF.BAT", "upper");
         writeFile(t.driveC() / "qlf.bat", "lower");
       },
       {{"QLF-" + stamp + ".BAT", "file upper"}, {"qlf-" + stamp + ".bat", "file lower"}},
       {"QLF-" + stamp + ".BAT", "qlf-" + stamp + ".bat"},
       false},
      {"DOSBox-X's deletion record",
       [](const StartFile& t) { writeFile(t.driveC() / kDeletionRecord, kRecordBytes); },
       {},
       {},
       true},
      {"records in other forms that hide it too",
       [](const StartFile& t) {
         writeFile(t.driveC() / ".DBOVERLAYxDEL_qlf.bat", kRecordBytes);
         writeFile(t.driveC() / ".DBOVERLAY_RMD_QLF.BAT", "");
       },
       {},
       {},
       true},
      {"a copy and the record both",
       [](const StartFile& t) {
         writeFile(t.driveC() / "QLF.BAT", "mine");
         writeFile(t.driveC() / kDeletionRecord, kRecordBytes);
       },
       {{"QLF-" + stamp + ".BAT", "file mine"}},
       {"QLF-" + stamp + ".BAT"},
       true},
      {"a link in place of QLF.BAT, moved as the link it is",
       [](const StartFile& t) {
         fs::create_symlink(t.elsewhere() / "MINE.BAT", t.driveC() / "QLF.BAT");
       },
       {{"QLF-" + stamp + ".BAT", "link to " + (elsewhere() / "MINE.BAT").string()}},
       {"QLF-" + stamp + ".BAT"},
       false},
      {"a link in place of the record, removed as the link it is",
       [](const StartFile& t) {
         fs::create_symlink(t.elsewhere() / "MINE.BAT", t.driveC() / kDeletionRecord);
       },
       {},
       {},
       true},
      {"a link to nowhere in place of the record",
       [](const StartFile& t) {
         fs::create_symlink(t.elsewhere() / "none", t.driveC() / kDeletionRecord);
       },
       {},
       {},
       true},
      {"a folder named QLF.BAT, moved whole",
       [](const StartFile& t) { writeFile(t.driveC() / "QLF.BAT" / "INSIDE.TXT", "inside"); },
       {{"QLF-" + stamp + ".BAT", "folder"}, {"QLF-" + stamp + ".BAT/INSIDE.TXT", "file inside"}},
       {"QLF-" + stamp + ".BAT"},
       false},
      {"earlier kept copies of the same second",
       [&](const StartFile& t) {
         fs::create_directory(t.aside());
         fs::permissions(t.aside(), fs::perms(0700));
         writeFile(t.aside() / ("QLF-" + stamp + ".BAT"), "first");
         writeFile(t.aside() / ("QLF-" + stamp + "-2.BAT"), "second");
         writeFile(t.driveC() / "QLF.BAT", "third");
       },
       {{"QLF-" + stamp + ".BAT", "file first"},
        {"QLF-" + stamp + "-2.BAT", "file second"},
        {"QLF-" + stamp + "-3.BAT", "file third"}},
       {"QLF-" + stamp + "-3.BAT"},
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(driveC());
    fs::remove_all(aside());
    fs::remove_all(elsewhere());
    // What a link may lead to, which must stay as it is.
    writeFile(elsewhere() / "MINE.BAT", "elsewhere");
    // What must stay: the game's saves and settings, and DOSBox-X's records of other files, of
    // QLF.BAT's attributes and of a QLF.BAT in a folder of drive C.
    writeFile(driveC() / "SAVE.DAT", std::string("\0\x01saved\r\n", 9));
    writeFile(driveC() / "GAME" / "SETTINGS.INI", "[sound]\r\n");
    writeFile(driveC() / ".DBOVERLAY_DEL_README.TXT", kRecordBytes);
    writeFile(driveC() / ".DBOVERLAY_ATR_QLF.BAT", "");
    writeFile(driveC() / "GAME" / kDeletionRecord, kRecordBytes);
    writeFile(driveC() / "QLF.BAK", "an older one");
    const auto unchanged = snapshot(driveC());
    c.arrange(*this);

    const auto restored = restoreGameStartFile(support(), now());
    ASSERT_TRUE(restored) << restored.error().description();
    EXPECT_EQ(snapshot(driveC()), unchanged);
    EXPECT_EQ(restored.value().deletionUndone, c.deletionUndone);
    std::vector<fs::path> kept;
    for (const auto& name : c.kept) {
      kept.push_back(aside() / name);
    }
    EXPECT_EQ(restored.value().keptCopies, kept);
    if (c.aside.empty()) {
      EXPECT_FALSE(fs::exists(aside())) << "made with no copy to keep";
    } else {
      EXPECT_EQ(snapshot(aside()), c.aside);
      EXPECT_EQ(fs::status(aside()).permissions() & fs::perms::all, fs::perms(0700));
    }
    EXPECT_EQ(snapshot(elsewhere()),
              (std::map<std::string, std::string>{{"MINE.BAT", "file elsewhere"}}));
  }
}

// What cannot be moved aside or removed stays where it was, and the start fails with the
// launcher's error, which says what and why.
TEST_F(StartFile, AFailureLeavesEverythingWhereItWasAndSaysWhy) {
  const std::string copy = (driveC() / "QLF.BAT").string();
  const std::string record = (driveC() / kDeletionRecord).string();
  struct Case {
    const char* name;
    bool needsNonRoot;  // permissions stop nobody who is root
    std::function<void(const StartFile&)> arrange;
    // The error's description, and the reasons (errno) that may follow it.
    std::string what;
    std::vector<int> reasons;
  };
  const std::string moving = "Cannot move " + copy + " aside into " + aside().string();
  const Case cases[] = {
      {"a file named drive-c-aside",
       false,
       [](const StartFile& t) { writeFile(t.aside(), "in the way"); },
       moving,
       {ENOTDIR}},
      {"drive-c-aside a link to a folder elsewhere",
       false,
       [](const StartFile& t) { fs::create_symlink(t.elsewhere(), t.aside()); },
       moving,
       {ELOOP, ENOTDIR}},
      {"drive-c open to other users",
       false,
       [](const StartFile& t) { fs::permissions(t.driveC(), fs::perms(0777)); },
       driveC().string() + " belongs to another user or others may write to it, so " + copy +
           " stays where it is and the game's own QLF.BAT cannot start",
       {}},
      {"drive-c-aside open to other users",
       false,
       [](const StartFile& t) {
         fs::create_directory(t.aside());
         fs::permissions(t.aside(), fs::perms(0777));
       },
       aside().string() + " belongs to another user or others may write to it, so " + copy +
           " stays where it is and the game's own QLF.BAT cannot start",
       {}},
      {"a read-only drive-c",
       true,
       [](const StartFile& t) { fs::permissions(t.driveC(), fs::perms(0555)); },
       moving,
       {EACCES}},
      {"a read-only drive-c-aside",
       true,
       [](const StartFile& t) {
         fs::create_directory(t.aside());
         fs::permissions(t.aside(), fs::perms(0500));
       },
       moving,
       {EACCES}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.needsNonRoot && ::geteuid() == 0) {
      continue;  // a whole start covers it as another user (below)
    }
    fs::permissions(driveC(), fs::perms(0755));
    fs::remove_all(driveC());
    fs::remove_all(aside());
    fs::remove_all(elsewhere());
    fs::create_directories(elsewhere());
    writeFile(driveC() / "QLF.BAT", "mine");
    writeFile(driveC() / kDeletionRecord, kRecordBytes);
    writeFile(driveC() / "SAVE.DAT", "saved");
    c.arrange(*this);
    const auto before = snapshot(driveC());
    const auto asideBefore = snapshot(aside());

    const auto restored = restoreGameStartFile(support(), now());
    ASSERT_FALSE(restored);
    EXPECT_EQ(restored.error().code, LauncherErrorCode::startFileNotRestored);
    bool matched = c.reasons.empty() && restored.error().description() == c.what;
    for (const int reason : c.reasons) {
      matched |= restored.error().description() == c.what + ": " + std::strerror(reason);
    }
    EXPECT_TRUE(matched) << restored.error().description();
    fs::permissions(driveC(), fs::perms(0755));
    EXPECT_EQ(snapshot(driveC()), before);
    EXPECT_EQ(snapshot(aside()), asideBefore);
    EXPECT_TRUE(testing::entryNames(elsewhere()).empty());
    std::error_code ec;
    fs::permissions(aside(), fs::perms(0700), ec);
  }

  // A record that cannot be removed (a folder under its name, which DOSBox-X reads as one all the
  // same) stays, with what is in it.
  fs::remove_all(driveC());
  writeFile(driveC() / kDeletionRecord / "INSIDE", "inside");
  const auto before = snapshot(driveC());
  const auto restored = restoreGameStartFile(support(), now());
  ASSERT_FALSE(restored);
  EXPECT_EQ(restored.error().code, LauncherErrorCode::startFileNotRestored);
  EXPECT_EQ(restored.error().description(),
            "Cannot remove " + record +
                ", which marks the game's QLF.BAT as deleted: " + std::strerror(EISDIR));
  EXPECT_EQ(snapshot(driveC()), before);

  // Without a drive-c there is nothing to read.
  fs::remove_all(driveC());
  const auto unread = restoreGameStartFile(support(), now());
  ASSERT_FALSE(unread);
  EXPECT_EQ(unread.error().description(),
            "Cannot read " + driveC().string() + ": " + std::strerror(ENOENT));
}

// A drive-c that is a link of the player's to another file system, where nothing can be renamed
// into the support folder: a file is copied aside whole and only then removed; anything else
// stays, and the start fails.
TEST_F(StartFile, OnAnotherFileSystemAFileIsCopiedAsideWholeAndAnythingElseStays) {
  struct stat shm {};
  struct stat here {};
  if (::stat("/dev/shm", &shm) != 0 || ::stat(support().c_str(), &here) != 0 ||
      shm.st_dev == here.st_dev || ::access("/dev/shm", W_OK) != 0) {
    GTEST_SKIP() << "skipped: no writable /dev/shm on another file system than "
                 << support().string();
  }
  const testing::TempFolder other(fs::path("/dev/shm") /
                                  ("qlf-start-file-" + std::to_string(::getpid())));
  fs::remove_all(driveC());
  fs::create_symlink(other.path(), driveC());
  writeFile(other.path() / "QLF.BAT", std::string(200000, 'x'));
  fs::permissions(other.path() / "QLF.BAT", fs::perms(0640));
  writeFile(other.path() / "SAVE.DAT", "saved");

  const auto restored = restoreGameStartFile(support(), now());
  ASSERT_TRUE(restored) << restored.error().description();
  const fs::path kept = aside() / "QLF-20261218-153012.BAT";
  EXPECT_EQ(restored.value().keptCopies, std::vector<fs::path>{kept});
  EXPECT_EQ(readFile(kept), std::string(200000, 'x'));
  EXPECT_EQ(fs::status(kept).permissions() & fs::perms::all, fs::perms(0640));
  EXPECT_EQ(testing::entryNames(other.path()), std::vector<std::string>{"SAVE.DAT"});

  fs::create_symlink("MINE.BAT", other.path() / "QLF.BAT");
  const auto refused = restoreGameStartFile(support(), now());
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().description(), "Cannot move " + (driveC() / "QLF.BAT").string() +
                                               " aside into " + aside().string() + ": " +
                                               std::strerror(EXDEV));
  EXPECT_TRUE(fs::is_symlink(other.path() / "QLF.BAT"));
  EXPECT_EQ(testing::entryNames(aside()), std::vector<std::string>{kept.filename().string()});
}

TEST(StartFileLines, EachKeptCopyAndAnUndoneDeletionIsALineOfTheLaunchersOwn) {
  EXPECT_TRUE(restoredStartFileLines({}).empty());
  const auto lines =
      restoredStartFileLines({{"/s/drive-c-aside/QLF-1.BAT", "/s/drive-c-aside/qlf-1.bat"}, true});
  std::vector<std::string> texts;
  for (const auto& line : lines) {
    texts.push_back(line.in(untranslated()));
  }
  EXPECT_EQ(texts, (std::vector<std::string>{
                       "[Quillfen] Your own QLF.BAT on drive C was moved to "
                       "/s/drive-c-aside/QLF-1.BAT, so that the game's own starts.",
                       "[Quillfen] Your own QLF.BAT on drive C was moved to "
                       "/s/drive-c-aside/qlf-1.bat, so that the game's own starts.",
                       "[Quillfen] The game's QLF.BAT had been deleted from drive C; it is back "
                       "and starts.",
                   }));
}

// ---- Through a whole start ------------------------------------------------------------

// The player's copy and the record of a deletion, both on drive C: the emulator (the stand-in,
// which runs drive-c's QLF.BAT as DOSBox-X does when one is there) reaches the game's own, and
// its log begins with what was done.
TEST(StartFileAtAStart, TheGamesOwnQlfBatStartsAndTheLogSaysWhereTheCopyIs) {
  testing::LauncherInstall install;
  writeFile(install.driveC() / "QLF.BAT", "echo mine\r\n");
  writeFile(install.driveC() / kDeletionRecord, kRecordBytes);
  writeFile(install.driveC() / "SAVE.DAT", "saved");
  testing::ControllerHarness harness(install);
  harness.controller().playGame();
  ASSERT_NE(harness.process(), nullptr) << harness.status();
  const auto run = harness.runOf(harness.process());
  EXPECT_EQ(run.reachedGame(), (install.resources() / "dos" / "QLF.BAT").string());
  EXPECT_EQ(testing::entryNames(install.driveC()), std::vector<std::string>{"SAVE.DAT"});
  const auto kept = testing::entryNames(install.supportFolder() / "drive-c-aside");
  ASSERT_EQ(kept.size(), 1u);
  const fs::path copy = install.supportFolder() / "drive-c-aside" / kept.front();
  EXPECT_EQ(readFile(copy), "echo mine\r\n");
  EXPECT_EQ(readFile(install.emulatorLog()),
            "[Quillfen] Your own QLF.BAT on drive C was moved to " + copy.string() +
                ", so that the game's own starts.\n[Quillfen] The game's QLF.BAT had been deleted "
                "from drive C; it is back and starts.\n");
  harness.controller().stopGame();
  harness.runExitBlock();

  // The next start finds nothing to do, and says nothing.
  harness.controller().playGame();
  ASSERT_TRUE(harness.finishPendingStart()) << harness.status();
  ASSERT_NE(harness.process(), nullptr) << harness.status();
  harness.runOf(harness.process());
  EXPECT_EQ(readFile(install.emulatorLog()), "");
  EXPECT_EQ(testing::entryNames(install.supportFolder() / "drive-c-aside"), kept);
  harness.controller().stopGame();
  harness.runExitBlock();
}

// A copy that cannot be moved (drive-c read-only, for the player who runs it: the unprivileged
// user when the test is root) stays, and no emulator starts.
TEST(StartFileAtAStart, ACopyThatCannotBeMovedFailsTheStartAndStays) {
  testing::FaultInstall install;
  writeFile(install.driveC() / "QLF.BAT", "echo mine\r\n");
  fs::permissions(install.driveC(), fs::perms(0555));
  const auto output = install.runProbe({"play"});
  EXPECT_EQ(output.exitStatus, 0) << output.text;
  EXPECT_EQ(output.lastStatus(), "Launch failed: Cannot move " +
                                     (install.driveC() / "QLF.BAT").string() + " aside into " +
                                     (install.supportFolder() / "drive-c-aside").string() + ": " +
                                     std::strerror(EACCES))
      << output.text;
  EXPECT_EQ(testing::standInRuns(install.records()).size(), 0u);
  EXPECT_EQ(readFile(install.driveC() / "QLF.BAT"), "echo mine\r\n");
  fs::permissions(install.driveC(), fs::perms(0755));
}

// DOSBox 0.74 mounts no drive-c: the launcher leaves it as it is.
TEST(StartFileAtAStart, WithDosbox074DriveCIsLeftAlone) {
  testing::LauncherInstall install;
  fs::remove(install.engine());
  fs::copy_file(testing::standInEmulator(), install.systemPrograms() / "dosbox");
  writeFile(install.driveC() / "QLF.BAT", "echo mine\r\n");
  writeFile(install.driveC() / kDeletionRecord, kRecordBytes);
  const auto before = snapshot(install.driveC());
  testing::ControllerHarness harness(install);
  harness.controller().playGame();
  ASSERT_NE(harness.process(), nullptr) << harness.status();
  harness.runOf(harness.process());
  EXPECT_EQ(snapshot(install.driveC()), before);
  EXPECT_FALSE(fs::exists(install.supportFolder() / "drive-c-aside"));
  EXPECT_EQ(readFile(install.emulatorLog()), "");
  harness.controller().stopGame();
  harness.runExitBlock();
}

}  // namespace
}  // namespace quillfen
