// A program run only to read what it prints, with real children: what it writes comes back, and
// one that hangs, floods or cannot be started still ends the run in time and leaves nothing.
#include "core/process/run_and_read.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/types.h>

#include <cerrno>
#include <chrono>
#include <string>

#include "tests/support/test_support.h"

namespace quillfen {
namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;
using testing::readFile;
using testing::waitFor;

std::error_code systemCode(int errnum) {
  return std::error_code(errnum, std::generic_category());
}

// The process whose pid `record` holds has gone (or waits, a zombie, for a parent that is not
// this test's to reap it); one that is left is killed, so that a failure leaves nothing running.
void expectGone(const fs::path& record) {
  ASSERT_TRUE(waitFor([&] { return fs::exists(record) && fs::file_size(record) > 0; }))
      << record << " was never written";
  const pid_t pid = static_cast<pid_t>(std::stol(readFile(record)));
  const bool gone = waitFor([&] { return testing::processGone(pid) || testing::isZombie(pid); });
  EXPECT_TRUE(gone) << record.filename() << " (" << pid << ") outlived the run";
  if (!gone) {
    ::kill(pid, SIGKILL);
  }
}

// What it writes to either stream, in the order it wrote it, whatever its exit status.
TEST(RunAndRead, WhatTheProgramPrintsComesBackFromBothStreams) {
  const RunOutput run =
      runAndRead({"/bin/sh", "-c", "printf 'one\\n'; printf 'two\\n' >&2; printf three; exit 3"},
                 std::chrono::seconds(30), 4096);
  EXPECT_EQ(run.error, std::error_code()) << run.error.message();
  EXPECT_EQ(run.text, "one\ntwo\nthree");
  EXPECT_FALSE(run.cut);
}

// Standard input is /dev/null: a program that reads it ends at once instead of waiting for a
// terminal.
TEST(RunAndRead, TheProgramReadsNothing) {
  const RunOutput run =
      runAndRead({"/bin/sh", "-c", "cat; echo done"}, std::chrono::seconds(30), 4096);
  EXPECT_EQ(run.error, std::error_code()) << run.error.message();
  EXPECT_EQ(run.text, "done\n");
}

// One that never closes its output: the run ends at the deadline with ETIMEDOUT and what it had
// written, and the program and its own child are ended.
TEST(RunAndRead, AProgramThatHangsPastTheDeadlineIsEnded) {
  testing::TempFolder folder;
  const std::string f = folder.path().string();
  const auto asked = std::chrono::steady_clock::now();
  const RunOutput run = runAndRead({"/bin/sh", "-c",
                                    "sleep 600 & echo $! > '" + f + "/child'; echo $$ > '" + f +
                                        "/program'; echo early; exec sleep 600"},
                                   milliseconds(500), 4096);
  const auto took = std::chrono::steady_clock::now() - asked;
  EXPECT_EQ(run.error, systemCode(ETIMEDOUT)) << run.error.message();
  EXPECT_EQ(run.text, "early\n");
  EXPECT_GE(took, milliseconds(500));
  // The deadline and the ending's bound, whatever the machine's load.
  EXPECT_LT(took, std::chrono::seconds(8));
  expectGone(folder.path() / "program");
  expectGone(folder.path() / "child");
}

// One that writes more than the limit: exactly the limit comes back, cut, at once rather than at
// the deadline, and the writer is ended.
TEST(RunAndRead, AProgramThatPrintsMoreThanTheLimitIsCutOff) {
  testing::TempFolder folder;
  const std::string f = folder.path().string();
  for (const std::size_t limit : {std::size_t{1}, std::size_t{1000}, std::size_t{100000}}) {
    SCOPED_TRACE(limit);
    fs::remove(folder.path() / "program");
    const auto asked = std::chrono::steady_clock::now();
    const RunOutput run =
        runAndRead({"/bin/sh", "-c", "echo $$ > '" + f + "/program'; exec yes 0123456789"},
                   std::chrono::seconds(60), limit);
    EXPECT_LT(std::chrono::steady_clock::now() - asked, std::chrono::seconds(30));
    EXPECT_EQ(run.error, std::error_code()) << run.error.message();
    EXPECT_TRUE(run.cut);
    ASSERT_EQ(run.text.size(), limit);
    const std::string line = "0123456789\n";
    EXPECT_EQ(run.text.substr(0, line.size()), line.substr(0, limit));
    expectGone(folder.path() / "program");
  }
}

// One that cannot be started: the system's reason, as exec tells it, and no output.
TEST(RunAndRead, AProgramThatCannotBeStartedFailsWithTheSystemsReason) {
  testing::TempFolder folder;
  testing::writeFile(folder.path() / "not-executable", "#!/bin/sh\necho never\n");
  fs::create_directories(folder.path() / "a-folder");
  struct Case {
    fs::path program;
    int errnum;
  };
  const Case cases[] = {
      {folder.path() / "missing", ENOENT},
      {folder.path() / "not-executable", EACCES},
      {folder.path() / "a-folder", EACCES},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.program);
    const RunOutput run = runAndRead({c.program.string()}, std::chrono::seconds(30), 4096);
    EXPECT_EQ(run.error, systemCode(c.errnum)) << run.error.message();
    EXPECT_EQ(run.text, "");
  }
  EXPECT_EQ(runAndRead({}, std::chrono::seconds(30), 4096).error, systemCode(EINVAL));
}

// Runs leave no child, zombie or descriptor of theirs behind in this process.
TEST(RunAndRead, RunsLeaveNothingBehind) {
  const int descriptorsBefore = testing::openDescriptorCount();
  for (int i = 0; i < 20; ++i) {
    EXPECT_EQ(runAndRead({"/bin/sh", "-c", "echo $$"}, std::chrono::seconds(30), 4096).error,
              std::error_code());
    EXPECT_EQ(runAndRead({"/bin/sh", "-c", "exec sleep 600"}, milliseconds(20), 4096).error,
              systemCode(ETIMEDOUT));
  }
  EXPECT_EQ(testing::zombieChildren(), std::vector<pid_t>());
  EXPECT_EQ(testing::liveChildren(), std::vector<pid_t>());
  EXPECT_EQ(testing::openDescriptorCount(), descriptorsBefore);
}

}  // namespace
}  // namespace quillfen
