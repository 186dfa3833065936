#include "core/places/dos_paths.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <optional>

#include "core/base/launcher_error.h"
#include "tests/support/controller_harness.h"
#include "tests/support/fault_install.h"
#include "tests/support/status_texts.h"
#include "tests/support/test_support.h"

namespace quillfen {
namespace {

namespace fs = std::filesystem;
using testing::FaultInstall;
using testing::kRunning4x;
using testing::TempFolder;

// The user's folders as a platform reports them; only the runtime folder is asked for here.
class FixedUserFolders final : public UserFolders {
 public:
  Result<fs::path> applicationSupportFolder() const override { return fs::path("/unused"); }
  std::optional<fs::path> runtimeFolder() const override { return runtime; }
  Result<fs::path> logFolder() const override { return fs::path("/unused"); }
  std::optional<fs::path> runtime;
};

// A user's world: an install, a support folder, a runtime folder and a shared temporary folder
// like /tmp, each under a name of the test's choosing.
class DriveCPathsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(shared());
    fs::permissions(shared(), fs::perms::all | fs::perms::sticky_bit);
    fs::create_directories(runtime());
    fs::permissions(runtime(), fs::perms::owner_all);
    folders_.runtime = runtime();
  }
  // Resolved, so that paths made here compare equal to the resolved ones that come back (a
  // temporary folder under /var/folders is under /private/var/folders on macOS).
  fs::path root() const { return fs::canonical(folder_.path()); }
  fs::path shared() const { return root() / "tmp"; }
  fs::path runtime() const { return root() / "run" / "user"; }
  fs::path privateShared() const { return shared() / ("quillfen-" + std::to_string(::geteuid())); }
  // A game folder and a support folder with its drive-c, made on disk.
  DriveCPaths makeFolders(const std::string& install, const std::string& home) {
    support_ = root() / home / "Quillfen";
    const DriveCPaths folders{root() / install / "dos", support_ / "drive-c"};
    fs::create_directories(folders.game);
    fs::create_directories(folders.overlay);
    return folders;
  }
  Result<DriveCPaths> resolve(const DriveCPaths& folders) const {
    return driveCPaths(folders, support_, folders_, shared());
  }

  TempFolder folder_;
  FixedUserFolders folders_;
  fs::path support_;
};

TEST_F(DriveCPathsTest, AsciiPathsStayAsTheyAreAndNothingIsMade) {
  const auto folders = makeFolders("Quill Fen's games/app", "home/.local/share");
  const auto paths = resolve(folders);
  ASSERT_TRUE(paths);
  EXPECT_EQ(paths.value(), folders);
  EXPECT_EQ(testing::entryNames(support_), std::vector<std::string>{"drive-c"});
  EXPECT_TRUE(testing::entryNames(runtime()).empty());
  EXPECT_TRUE(testing::entryNames(shared()).empty());
}

