// The real emulator as the engine, when QLF_TEST_DOSBOX_X names a DOSBox-X executable: what the
// stand-in models is checked against the program that it stands in for.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>

#include "tests/support/controller_harness.h"
#include "tests/support/fault_install.h"

namespace quillfen {
namespace {

namespace fs = std::filesystem;
using testing::readFile;
using testing::waitFor;
using testing::writeFile;

const std::string kStopped = "DOSBox stopped. Click Play to launch again.";
constexpr std::chrono::seconds kEmulatorStart{60};

std::optional<fs::path> realDosboxX() {
  const char* named = std::getenv("QLF_TEST_DOSBOX_X");
  if (named == nullptr || named[0] == '\0') {
    return std::nullopt;
  }
  return fs::absolute(named);
}

// A batch file that leaves a mark on drive C and then keeps a DOS program running, the case in
// which DOSBox-X would ask before it quits.
constexpr std::string_view kWaitingGame =
    "@echo off\r\necho running > RUN.TXT\r\nchoice /c:yn Waiting\r\n";

// Waits for the game's mark on drive C. An emulator that ends first (one that cannot reach the
// display, say) fails at once, not after the whole wait; what it printed is in the log above.
::testing::AssertionResult gameStarted(const fs::path& mark) {
  waitFor([&] { return fs::exists(mark) || testing::liveChildren().empty(); }, kEmulatorStart);
  if (fs::exists(mark)) {
    return ::testing::AssertionSuccess();
  }
  if (testing::liveChildren().empty()) {
    return ::testing::AssertionFailure()
           << "the emulator ended before the game wrote " << mark << " (its output is above)";
  }
  return ::testing::AssertionFailure()
         << "the game wrote no " << mark << " within " << kEmulatorStart.count() << " s";
}

class RealDosboxX : public ::testing::Test {
 protected:
  void SetUp() override {
    dosbox_ = realDosboxX();
    if (!dosbox_) {
      GTEST_SKIP() << "skipped: set QLF_TEST_DOSBOX_X to a DOSBox-X executable to run the "
                      "real-emulator tests (scripts/test does when ../shared/dosbox-x is there)";
    }
    ASSERT_EQ(::access(dosbox_->c_str(), X_OK), 0) << *dosbox_ << " is not executable";
  }
  void TearDown() override {
    // A failed test must not leave an emulator behind.
    for (const pid_t child : testing::liveChildren()) {
      ::kill(child, SIGKILL);
    }
    waitFor([] { return testing::zombieChildren().empty(); });
  }
  void useRealEngine(testing::LauncherInstall& install) const {
    fs::remove(install.engine());
    fs::create_symlink(*dosbox_, install.engine());
  }

  std::optional<fs::path> dosbox_;
};

// From a non-ASCII install whose game folder the player may not write to, as a player (an
// unprivileged user when the test runs as root) with a non-ASCII home.
TEST_F(RealDosboxX, TheGamesWritesLandInDriveCFromAReadOnlyNonAsciiInstall) {
  testing::FaultInstall install("pr\xC3\xA9 fix \xC3\xBCn\xC3\xAF", "h\xC3\xB6me/.local/share");
  useRealEngine(install);
  const fs::path game = install.resources() / "dos";
  writeFile(game / "QLF.BAT",
            "@echo off\r\necho saved > SAVED.TXT\r\ntype QLF.BAT > COPY.TXT\r\nexit\r\n");
  fs::permissions(game, fs::perms(0555));
  // The player's own process must reach the X server of the test too.
  if (const char* authority = std::getenv("XAUTHORITY"); authority != nullptr && ::geteuid() == 0) {
    fs::copy_file(authority, install.root() / ".Xauthority");
    install.environment().set("XAUTHORITY", (install.root() / ".Xauthority").string());
  }

  const auto output =
      install.runProbe({"play", "await=" + (install.driveC() / "COPY.TXT").string()});
  EXPECT_TRUE(output.awaited()) << output.text;
  EXPECT_EQ(readFile(install.driveC() / "SAVED.TXT"), "saved\r\n");
  // Read through the overlay from the game folder beneath it.
  EXPECT_EQ(readFile(install.driveC() / "COPY.TXT"), readFile(game / "QLF.BAT"));
  EXPECT_EQ(testing::entryNames(game), std::vector<std::string>{"QLF.BAT"});
  fs::permissions(game, fs::perms::owner_all);
}

TEST_F(RealDosboxX, StopEndsAnEmulatorInWhichADosProgramRuns) {
  testing::LauncherInstall install("\xD0\xB8\xD0\xB3\xD1\x80\xD1\x8B");
  useRealEngine(install);
  writeFile(install.resources() / "dos" / "QLF.BAT", std::string(kWaitingGame));
  testing::ControllerHarness harness(install);
  harness.controller().playGame();
  ASSERT_NE(harness.controller().process(), nullptr) << harness.status();
  ASSERT_TRUE(gameStarted(install.driveC() / "RUN.TXT"));

  const pid_t emulator = harness.controller().process()->processIdentifier();
  harness.controller().stopGame();
  EXPECT_EQ(harness.runExitBlock(), 1);
  EXPECT_EQ(harness.status(), kStopped);
  EXPECT_TRUE(testing::processGone(emulator));
}

TEST_F(RealDosboxX, ASizeChangeWhileItRunsLeavesExactlyOneEmulator) {
  testing::LauncherInstall install;
  useRealEngine(install);
  writeFile(install.resources() / "dos" / "QLF.BAT", std::string(kWaitingGame));
  testing::ControllerHarness harness(install);
  harness.controller().playGame();
  ASSERT_TRUE(gameStarted(install.driveC() / "RUN.TXT"));
  const pid_t first = harness.controller().process()->processIdentifier();
  fs::remove(install.driveC() / "RUN.TXT");

  harness.choose(1);
  ASSERT_NE(harness.controller().process(), nullptr) << harness.status();
  const pid_t second = harness.controller().process()->processIdentifier();
  EXPECT_NE(second, first);
  ASSERT_TRUE(gameStarted(install.driveC() / "RUN.TXT"));
  EXPECT_TRUE(waitFor([&] { return testing::liveChildren() == std::vector<pid_t>{second}; }));
  // The old emulator's end changes nothing.
  harness.runExitBlock();
  EXPECT_EQ(harness.controller().process()->processIdentifier(), second);

  harness.controller().stopGame();
  EXPECT_EQ(harness.runExitBlock(), 1);
  EXPECT_EQ(harness.status(), kStopped);
  EXPECT_TRUE(testing::liveChildren().empty());
}

}  // namespace
}  // namespace quillfen
