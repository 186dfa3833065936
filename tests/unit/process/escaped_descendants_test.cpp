// What a task's child leaves behind comes back to this process, a child subreaper: it is ended
// and reaped by its pid, and nothing that this process started otherwise is taken for it.
#include "core/process/escaped_descendants.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <vector>

#include "tests/support/test_support.h"

extern char** environ;

namespace quillfen {
namespace {

namespace fs = std::filesystem;
using testing::readFile;
using testing::waitFor;

// Runs `script` with /bin/sh as a task started through `descendants`, and waits for its end.
ExitOutcome runScript(EscapedDescendants& descendants, const std::string& script,
                      const fs::path& folder) {
  auto outcome = std::make_shared<ExitOutcome>();
  Task task;
  task.setExecutable("/bin/sh", testing::startFailure());
  task.setArguments({"-c", script, folder.string()});
  task.setTerminationHandler([outcome](const ExitOutcome& ended) { *outcome = ended; });
  const auto launched = descendants.launch(task);
  EXPECT_TRUE(launched) << (launched ? "" : launched.error().description());
  EXPECT_TRUE(task.waitUntilEnded(testing::kEventDeadline));
  return *outcome;
}

// Kills the processes named at the end of the test, should it fail with them still running (they
// would hold its output open).
class KilledAtTheEnd {
 public:
  KilledAtTheEnd() = default;
  KilledAtTheEnd(const KilledAtTheEnd&) = delete;
  KilledAtTheEnd& operator=(const KilledAtTheEnd&) = delete;
  ~KilledAtTheEnd() {
    for (const pid_t pid : pids_) {
      if (!testing::processGone(pid) && !testing::isZombie(pid)) {
        ::kill(pid, SIGKILL);
      }
    }
  }
  pid_t add(pid_t pid) {
    pids_.push_back(pid);
    return pid;
  }

 private:
  std::vector<pid_t> pids_;
};

pid_t pidIn(const fs::path& file) {
  EXPECT_TRUE(waitFor([&] { return !readFile(file).empty(); })) << file;
  const std::string text = readFile(file);
  return text.empty() ? -1 : static_cast<pid_t>(std::stol(text));
}

// A program that the task's child started in a session of its own outlives it: it comes back to
// this process, and once it ends it is reaped (gone, not a zombie), as the task's child was.
TEST(EscapedDescendants, WhatATaskLeftComesBackAndIsReapedOnceItEnds) {
  const auto descendants = EscapedDescendants::adopt();
  ASSERT_NE(descendants, nullptr);
  testing::TempFolder folder;
  const auto outcome =
      runScript(*descendants, "setsid sleep 600 & echo $! >\"$0/left\"; exit 3", folder.path());
  EXPECT_FALSE(outcome.signalled);
  EXPECT_EQ(outcome.code, 3) << "the task's own child was reaped by another";
  KilledAtTheEnd cleanup;
  const pid_t left = cleanup.add(pidIn(folder.path() / "left"));
  const auto info = processInfo(left);
  ASSERT_TRUE(info);
  EXPECT_EQ(info->parent, ::getpid()) << "it did not come back to this process";
  EXPECT_TRUE(descendants->reapEnded()) << "it still runs";
  ASSERT_EQ(::kill(left, SIGKILL), 0);
  EXPECT_TRUE(waitFor([&] { return testing::processGone(left); }))
      << (testing::isZombie(left) ? "left a zombie" : "still runs");
}

// endAll ends what comes back and what comes back once that has ended: here a shell that ignores
// SIGTERM, killed at the end of the grace period, whose own child (ignoring it too) then comes
// back and is killed in turn. Both are reaped.
TEST(EscapedDescendants, EndAllEndsWhatComesBackAndWhatComesBackAfterIt) {
  const auto descendants = EscapedDescendants::adopt();
  ASSERT_NE(descendants, nullptr);
  testing::TempFolder folder;
  runScript(*descendants,
            "setsid sh -c 'trap \"\" TERM; sleep 600 & echo $! >\"$0/inner\"; wait' \"$0\" & "
            "echo $! >\"$0/outer\"",
            folder.path());
  KilledAtTheEnd cleanup;
  const pid_t outer = cleanup.add(pidIn(folder.path() / "outer"));
  const pid_t inner = cleanup.add(pidIn(folder.path() / "inner"));
  EXPECT_TRUE(descendants->endAll(std::chrono::milliseconds(100)));
  for (const pid_t pid : {outer, inner}) {
    EXPECT_TRUE(waitFor([&] { return testing::processGone(pid); }))
        << pid << (testing::isZombie(pid) ? " left a zombie" : " still runs");
  }
}

// Neither a task's own child nor a child that another part of this process started in its own
// group (as GLib does) is taken for something left behind: endAll ends neither, and the one's
// end is still told to its task, the other's still there for its own waitpid.
TEST(EscapedDescendants, NothingThatThisProcessStartedItselfIsEndedOrReaped) {
  const auto descendants = EscapedDescendants::adopt();
  ASSERT_NE(descendants, nullptr);
  auto outcome = std::make_shared<ExitOutcome>();
  Task task;
  task.setExecutable("/bin/sleep", testing::startFailure());
  task.setArguments({"600"});
  task.setTerminationHandler([outcome](const ExitOutcome& ended) { *outcome = ended; });
  ASSERT_TRUE(descendants->launch(task));

  char shell[] = "/bin/sh";
  char option[] = "-c";
  char script[] = "exit 5";
  char* argv[] = {shell, option, script, nullptr};
  pid_t other = -1;
  ASSERT_EQ(::posix_spawn(&other, "/bin/sh", nullptr, nullptr, argv, environ), 0);
  ASSERT_TRUE(waitFor([&] { return testing::isZombie(other); }));

  EXPECT_FALSE(descendants->reapEnded());
  EXPECT_TRUE(descendants->endAll(std::chrono::milliseconds(100)));
  EXPECT_TRUE(task.isRunning()) << "the task's own child was ended";
  int status = 0;
  EXPECT_EQ(::waitpid(other, &status, 0), other) << "another's child was reaped";
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 5) << status;

  task.terminate(testing::kChildGrace);
  ASSERT_TRUE(task.waitUntilEnded(testing::kEventDeadline));
  EXPECT_TRUE(outcome->requested);
  EXPECT_TRUE(outcome->signalled);
  EXPECT_EQ(outcome->code, SIGTERM);
}

}  // namespace
}  // namespace quillfen
