// Where another user could swap a folder on the way to the support folder for a link of theirs.
#include "core/places/folder_trust.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <optional>

#include "tests/support/controller_harness.h"
#include "tests/support/fault_install.h"
#include "tests/support/status_texts.h"

namespace quillfen {
namespace {

namespace fs = std::filesystem;
using testing::kRunning4x;
using testing::kUnprivilegedId;

// A support folder on whose way another user could swap a folder for a link of theirs between
// the launcher's check and the emulator's start (the emulator then runs their configuration, and
// later the game's saves go to them): a data folder that others may write to without the sticky
// bit, a sticky one of another user's, a folder further up that others may write to. Nothing is
// started from it, and the status names the folder. A sticky one of the player's or root's, as
// /tmp is, is fine.
TEST(FolderTrustAtAStart, AFolderOnTheWayThatAnotherUserMayChangeStartsNothing) {
  const uid_t me = ::geteuid();
  struct Case {
    const char* name;
    std::function<fs::path(testing::LauncherInstall&)> arrange;  // the folder named; "" if none
    bool needsRoot = false;
  };
  const Case cases[] = {
      {"a data folder that others may write to",
       [](testing::LauncherInstall& i) {
         EXPECT_EQ(::chmod(i.dataFolder().c_str(), 0777), 0);
         return i.dataFolder();
       }},
      {"a sticky data folder of another user's",
       [](testing::LauncherInstall& i) {
         EXPECT_EQ(::chown(i.dataFolder().c_str(), kUnprivilegedId, kUnprivilegedId), 0);
         EXPECT_EQ(::chmod(i.dataFolder().c_str(), 01777), 0);
         return i.dataFolder();
       },
       true},
      {"a folder further up that others may write to",
       [](testing::LauncherInstall& i) {
         EXPECT_EQ(::chmod(i.root().c_str(), 0777), 0);
         return i.root();
       }},
      {"a sticky data folder of the player's",
       [me](testing::LauncherInstall& i) {
         EXPECT_EQ(::chown(i.dataFolder().c_str(), me, me), 0);
         EXPECT_EQ(::chmod(i.dataFolder().c_str(), 01777), 0);
         return fs::path();
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.needsRoot && me != 0) {
      continue;  // only root can hand a folder to another user
    }
    testing::LauncherInstall install;
    fs::create_directories(install.dataFolder());
    const fs::path exposed = c.arrange(install);
    testing::ControllerHarness harness(install);
    harness.controller().playGame();
    if (exposed.empty()) {
      EXPECT_EQ(harness.status(), kRunning4x);
      continue;
    }
    EXPECT_EQ(harness.status(), "Launch failed: The support folder " +
                                    install.supportFolder().string() + " is inside " +
                                    exposed.string() +
                                    ", in which another user may rename or replace entries, so "
                                    "DOSBox is not started from it");
    EXPECT_EQ(harness.controller().process(), nullptr);
    EXPECT_EQ(testing::standInRuns(install.records()).size(), 0u);
    EXPECT_FALSE(fs::exists(install.configFile()));
    ::chmod(install.root().c_str(), 0700);
  }
}

// A little world inside a closed folder of the test's own: `own` closed, `open` open to all,
// `sticky` open to all but sticky, `theirs` (as root) another user's, links to some of them, and
// a file.
class FolderTrustTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(::chmod(base().c_str(), 0700), 0);
    for (const char* name : {"own", "open", "open/inner", "sticky", "sticky/inner"}) {
      fs::create_directories(base() / name);
    }
    ASSERT_EQ(::chmod((base() / "own").c_str(), 0700), 0);
    ASSERT_EQ(::chmod((base() / "open").c_str(), 0777), 0);
    ASSERT_EQ(::chmod((base() / "sticky").c_str(), 01777), 0);
    testing::writeFile(base() / "file", "");
    fs::create_symlink(base() / "own", base() / "to-own");
    fs::create_symlink(base() / "open", base() / "to-open");
    fs::create_symlink(base() / "own", base() / "open" / "to-own");
    fs::create_symlink(base() / "own", base() / "sticky" / "to-own");
    fs::create_symlink(base() / "open" / "to-own", base() / "to-open-link");
    if (::geteuid() == 0) {
      fs::create_directories(base() / "sticky" / "theirs");
      fs::create_directories(base() / "theirs");
      ASSERT_EQ(::chown((base() / "sticky" / "theirs").c_str(), kUnprivilegedId, kUnprivilegedId),
                0);
      ASSERT_EQ(::chown((base() / "theirs").c_str(), kUnprivilegedId, kUnprivilegedId), 0);
      fs::create_symlink(base() / "own", base() / "their-link");
      ASSERT_EQ(::lchown((base() / "their-link").c_str(), kUnprivilegedId, kUnprivilegedId), 0);
    }
  }
  fs::path base() const { return folder_.path(); }
  static bool asRoot() { return ::geteuid() == 0; }

  testing::TempFolder folder_;
};

TEST_F(FolderTrustTest, TheFirstFolderOnTheResolvedWayThatAnotherUserMayChangeIsNamed) {
  const struct {
    const char* path;
    std::optional<const char*> named;  // relative to the base; absent for none
    bool needsRoot = false;
  } cases[] = {
      {"own", std::nullopt},
      {"open", "open"},
      {"open/inner", "open"},
      {"sticky/inner", std::nullopt},
      {"sticky/theirs", "sticky/theirs", true},
      {"theirs", "theirs", true},
      {"to-own", std::nullopt},
      // Named by where the link leads, never by the link.
      {"to-open", "open"},
      {"file", "file"},
      {"missing", "missing"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    if (c.needsRoot && !asRoot()) {
      continue;  // only root can hand a folder to another user
    }
    const auto named = folderOthersCanChange(base() / c.path);
    if (c.named) {
      EXPECT_EQ(named, std::optional<fs::path>(base() / *c.named));
    } else {
      EXPECT_EQ(named, std::nullopt) << *named;
    }
  }
}

TEST_F(FolderTrustTest, OnlyAFolderOfOursThatNobodyElseMayWriteToIsOwnAndClosed) {
  const struct {
    const char* path;
    bool closed;
    bool needsRoot = false;
  } cases[] = {
      {"own", true},   {"to-own", true},   {"open", false},         {"sticky", false},
      {"file", false}, {"missing", false}, {"theirs", false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    if (c.needsRoot && !asRoot()) {
      continue;
    }
    EXPECT_EQ(isOwnClosedFolder(base() / c.path), c.closed);
  }
}

// Only links count, each where it lies: one in a folder that others may write to and that is not
// sticky, or one of another user's, on the way itself or on the way to where a link leads.
TEST_F(FolderTrustTest, ALinkThatAnotherUserCouldTurnIsFoundOnTheWayAndBehindLinks) {
  const struct {
    const char* path;
    bool redirectable;
    bool needsRoot = false;
  } cases[] = {
      {"own", false},         {"open/inner", false},
      {"to-own", false},      {"to-own/missing", false},
      {"open/to-own", true},  {"sticky/to-own", false},
      {"to-open-link", true}, {"their-link", true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    if (c.needsRoot && !asRoot()) {
      continue;
    }
    EXPECT_EQ(othersCanRedirect(base() / c.path), c.redirectable);
  }
}

}  // namespace
}  // namespace quillfen
