// The process table as the launcher reads it to find and end what runs on drive C, against real
// child processes.
#include "core/process/process_inspection.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <memory>

#include "core/process/task.h"
#include "tests/support/test_support.h"

namespace quillfen {
namespace {

namespace fs = std::filesystem;
using testing::readFile;
using testing::TempFolder;
using testing::waitFor;

// A shell in a group of its own (as Task starts every child) running `script`, ended with its
// group at the end of the test.
class Child {
 public:
  explicit Child(const std::string& script, int inherited = -1) {
    task_.setExecutable("/bin/sh", testing::startFailure());
    task_.setArguments({"-c", script});
    if (inherited >= 0) {
      task_.setInheritedDescriptor(inherited);
    }
    EXPECT_TRUE(task_.launch());
  }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;
  ~Child() {
    task_.terminate(testing::kChildGrace);
    EXPECT_TRUE(task_.waitUntilEnded(testing::kEventDeadline));
  }
  pid_t pid() const { return task_.processIdentifier(); }
  Task& task() { return task_; }

 private:
  Task task_;
};

bool holds(const std::vector<ProcessInfo>& processes, pid_t pid) {
  return std::any_of(processes.begin(), processes.end(),
                     [pid](const ProcessInfo& p) { return p.pid == pid; });
}

// A signal reaches a process only while it is the one described: a start time that differs, as
// it does for a process that got the pid since, stops it.
TEST(ProcessInspection, ASignalReachesOnlyTheProcessThatWasDescribed) {
  Child child("exec sleep 600");
  const auto info = processInfo(child.pid());
  ASSERT_TRUE(info);
  EXPECT_EQ(info->pid, child.pid());
  EXPECT_EQ(info->group, child.pid());
  EXPECT_FALSE(info->zombie);
  ProcessInfo later = *info;
  later.startTime += 1;
  EXPECT_FALSE(signalProcess(later, SIGKILL));
  EXPECT_TRUE(child.task().isRunning());
  EXPECT_TRUE(signalProcess(*info, SIGKILL));
  EXPECT_TRUE(child.task().waitUntilEnded(testing::kEventDeadline));
  EXPECT_TRUE(waitFor([&] { return !processInfo(child.pid()); }))
      << "a reaped child is still described";
  EXPECT_FALSE(signalProcess(*info, 0));
}

// A group's members, its leader's children among them; one that has ended and waits unreaped
// is listed as a zombie and is no live member.
TEST(ProcessInspection, AGroupIsListedWithItsZombiesAndOnlyLiveOnesCountAsOtherMembers) {
  TempFolder folder;
  const fs::path printed = folder.path() / "member";
  // The leader becomes a sleep that never reaps the member.
  Child child("sleep 600 & echo $! > '" + printed.string() + "'; exec sleep 600");
  ASSERT_TRUE(waitFor([&] { return !readFile(printed).empty(); }));
  const pid_t member = static_cast<pid_t>(std::stol(readFile(printed)));
  const auto group = processesInGroup(child.pid());
  EXPECT_TRUE(holds(group, child.pid()));
  EXPECT_TRUE(holds(group, member));
  EXPECT_FALSE(holds(group, ::getpid()));
  EXPECT_TRUE(groupHasOtherLiveMembers(child.pid()));

  const auto info = processInfo(member);
  ASSERT_TRUE(info);
  ASSERT_TRUE(signalProcess(*info, SIGKILL));
  EXPECT_TRUE(waitFor([&] {
    const auto now = processesInGroup(child.pid());
    return std::any_of(now.begin(), now.end(),
                       [&](const ProcessInfo& p) { return p.pid == member && p.zombie; });
  })) << "the ended member is not listed as a zombie";
  EXPECT_FALSE(groupHasOtherLiveMembers(child.pid()));
}

// Only a process that holds the flock through the descriptor it was taken with (inherited) holds
// the lock; one that opened the file itself merely has it open.
TEST(ProcessInspection, LockHoldersAreThoseWithTheLockedDescriptorNotThoseWithTheFileOpen) {
  TempFolder folder;
  const fs::path file = folder.path() / ".emulator-lock";
  testing::writeFile(file, "");
  const FileDescriptor locked(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
  ASSERT_EQ(::flock(locked.get(), LOCK_EX | LOCK_NB), 0);
  const FileDescriptor opened(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
  struct stat status {};
  ASSERT_EQ(::fstat(locked.get(), &status), 0);

  Child holder("exec sleep 600", locked.get());
  Child reader("exec sleep 600", opened.get());
  ASSERT_TRUE(waitFor([&] {
    return holds(lockHolders(status.st_dev, status.st_ino), holder.pid());
  })) << "the process that inherited the lock is not found";
  const auto holders = lockHolders(status.st_dev, status.st_ino);
  EXPECT_FALSE(holds(holders, reader.pid()));
  EXPECT_FALSE(holds(holders, ::getpid()));
}

}  // namespace
}  // namespace quillfen
