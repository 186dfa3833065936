// However the launcher's parent left its signals, an emulator's end is told as it was, and the
// emulator starts with the signals of a fresh process.
#include "core/process/inherited_signals.h"

#include <gtest/gtest.h>
#include <signal.h>

#include "tests/support/fault_install.h"

namespace quillfen {
namespace {

using testing::readFile;

// However the launcher's parent left its signals (SIGCHLD ignored, which makes the system reap
// children by itself; others ignored or blocked), an emulator's failure is told as one, and the
// emulator starts with every signal at its default and none blocked.
TEST(InheritedSignals,
     AFailureIsToldAndTheEmulatorStartsWithDefaultSignalsWhateverTheLauncherInherited) {
  testing::FaultInstall install;
  install.environment().set("QLF_STANDIN_MODE", "exit-code=7");
  const auto output = install.runProbe({"play", "ended"}, {SIGCHLD, SIGUSR1, SIGALRM, SIGHUP},
                                       {SIGUSR2, SIGTERM, SIGCHLD});
  EXPECT_EQ(output.exitStatus, 0) << output.text;
  EXPECT_EQ(output.lastStatus(),
            "DOSBox stopped with an error (exit status 7). Its full log is in " +
                install.emulatorLog().string() + ". Click Play to launch again.")
      << output.text;
  const auto runs = testing::standInRuns(install.records());
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(readFile(runs[0].folder / "signals"), "ignored:\nblocked:\n");
}

}  // namespace
}  // namespace quillfen
