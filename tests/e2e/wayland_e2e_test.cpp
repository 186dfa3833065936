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
      << launcher->errors();
  EXPECT_EQ(standInRuns(install_.records()).front().arguments(),
            install_.windowedArguments("normal3x forced"));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_FALSE(launcher->exitStatus().has_value()) << launcher->errors();
}

TEST_F(WaylandLauncher, ASecondStartHandsOverToTheFirst) {
  auto first = start("first.txt");
  ASSERT_TRUE(waitFor([&] { return !standInRuns(install_.records()).empty(); })) << first->errors();
  auto second = start("second.txt");
  ASSERT_TRUE(waitFor([&] { return second->exitStatus().has_value(); }))
      << "the second start should hand over and end";
  EXPECT_EQ(second->exitStatus(), 0) << second->errors();
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(standInRuns(install_.records()).size(), 1u);
  EXPECT_FALSE(first->exitStatus().has_value()) << first->errors();
}

}  // namespace
}  // namespace quillfen
