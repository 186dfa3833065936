#include "core/dos_paths.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <optional>

#include "core/launcher_error.h"
#include "tests/support/test_support.h"

namespace quillfen {
namespace {

namespace fs = std::filesystem;
using testing::TempFolder;

// The user's folders as a platform reports them; only the runtime folder is asked for here.
class FixedUserFolders final : public UserFolders {
 public:
  Result<fs::path> applicationSupportFolder() const override { return fs::path("/unused"); }
  std::optional<fs::path> runtimeFolder() const override { return runtime; }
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
  fs::path root() const { return folder_.path(); }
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
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    folders_.runtime = c.runtimeUsable ? std::optional(runtime()) : std::nullopt;
    const auto folders = makeFolders(c.install, c.home);
    const auto paths = resolve(folders);
    ASSERT_TRUE(paths) << paths.error().description;
    const fs::path linkFolder = c.expectedFolder.empty()              ? support_
                                : c.expectedFolder == "tmp/quillfen-" ? privateShared()
                                                                      : root() / c.expectedFolder;
    EXPECT_EQ(paths.value().game, c.gameLinked ? linkFolder / "game" : folders.game);
    EXPECT_EQ(paths.value().overlay, c.overlayLinked ? linkFolder / "drive-c" : folders.overlay);
    for (const auto& [path, folder] :
         {std::pair{paths.value().game, folders.game}, {paths.value().overlay, folders.overlay}}) {
      EXPECT_TRUE(isAsciiPath(path)) << path;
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

// A folder that someone else could write into, or that is a link someone planted, is never used:
// a link in it could be turned to another folder.
TEST_F(DriveCPathsTest, FoldersOthersCouldRedirectAreSkippedOrRefused) {
  const auto folders = makeFolders("app", "h\xC3\xB6me");
  fs::permissions(runtime(), fs::perms::owner_all | fs::perms::others_write);
  fs::create_directories(root() / "elsewhere");
  fs::create_symlink(root() / "elsewhere", privateShared());
  const auto refused = resolve(folders);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), launcherError(LauncherErrorCode::noPlainPath));
  EXPECT_TRUE(testing::entryNames(root() / "elsewhere").empty());
  EXPECT_TRUE(testing::entryNames(runtime()).empty());

  fs::remove(privateShared());
  fs::create_directory(privateShared());
  fs::permissions(privateShared(), fs::perms::owner_all | fs::perms::group_all);
  EXPECT_FALSE(resolve(folders));

  // Made private again, it serves.
  fs::permissions(privateShared(), fs::perms::owner_all);
  const auto paths = resolve(folders);
  ASSERT_TRUE(paths);
  EXPECT_EQ(paths.value().overlay, privateShared() / "drive-c");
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
  const auto after = resolve({moved, before.overlay});
  ASSERT_TRUE(after);
  EXPECT_EQ(fs::read_symlink(after.value().game), moved);
  EXPECT_EQ(testing::entryNames(support_), (std::vector<std::string>{"drive-c", "game"}));
}

TEST_F(DriveCPathsTest, AFolderInPlaceOfALinkFailsWithTheSystemsReason) {
  const auto folders = makeFolders("\xC3\xA9t\xC3\xA9", "home");
  fs::create_directories(support_ / "game" / "inside");
  const auto paths = resolve(folders);
  ASSERT_FALSE(paths);
  EXPECT_EQ(paths.error().domain, "POSIX");
  EXPECT_EQ(paths.error().description.rfind("Cannot make link " + (support_ / "game").string(), 0),
            0u)
      << paths.error().description;
  EXPECT_TRUE(fs::exists(support_ / "game" / "inside"));
  EXPECT_EQ(testing::entryNames(support_), (std::vector<std::string>{"drive-c", "game"}));
}

}  // namespace
}  // namespace quillfen
