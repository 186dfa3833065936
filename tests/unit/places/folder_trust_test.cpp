// Where another user could swap a folder on the way to the support folder for a link of theirs.
#include "core/places/folder_trust.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>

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

}  // namespace
}  // namespace quillfen
