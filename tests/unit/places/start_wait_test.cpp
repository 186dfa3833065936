// A start that must first wait for what still runs on the support folder: a leftover that takes
// its time, Stop meanwhile, the old emulator's whole group at a restart. The window's thread is
// never held up.
#include "core/places/start_wait.h"

#include <gtest/gtest.h>

#include "core/emulator/emulator_task.h"
#include "tests/support/controller_harness.h"
#include "tests/support/leftover_emulator.h"
#include "tests/support/status_texts.h"

namespace quillfen {
namespace {

namespace fs = std::filesystem;
using testing::kRunning4x;
using testing::kStopped;
using testing::startLeftover;
using testing::waitFor;
using testing::writeFile;

// A leftover that takes its time to end (it ignores SIGTERM, and is killed at the end of the
// grace period) never holds up the main thread: the start waits for it elsewhere and says so.
TEST(StartWait, EndingALeftoverNeverHoldsUpTheMainThread) {
  testing::LauncherInstall install;
  install.environment().set("QLF_STANDIN_MODE", "ignore-term");
  auto leftover = startLeftover(install);
  install.environment().unset("QLF_STANDIN_MODE");
  testing::ControllerHarness harness(install);
  const auto asked = std::chrono::steady_clock::now();
  harness.controller().playGame();
  EXPECT_LT(std::chrono::steady_clock::now() - asked, kTerminationGrace / 2);
  EXPECT_TRUE(harness.startPending());
  ASSERT_TRUE(harness.finishPendingStart()) << harness.status();
  EXPECT_TRUE(leftover.task->waitUntilEnded(std::chrono::seconds(5)));
  const auto& texts = harness.texts();
  ASSERT_GE(texts.size(), 2u);
  EXPECT_EQ(texts[texts.size() - 2], "Waiting for another DOSBox to end\xE2\x80\xA6");
  EXPECT_EQ(texts.back(), kRunning4x);
  EXPECT_EQ(testing::lockFiles(install.supportFolder()).size(), 1u);
}

// Stop while a start waits for a leftover to end: nothing is started, the status says that the
// game is stopped, and the next Play starts as usual.
TEST(StartWait, StopWhileAStartWaitsDropsTheStart) {
  testing::LauncherInstall install;
  install.environment().set("QLF_STANDIN_MODE", "ignore-term");
  auto leftover = startLeftover(install);
  install.environment().unset("QLF_STANDIN_MODE");
  testing::ControllerHarness harness(install);
  harness.controller().playGame();
  ASSERT_TRUE(harness.startPending());
  harness.controller().stopGame();
  EXPECT_FALSE(harness.startPending());
  EXPECT_EQ(harness.status(), kStopped);
  harness.queue().drain();
  EXPECT_EQ(harness.process(), nullptr);
  EXPECT_EQ(testing::standInRuns(install.records()).size(), 1u);

  harness.controller().playGame();
  ASSERT_TRUE(harness.finishPendingStart()) << harness.status();
  EXPECT_EQ(harness.status(), kRunning4x);
  EXPECT_TRUE(leftover.task->waitUntilEnded(std::chrono::seconds(5)));
}

// A size pick while the old emulator ignores SIGTERM (DOSBox-X with its mapper open), and that
// emulator run by a wrapper, so that its group outlives the process that the launcher started:
// the new one starts only once all of the old group has gone, and the window answers meanwhile.
TEST(StartWait, ARestartWaitsUntilTheOldEmulatorsWholeGroupHasGone) {
  testing::LauncherInstall install;
  fs::remove(install.engine());
  writeFile(install.engine(),
            "#!/bin/sh\n\"" + testing::standInEmulator().string() + "\" \"$@\"\necho\n");
  fs::permissions(install.engine(), fs::perms(0755));
  install.environment().set("QLF_STANDIN_MODE", "ignore-term");
  testing::ControllerHarness harness(install);
  harness.controller().playGame();
  ASSERT_TRUE(waitFor([&] { return testing::standInRuns(install.records()).size() == 1; }));
  const pid_t old = testing::standInRuns(install.records())[0].pid;
  const auto asked = std::chrono::steady_clock::now();
  harness.choose(1);
  EXPECT_LT(std::chrono::steady_clock::now() - asked, kTerminationGrace / 2);
  EXPECT_TRUE(harness.startPending()) << harness.status();
  ASSERT_TRUE(harness.finishPendingStart()) << harness.status();
  ASSERT_NE(harness.process(), nullptr) << harness.status();
  EXPECT_TRUE(testing::processGone(old) || testing::isZombie(old))
      << "the old emulator runs beside the new one; status " << harness.status();
  EXPECT_EQ(harness.status().rfind("Running at 2\xC3\x97", 0), 0u) << harness.status();
  // The new one ignores SIGTERM too, and runs under the wrapper, not as this test's child: killed
  // by its record, once it has one, or it would outlive the test.
  EXPECT_TRUE(waitFor([&] { return testing::standInRuns(install.records()).size() == 2; }))
      << "the new emulator made no record; status " << harness.status();
  testing::killStandIns(install.records());
}

}  // namespace
}  // namespace quillfen
