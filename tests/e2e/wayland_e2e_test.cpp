// The built launcher on a Wayland compositor with no X server, as on Debian's default desktop
// session: it starts the emulator, and a second start hands over to the first. (Closing the window
// under Wayland is covered by the UI tests, which run there too: a test cannot close another
// client's window through the compositor.)
#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>

#include "tests/e2e/launcher_process.h"
#include "tests/support/launcher_install.h"

namespace quillfen {
namespace {

namespace fs = std::filesystem;
using testing::LauncherProcess;
using testing::standInRuns;
using testing::waitFor;

class WaylandLauncher : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(std::getenv("DISPLAY"), nullptr) << "these tests must run without an X server";
    ASSERT_NE(std::getenv("WAYLAND_DISPLAY"), nullptr);
    install_.installLauncher(QLF_LAUNCHER);
  }
  std::unique_ptr<LauncherProcess> start(const std::string& errorName) {
    return std::make_unique<LauncherProcess>(install_.executable(), std::vector<std::string>{},
                                             install_.root() / errorName);
  }

  testing::LauncherInstall install_;
};

TEST_F(WaylandLauncher, StartsTheEmulatorAndStaysOpen) {
  install_.savePreference(2);
  auto launcher = start("first.txt");
  ASSERT_TRUE(waitFor([&] { return !standInRuns(install_.records()).empty(); }))
      << launcher->description();
  EXPECT_EQ(standInRuns(install_.records()).front().arguments(), install_.windowedArguments(3));
  // A launcher that cannot keep its Wayland window ends as soon as the compositor answers its
  // first requests, long done once the emulator runs; 300 ms more is a wide margin, and a slow
  // machine can only let a fault slip through here, never fail a sound launcher.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_FALSE(launcher->exitStatus().has_value()) << launcher->description();
}

TEST_F(WaylandLauncher, ASecondStartHandsOverToTheFirst) {
  auto first = start("first.txt");
  ASSERT_TRUE(waitFor([&] { return !standInRuns(install_.records()).empty(); }))
      << first->description();
  auto second = start("second.txt");
  ASSERT_TRUE(waitFor([&] { return second->exitStatus().has_value(); }))
      << "the second start should hand over and end; " << second->description();
  EXPECT_EQ(second->exitStatus(), 0) << second->description();
  // The second start ends once the first has answered its activation, so an emulator that either
  // started would already be spawned; 300 ms more lets its records appear, and a slow machine can
  // only let a fault slip through here, never fail a sound launcher.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(standInRuns(install_.records()).size(), 1u);
  EXPECT_FALSE(first->exitStatus().has_value()) << first->description();
}

}  // namespace
}  // namespace quillfen