// A "game" link that an earlier start made, from an install that has since moved or gone, is
// removed at the next start; one that still leads somewhere, and drive-c as a link of the
// player's own, even one that leads nowhere for now, stay.
TEST_F(DriveCPathsTest, AGameLinkThatLeadsNowhereGoesAtTheNextStart) {
  const struct {
    const char* name;
    std::string gameTarget;  // empty: no game link
    bool driveCIsADanglingLink;
    std::vector<std::string> left;
  } cases[] = {
      {"a game link to a removed install", "/nowhere/dos", false, {"drive-c"}},
      {"a game link through a file", "/etc/hostname/dos", false, {"drive-c"}},
      {"a game link that still leads to a folder", "/", false, {"drive-c", "game"}},
      {"drive-c a link to a drive that is away", "", true, {"drive-c"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(root() / "home");
    const auto folders = makeFolders("app", "home");
    if (!c.gameTarget.empty()) {
      fs::create_symlink(c.gameTarget, support_ / "game");
    }
    if (c.driveCIsADanglingLink) {
      fs::remove(folders.overlay);
      fs::create_symlink(root() / "away" / "drive-c", folders.overlay);
    }
    ASSERT_TRUE(resolve(folders));
    EXPECT_EQ(testing::entryNames(support_), c.left);
    if (c.driveCIsADanglingLink) {
      EXPECT_EQ(fs::read_symlink(folders.overlay), root() / "away" / "drive-c");
    }
  }
}

// Each non-ASCII folder gets a link in the first private folder with an ASCII path; the link
// leads to the same folder, and its own path is ASCII.
TEST_F(DriveCPathsTest, NonAsciiFoldersAreReachedThroughLinksInThePrivateFolderThatServes) {
  struct Case {
    const char* name;
    std::string install;
    std::string home;
    bool runtimeUsable;
    // Where the links go; empty for the support folder.
    fs::path expectedFolder;
    bool gameLinked;
    bool overlayLinked;
  };
  const Case cases[] = {
      {"a Latin install, an ASCII home",
       "pr\xC3\xA9 fix \xC3\xBCn\xC3\xAF \xC5\x81",
       "home",
       true,
       {},
       true,
       false},
      {"a Cyrillic install and home", "\xD0\xB8\xD0\xB3\xD1\x80\xD1\x8B",
       "\xD0\x90\xD0\xBD\xD0\xBD\xD0\xB0", true, "run/user/Quillfen", true, true},
      {"a CJK home, no runtime folder", "app", "\xE6\xB8\xB8\xE6\x88\x8F", false, "tmp/quillfen-",
       false, true},
      // DOSBox-X expands "%" and turns "\\" into "/" in these lines, and crashes on long paths.
      {"a download's name", "Quillfen%20v1.2", "home", true, {}, true, false},
      {"a variable's name", "%PATH%", "home", true, {}, true, false},
      {"a backslash", "back\\slash", "home", true, {}, true, false},
      {"a 400-byte install",
       std::string(200, 'a') + "/" + std::string(199, 'b'),
       "home",
       true,
       {},
       true,
       false},
      {"a % in the home", "app", "pct%1x", true, "run/user/Quillfen", false, true},
      // It reads control bytes wrong: the overlay is not mounted, its writes fail, or the game's
      // batch file goes unfound.
      {"a tab in the install", "ta\tb", "home", true, {}, true, false},
      {"0x01 in the install",
       "a\x01"
       "b",
       "home",
       true,
       {},
       true,
       false},
      {"0x01 in the home", "app",
       "a\x01"
       "b",
       true, "run/user/Quillfen", false, true},
      {"0x07 in the home", "app",
       "a\x07"
       "b",
       true, "run/user/Quillfen", false, true},
      {"0x08 in the home", "app",
       "a\x08"
       "b",
       true, "run/user/Quillfen", false, true},
      {"a tab in the home", "app", "a\tb", true, "run/user/Quillfen", false, true},
      {"0x0B in the home", "app",
       "a\x0B"
       "b",
       true, "run/user/Quillfen", false, true},
      {"0x0C in the home", "app",
       "a\x0C"
       "b",
       true, "run/user/Quillfen", false, true},
      {"0x1B in the home", "app",
       "a\x1B"
       "b",
       true, "run/user/Quillfen", false, true},
      {"0x1F in the home", "app",
       "a\x1F"
       "b",
       true, "run/user/Quillfen", false, true},
      {"0x7F in the home", "app",
       "a\x7F"
       "b",
       true, "run/user/Quillfen", false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    folders_.runtime = c.runtimeUsable ? std::optional(runtime()) : std::nullopt;
    const auto folders = makeFolders(c.install, c.home);
    const auto paths = resolve(folders);
    ASSERT_TRUE(paths) << paths.error().description();
    const fs::path linkFolder = c.expectedFolder.empty()              ? support_
                                : c.expectedFolder == "tmp/quillfen-" ? privateShared()
                                                                      : root() / c.expectedFolder;
    EXPECT_EQ(paths.value().game, c.gameLinked ? linkFolder / "game" : folders.game);
    EXPECT_EQ(paths.value().overlay, c.overlayLinked ? linkFolder / "drive-c" : folders.overlay);
    for (const auto& [path, folder] :
         {std::pair{paths.value().game, folders.game}, {paths.value().overlay, folders.overlay}}) {
      EXPECT_TRUE(readsBackUnchanged(path)) << path;
      EXPECT_TRUE(fs::equivalent(path, folder)) << path;
    }
    if (linkFolder != support_) {
      struct stat status {};
      ASSERT_EQ(::lstat(linkFolder.c_str(), &status), 0);
      EXPECT_TRUE(S_ISDIR(status.st_mode));
      EXPECT_EQ(status.st_mode & 0777, 0700u);
    }
  }
}

// The links go where the folder that was checked is: the runtime folder's resolved path, never
// one through a link that could be turned to another folder after the check.
TEST_F(DriveCPathsTest, LinksAreNamedByTheResolvedPathOfTheRuntimeFolder) {
  fs::create_symlink(runtime(), root() / "runtime link");
  folders_.runtime = root() / "runtime link";
  const auto folders = makeFolders("app", "h\xC3\xB6me");
  const auto paths = resolve(folders);
  ASSERT_TRUE(paths) << paths.error().description();
  EXPECT_EQ(paths.value().overlay, runtime() / "Quillfen" / "drive-c");
  EXPECT_TRUE(fs::equivalent(paths.value().overlay, folders.overlay));

  // And so is the shared temporary folder's.
  folders_.runtime.reset();
  fs::create_symlink(shared(), root() / "tmp link");
  const auto shared = driveCPaths(folders, support_, folders_, root() / "tmp link");
  ASSERT_TRUE(shared) << shared.error().description();
  EXPECT_EQ(shared.value().overlay, privateShared() / "drive-c");
}

// A folder that someone else could write into, or that is a link someone planted, is never used:
// a link in it could be turned to another folder. A fresh private folder of the player's own takes
// the shared name's place, and later starts find it again.
TEST_F(DriveCPathsTest, FoldersOthersCouldRedirectAreSkippedForAFreshPrivateOne) {
  const auto folders = makeFolders("app", "h\xC3\xB6me");
  fs::permissions(runtime(), fs::perms::owner_all | fs::perms::others_write);
  fs::create_directories(root() / "elsewhere");
  fs::create_symlink(root() / "elsewhere", privateShared());
  const auto first = resolve(folders);
  ASSERT_TRUE(first) << first.error().description();
  const fs::path fresh = first.value().overlay.parent_path();
  EXPECT_EQ(fresh.parent_path(), shared());
  EXPECT_EQ(fresh.filename().string().rfind(privateShared().filename().string() + "-", 0), 0u)
      << fresh;
  struct stat status {};
  ASSERT_EQ(::lstat(fresh.c_str(), &status), 0);
  EXPECT_TRUE(S_ISDIR(status.st_mode));
  EXPECT_EQ(status.st_uid, ::geteuid());
  EXPECT_EQ(status.st_mode & 0777, 0700u);
  EXPECT_TRUE(testing::entryNames(root() / "elsewhere").empty());
  EXPECT_TRUE(testing::entryNames(runtime()).empty());

  // The next start uses the same one, and so does one where the shared name is a folder that
  // others may write into.
  fs::remove(privateShared());
  fs::create_directory(privateShared());
  fs::permissions(privateShared(), fs::perms::owner_all | fs::perms::others_write);
  const auto second = resolve(folders);
  ASSERT_TRUE(second);
  EXPECT_EQ(second.value().overlay.parent_path(), fresh);
  EXPECT_EQ(testing::entryNames(shared()).size(), 2u);

  // Made private again, the shared name serves.
  fs::permissions(privateShared(), fs::perms::owner_all);
  const auto paths = resolve(folders);
  ASSERT_TRUE(paths);
  EXPECT_EQ(paths.value().overlay, privateShared() / "drive-c");
}

// The runtime folder counts only when nobody else can change any folder on its path: with a
// folder above it that others may write into, it could be swapped while the emulator starts.
TEST_F(DriveCPathsTest, ARuntimeFolderUnderAFolderOthersControlIsNotUsed) {
  const auto folders = makeFolders("app", "h\xC3\xB6me");
  fs::permissions(runtime().parent_path(), fs::perms::all);
  const auto paths = resolve(folders);
  ASSERT_TRUE(paths);
  EXPECT_EQ(paths.value().overlay, privateShared() / "drive-c");
  EXPECT_TRUE(testing::entryNames(runtime()).empty());
  // Sticky, as /tmp is, it is safe: only an entry's owner can replace it.
  fs::permissions(runtime().parent_path(), fs::perms::all | fs::perms::sticky_bit);
  ASSERT_TRUE(resolve(folders));
  EXPECT_EQ(resolve(folders).value().overlay, runtime() / "Quillfen" / "drive-c");

  EXPECT_TRUE(trustedFolder(runtime()).has_value());
  EXPECT_TRUE(trustedFolder("/").has_value());
  fs::permissions(runtime().parent_path(), fs::perms::owner_all | fs::perms::others_write);
  EXPECT_FALSE(trustedFolder(runtime()).has_value());
  // Writable by its group: trusted only when nobody else can be in it (a user's private group,
  // which a desktop's umask 002 gives write access); a group that cannot be looked up may hold
  // anyone.
  fs::permissions(runtime().parent_path(), fs::perms::owner_all | fs::perms::group_write);
  if (::geteuid() == 0) {
    ASSERT_EQ(::chown(runtime().parent_path().c_str(), 0, 54321), 0);
    EXPECT_FALSE(trustedFolder(runtime()).has_value());
  }
  EXPECT_FALSE(trustedFolder(root() / "missing").has_value());
}

// Nor when only an ACL lets another user write to a folder above it (its mode bits show the mask
// alone), or a group with another member may; nor when it is a link of another user's, though to
// a folder of the player's: they chose where it leads. Nothing is made in it.
TEST_F(DriveCPathsTest, ARuntimeFolderThatAnotherUserCouldChangeOrChoseIsNotUsed) {
  const struct {
    const char* name;
    // Makes the runtime folder at `at`; answers the folder where nothing may be made.
    std::function<fs::path(const fs::path& at)> arrange;
    bool needsRoot = false;
  } cases[] = {
      {"an ACL lets another user write to the folder above it",
       [](const fs::path& at) {
         EXPECT_TRUE(testing::setAcl(at.parent_path(), "u:65534:rwx"));
         return at;
       }},
      {"a group with another member may write to the folder above it",
       [](const fs::path& at) {
         EXPECT_EQ(::chown(at.parent_path().c_str(), 0, 65534), 0);
         EXPECT_EQ(::chmod(at.parent_path().c_str(), 0775), 0);
         return at;
       },
       true},
      {"another user's link to a folder of the player's",
       [this](const fs::path& at) {
         const fs::path mine = at.parent_path() / "mine";
         fs::create_directories(mine);
         fs::permissions(mine, fs::perms::owner_all);
         fs::remove(at);
         fs::create_symlink(mine, at);
         EXPECT_EQ(::lchown(at.c_str(), testing::kUnprivilegedId, testing::kUnprivilegedId), 0);
         return mine;
       },
       true},
  };
  const auto folders = makeFolders("app", "h\xC3\xB6me");
  int number = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.needsRoot && ::geteuid() != 0) {
      continue;  // only root can give a folder or link away
    }
    const fs::path at = root() / ("run" + std::to_string(++number)) / "user";
    fs::create_directories(at);
    fs::permissions(at, fs::perms::owner_all);
    ASSERT_EQ(::chmod(at.parent_path().c_str(), 0755), 0);
    const fs::path watched = c.arrange(at);
    folders_.runtime = at;
    const auto paths = resolve(folders);
    ASSERT_TRUE(paths) << paths.error().description();
    EXPECT_EQ(paths.value().overlay, privateShared() / "drive-c");
    EXPECT_TRUE(testing::entryNames(watched).empty());
  }
}

// Links are made afresh at every start: a moved install is followed, and whatever stood at a
// link's name (an old link, a leftover temporary of a killed start) is replaced.
TEST_F(DriveCPathsTest, LinksFollowAMovedInstall) {
  const auto before = makeFolders("\xC3\xA9t\xC3\xA9/old", "home");
  ASSERT_TRUE(resolve(before));
  const fs::path moved = root() / "\xC3\xA9t\xC3\xA9" / "new" / "dos";
  fs::create_directories(moved.parent_path());
  fs::rename(before.game, moved);
  fs::create_symlink("/nowhere", support_ / (".game.tmp-" + std::to_string(::getpid())));
  // Left by starts that were killed while they made a link; and one of a start that still runs.
  fs::create_symlink("/nowhere", support_ / ".game.tmp-999999999");
  fs::create_symlink("/nowhere", support_ / ".drive-c.tmp-999999998");
  const std::string running = ".game.tmp-" + std::to_string(::getppid());
  fs::create_symlink("/nowhere", support_ / running);
  const auto after = resolve({moved, before.overlay});
  ASSERT_TRUE(after);
  EXPECT_EQ(fs::read_symlink(after.value().game), moved);
  EXPECT_EQ(testing::entryNames(support_), (std::vector<std::string>{running, "drive-c", "game"}));
}

TEST_F(DriveCPathsTest, AFolderInPlaceOfALinkFailsWithTheSystemsReason) {
  const auto folders = makeFolders("\xC3\xA9t\xC3\xA9", "home");
  fs::create_directories(support_ / "game" / "inside");
  const auto paths = resolve(folders);
  ASSERT_FALSE(paths);
  EXPECT_EQ(paths.error().code.category(), std::generic_category());
  EXPECT_EQ(
      paths.error().description().rfind("Cannot make link " + (support_ / "game").string(), 0), 0u)
      << paths.error().description();
  EXPECT_TRUE(fs::exists(support_ / "game" / "inside"));
  EXPECT_EQ(testing::entryNames(support_), (std::vector<std::string>{"drive-c", "game"}));
}

// ---- Through a whole start ------------------------------------------------------------

// As after a system-wide install: the player may not write into the game folder, and the game's
// saves still land in the player's own drive-c.
TEST(DriveCAtAStart, AGameFolderThePlayerMayNotWriteToKeepsTheSavesInDriveC) {
  FaultInstall install("pr\xC3\xA9 fix", "h\xC3\xB6me");
  install.environment().set("QLF_STANDIN_SAVE", "SAVED.TXT");
  const fs::path game = install.resources() / "dos";
  fs::permissions(game, fs::perms(0555));
  const auto output =
      install.runProbe({"play", "await=" + (install.driveC() / "SAVED.TXT").string()});
  EXPECT_TRUE(output.awaited()) << output.text;
  EXPECT_EQ(output.statuses().at(1), kRunning4x) << output.text;
  EXPECT_EQ(testing::entryNames(game), std::vector<std::string>{"QLF.BAT"});
  fs::permissions(game, fs::perms::owner_all);
}

TEST(DriveCAtAStart, AnInstallPathIsMountedUnlessItHoldsADoubleQuoteOrALineBreak) {
  struct Case {
    const char* folder;
    bool accepted;
  };
  const Case cases[] = {
      {"Quill Fen games", true},
      {"Zo\xC3\xAB's \xC3\x9C"
       "bersetzung \xE2\x80\x94 \xE6\xB8\xB8\xE6\x88\x8F",
       true},
      {"it's got 'single' quotes & $dollars; (and) *stars*", true},
      {"a \"double\" quote", false},
      {"a line\nbreak", false},
      {"a carriage\rreturn", false},
  };
  const Error unsupported = launcherError(LauncherErrorCode::unsupportedPath);
  for (const auto& c : cases) {
    testing::LauncherInstall install(c.folder);
    testing::ControllerHarness harness(install);
    harness.controller().playGame();
    if (c.accepted) {
      EXPECT_EQ(harness.status(), kRunning4x) << c.folder;
      const auto run = harness.runOf(harness.process());
      EXPECT_EQ(run.arguments(), install.windowedArguments(4)) << c.folder;
      // A non-ASCII game folder is mounted through a link with an ASCII path.
      const fs::path game = install.resources() / "dos";
      const fs::path mounted =
          readsBackUnchanged(game) ? game : install.dataFolder() / "Quillfen" / "game";
      EXPECT_NE(run.config()->find("mount c \"" + mounted.string() + "\" >NUL\n"),
                std::string::npos)
          << c.folder;
      EXPECT_TRUE(fs::equivalent(mounted, game)) << c.folder;
    } else {
      EXPECT_EQ(harness.status(), "Launch failed: " + unsupported.description()) << c.folder;
      EXPECT_EQ(harness.process(), nullptr);
      EXPECT_FALSE(fs::exists(install.configFile())) << c.folder;
    }
  }
}

}  // namespace
}  // namespace quillfen
