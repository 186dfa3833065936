// Emulators that behave oddly, driven through the whole controller: each is stopped or noticed
// as ended, and what it left behind is ended at the next start.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "tests/support/controller_harness.h"
#include "tests/support/status_texts.h"

namespace quillfen {
namespace {

namespace fs = std::filesystem;
using testing::kRunning4x;
using testing::kStopped;
using testing::readFile;
using testing::waitFor;

TEST(EmulatorOwnership, AnEmulatorThatClosesItsStreamsIsStoppedAsAnyOther) {
  for (const char* mode : {"close-streams", "run"}) {
    testing::LauncherInstall install;
    install.environment().set("QLF_STANDIN_MODE", mode);
    testing::ControllerHarness harness(install);
    harness.controller().playGame();
    const auto run = harness.runOf(harness.process());
    EXPECT_EQ(harness.status(), kRunning4x) << mode;
    harness.controller().stopGame();
    EXPECT_GE(harness.runExitBlock(), 1) << mode;
    EXPECT_EQ(harness.status(), kStopped) << mode;
    EXPECT_TRUE(run.terminated()) << mode;
  }
}

TEST(EmulatorOwnership, AnEmulatorThatForksAndExitsIsNoticedAsEndedAndItsChildEndedAtTheNextStart) {
  testing::LauncherInstall install;
  install.environment().set("QLF_STANDIN_MODE", "fork-exit");
  testing::ControllerHarness harness(install);
  harness.controller().playGame();
  const auto run = harness.runOf(harness.process());
  EXPECT_GE(harness.runExitBlock(), 1);
  EXPECT_EQ(harness.status(), kStopped);
  EXPECT_EQ(harness.process(), nullptr);
  EXPECT_TRUE(testing::zombieChildren().empty());
  // Its own child still holds the emulator's lock, so it runs on drive C: the next start ends it
  // first, off the main thread, and then starts afresh.
  const pid_t grandchild = static_cast<pid_t>(std::stol(readFile(run.folder / "grandchild")));
  install.environment().unset("QLF_STANDIN_MODE");
  harness.controller().playGame();
  ASSERT_TRUE(harness.finishPendingStart()) << harness.status();
  EXPECT_EQ(harness.status(), kRunning4x);
  EXPECT_TRUE(testing::processGone(grandchild) || testing::isZombie(grandchild))
      << "the emulator's child runs beside the new emulator";
}

// Two controllers of one process (to each other, what the other runs is its own launcher's): the
// second one's start ends the first one's emulator (here killed at the end of its grace period)
// and moves its log down the kept names. The first one's failure names the file that holds its
// own output, never the second one's log.
TEST(EmulatorOwnership, AFailureNamesTheLogThatHoldsItsOwnStartsOutput) {
  testing::LauncherInstall install;
  install.environment().set("QLF_STANDIN_MODE", "ignore-term");
  install.environment().set("QLF_STANDIN_SAY", "LOG: the first start");
  testing::ControllerHarness first(install);
  first.controller().playGame();
  ASSERT_TRUE(waitFor([&] { return testing::standInRuns(install.records()).size() == 1; }));
  install.environment().unset("QLF_STANDIN_MODE");
  install.environment().set("QLF_STANDIN_SAY", "LOG: the second start");
  testing::ControllerHarness second(install);
  second.controller().playGame();
  ASSERT_TRUE(second.finishPendingStart()) << second.status();
  ASSERT_EQ(second.status(), kRunning4x);
  EXPECT_GE(first.runExitBlock(), 1);
  const fs::path moved = install.emulatorLog().parent_path() / "dosbox.1.log";
  EXPECT_EQ(first.status(), "DOSBox stopped with an error (signal 9, " +
                                std::string(::strsignal(SIGKILL)) + "). Its full log is in " +
                                moved.string() + ". Click Play to launch again.");
  EXPECT_EQ(readFile(moved), "LOG: the first start\n");
  second.controller().stopGame();
  EXPECT_GE(second.runExitBlock(), 1);
}

// Many starts of emulators that leave something behind (a program in a session of its own, a
// child in their group), with what they leave coming back to the launcher: each restart, start
// and the last Stop end it, and nothing is left running or a zombie.
TEST(EmulatorOwnership, ManyStartsLeaveNothingOfTheEmulatorsRunningAndNoZombie) {
  struct Case {
    const char* mode;
    // Each start after the first is a restart for another size (the emulator runs on), else a
    // Play after the emulator's own end.
    bool restart;
  };
  const Case cases[] = {
      {"fork-setsid-run", true}, {"fork-setsid-exit", false}, {"fork-exit", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    testing::LauncherInstall install;
    install.environment().set("QLF_STANDIN_MODE", c.mode);
    testing::ControllerHarness harness(install, {}, EscapedDescendants::adopt());
    const auto leftBehind = [&] {
      std::vector<pid_t> pids;
      for (const auto& run : testing::standInRuns(install.records())) {
        if (const auto text = readFile(run.folder / "grandchild"); !text.empty()) {
          pids.push_back(static_cast<pid_t>(std::stol(text)));
        }
      }
      return pids;
    };
    constexpr std::size_t kStarts = 12;
    for (std::size_t start = 0; start < kStarts; ++start) {
      if (c.restart && start > 0) {
        harness.choose(static_cast<std::int64_t>(start % 2));
      } else {
        harness.controller().playGame();
      }
      ASSERT_TRUE(harness.finishPendingStart()) << harness.status();
      ASSERT_NE(harness.process(), nullptr) << harness.status();
      // What this emulator leaves is there before the next start.
      ASSERT_TRUE(waitFor([&] { return leftBehind().size() == start + 1; })) << harness.status();
    }
    harness.controller().stopGame();
    harness.runExitBlock();
    const auto notGone = [&] {
      std::string left;
      for (const pid_t pid : leftBehind()) {
        if (!testing::processGone(pid)) {
          left += " " + std::to_string(pid) + (testing::isZombie(pid) ? " (a zombie)" : "");
        }
      }
      return left;
    };
    EXPECT_TRUE(waitFor([&] { return notGone().empty(); })) << "left behind:" << notGone();
    EXPECT_TRUE(waitFor([] { return testing::liveChildren().empty(); }));
    EXPECT_EQ(testing::zombieChildren(), std::vector<pid_t>{});
  }
}

// Standard output becomes a pipe that nobody reads, as when the launcher's own output is
// piped somewhere that has stopped listening.
class UnreadStandardOutput {
 public:
  UnreadStandardOutput() {
    std::fflush(stdout);
    testing::makePipe(ends_);
    saved_ = ::dup(STDOUT_FILENO);
    ::dup2(ends_[1], STDOUT_FILENO);
  }
  UnreadStandardOutput(const UnreadStandardOutput&) = delete;
  UnreadStandardOutput& operator=(const UnreadStandardOutput&) = delete;
  ~UnreadStandardOutput() {
    ::dup2(saved_, STDOUT_FILENO);
    ::close(saved_);
    ::close(ends_[0]);
    ::close(ends_[1]);
  }

 private:
  int ends_[2] = {-1, -1};
  int saved_ = -1;
};

TEST(EmulatorOwnership, AnEmulatorFloodingAStuckOutputIsStillStopped) {
  testing::LauncherInstall install;
  install.environment().set("QLF_STANDIN_MODE", "flood");
  testing::ControllerHarness harness(install);
  std::string runningStatus;
  std::string stoppedStatus;
  bool terminated = false;
  {
    UnreadStandardOutput stuck;
    harness.controller().playGame();
    runningStatus = harness.status();
    const auto run = harness.runOf(harness.process());
    harness.controller().stopGame();
    harness.runExitBlock();
    stoppedStatus = harness.status();
    terminated = run.terminated();
  }
  EXPECT_EQ(runningStatus, kRunning4x);
  EXPECT_EQ(stoppedStatus, kStopped);
  EXPECT_TRUE(terminated);
  EXPECT_EQ(harness.process(), nullptr);
}

}  // namespace
}  // namespace quillfen
