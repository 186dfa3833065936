// The lock that marks an emulator as running on a support folder, and the leftovers that it
// finds: what each start, Stop and quit do with them, seen in the lock files and the process
// table.
#include "core/places/emulator_lock.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <thread>

#include "core/process/posix_io.h"
#include "core/process/process_inspection.h"
#include "tests/support/controller_harness.h"
#include "tests/support/fault_install.h"
#include "tests/support/leftover_emulator.h"
#include "tests/support/status_texts.h"

namespace quillfen {
namespace {

namespace fs = std::filesystem;
using testing::kRunning4x;
using testing::kStopped;
using testing::kUnprivilegedId;
using testing::readFile;
using testing::startBystander;
using testing::startLeftover;
using testing::waitFor;
using testing::writeFile;

// An emulator that ends before its start is recorded (a fast failure on a busy machine): its
// termination handler asks for the removal first, and the record's own step carries it out.
TEST(EmulatorLock, ALockWhoseEmulatorEndedBeforeItWasRecordedStillGoes) {
  testing::LauncherInstall install;
  fs::create_directories(install.supportFolder());
  auto created = EmulatorLock::create(install.supportFolder());
  ASSERT_TRUE(created) << created.error().description();
  EmulatorLock lock = std::move(created).value();
  ASSERT_EQ(testing::lockFiles(install.supportFolder()).size(), 1u);
  const pid_t child = ::fork();
  if (child == 0) {
    ::_exit(0);
  }
  ASSERT_GT(child, 0);
  ASSERT_NE(reapChild(child), -1);
  lock.removeWhenFree();  // the handler, first
  EXPECT_EQ(testing::lockFiles(install.supportFolder()).size(), 1u);
  lock.started(child);
  EXPECT_EQ(testing::lockFiles(install.supportFolder()), std::vector<std::string>{});
}

// Lock files go when their emulator has ended: after Stop, after an end of its own, after a crash.
TEST(EmulatorLock, ALockFileGoesWithItsEmulatorAfterStopAnEndOfItsOwnOrACrash) {
  for (const char* mode : {"run", "exit", "crash"}) {
    SCOPED_TRACE(mode);
    testing::LauncherInstall install;
    install.environment().set("QLF_STANDIN_MODE", mode);
    testing::ControllerHarness harness(install);
    harness.controller().playGame();
    if (std::string(mode) == "run") {
      ASSERT_EQ(testing::lockFiles(install.supportFolder()).size(), 1u);
    }
    harness.controller().stopGame();
    EXPECT_GE(harness.runExitBlock(), 1);
    EXPECT_TRUE(waitFor([&] { return testing::lockFiles(install.supportFolder()).empty(); }))
        << testing::lockFiles(install.supportFolder()).front();
  }
}

// What the emulator started in a session of its own holds its lock and writes to drive C: Stop
// and quit end it as they end the emulator, and as the next start would.
TEST(EmulatorLock, StopAndQuitEndWhatHoldsTheEmulatorsLockOutsideItsGroup) {
  for (const bool quit : {false, true}) {
    SCOPED_TRACE(quit ? "quit" : "Stop");
    testing::LauncherInstall install;
    install.environment().set("QLF_STANDIN_MODE", "fork-setsid-run");
    testing::ControllerHarness harness(install);
    harness.controller().playGame();
    const auto run = harness.runOf(harness.controller().process());
    ASSERT_TRUE(waitFor([&] { return fs::exists(run.folder / "grandchild"); }));
    const pid_t holder = static_cast<pid_t>(std::stol(readFile(run.folder / "grandchild")));
    if (quit) {
      EXPECT_TRUE(harness.controller().applicationShouldTerminateAfterLastWindowClosed());
      harness.controller().finishStopping();
    } else {
      harness.controller().stopGame();
      EXPECT_GE(harness.runExitBlock(), 1);
      EXPECT_EQ(harness.status(), kStopped);
    }
    EXPECT_TRUE(waitFor([&] { return testing::processGone(holder) || testing::isZombie(holder); }))
        << "what the emulator started outlived " << (quit ? "quit" : "Stop");
    EXPECT_TRUE(waitFor([&] { return testing::lockFiles(install.supportFolder()).empty(); }));
    testing::killStandIns(install.records());
  }
}

// The moment in which a launcher removes the lock file of an emulator that has ended (it holds the
// lock, shared, as it does so) is no leftover: a start then goes on at once. An emulator's own
// hold, exclusive, is one.
TEST(LeftoverEmulators, ALockFileBeingRemovedIsNoLeftoverButAnEmulatorsHoldIs) {
  testing::TempFolder folder;
  const auto held = [&](const char* name, int how) {
    writeFile(folder.path() / name, "1 1\n");
    FileDescriptor file(::open((folder.path() / name).c_str(), O_RDONLY | O_CLOEXEC));
    EXPECT_EQ(::flock(file.get(), how | LOCK_NB), 0) << name;
    return file;
  };
  {
    const FileDescriptor removing = held(".emulator-removing", LOCK_SH);
    EXPECT_TRUE(findLeftoverEmulators(folder.path(), {}).empty());
  }
  const FileDescriptor running = held(".emulator-running", LOCK_EX);
  const auto leftovers = findLeftoverEmulators(folder.path(), {});
  ASSERT_EQ(leftovers.size(), 1u);
  EXPECT_EQ(leftovers.front().path.filename(), ".emulator-running");
}

// Only the player's own regular files that nobody else may change are opened as lock files: a
// FIFO never hangs the start, and a lock file of another user's or one that an ACL lets another
// user write to (held, and naming a process of the player's with its true start time), a link to
// one or a folder never gets anything ended. Each is left where it is, and the status names it.
TEST(LeftoverEmulators, AFifoALinkOrAnotherUsersLockFileNeitherHangsTheStartNorEndsAnything) {
  auto bystander = startBystander();
  const auto bystanderInfo = processInfo(bystander->processIdentifier());
  ASSERT_TRUE(bystanderInfo);
  const std::string forged = std::to_string(bystander->processIdentifier()) + " " +
                             std::to_string(bystanderInfo->startTime) + "\n";
  struct Case {
    const char* name;
    bool needsRoot;
    // Makes the file; answers what must stay open (and locked) meanwhile.
    std::function<FileDescriptor(const fs::path& file, const fs::path& elsewhere)> make;
  };
  const auto heldLock = [&](const fs::path& file) {
    writeFile(file, forged);
    FileDescriptor held(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
    EXPECT_EQ(::flock(held.get(), LOCK_EX | LOCK_NB), 0);
    return held;
  };
  const Case cases[] = {
      {"a FIFO", false,
       [](const fs::path& file, const fs::path&) {
         EXPECT_EQ(::mkfifo(file.c_str(), 0600), 0);
         return FileDescriptor();
       }},
      {"another user's held lock file", true,
       [&](const fs::path& file, const fs::path&) {
         auto held = heldLock(file);
         EXPECT_EQ(::chown(file.c_str(), kUnprivilegedId, kUnprivilegedId), 0);
         return held;
       }},
      {"a link to a held lock file", false,
       [&](const fs::path& file, const fs::path& elsewhere) {
         auto held = heldLock(elsewhere);
         fs::create_symlink(elsewhere, file);
         return held;
       }},
      {"a held lock file of the player's that an ACL lets another user write to", false,
       [&](const fs::path& file, const fs::path&) {
         auto held = heldLock(file);
         EXPECT_EQ(::chmod(file.c_str(), 0600), 0);
         EXPECT_TRUE(testing::setAcl(file, "u:65534:rw-"));
         return held;
       }},
      {"a folder", false,
       [](const fs::path& file, const fs::path&) {
         fs::create_directory(file);
         return FileDescriptor();
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.needsRoot && ::geteuid() != 0) {
      continue;  // only root can give a file to another user
    }
    testing::LauncherInstall install;
    fs::create_directories(install.supportFolder());
    const fs::path file = install.supportFolder() / ".emulator-odd123";
    const FileDescriptor held = c.make(file, install.root() / "elsewhere");
    testing::ControllerHarness harness(install);
    // Should the start hang on the FIFO, a writer lets it go on after a while.
    std::atomic<bool> started{false};
    std::atomic<bool> hung{false};
    std::thread watchdog([&] {
      if (!waitFor([&] { return started.load(); }, std::chrono::seconds(10))) {
        hung = true;
        const FileDescriptor writer(::open(file.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC));
        waitFor([&] { return started.load(); }, std::chrono::seconds(10));
      }
    });
    harness.controller().playGame();
    started = true;
    watchdog.join();
    EXPECT_FALSE(hung) << "the start hung on the file";
    ASSERT_TRUE(harness.finishPendingStart()) << harness.status();
    EXPECT_EQ(harness.status(), kRunning4x + " " + file.string() +
                                    " is not a lock file of yours and was left alone.");
    EXPECT_TRUE(bystander->isRunning()) << "a process of the player's was ended";
    std::error_code ec;
    EXPECT_TRUE(fs::symlink_status(file, ec).type() != fs::file_type::not_found);
  }
  bystander->terminate();
  EXPECT_TRUE(bystander->waitUntilEnded(std::chrono::seconds(5)));
}

// A leftover emulator whose pid has been handed to another process since: its lock file names a
// pid that is a process of the player's now, while what the emulator started (here in a session
// of its own) still holds the lock. The player's process is left alone, the holder is ended.
TEST(LeftoverEmulators, AReusedPidIsNeverTakenForTheLeftoverThatHadIt) {
  testing::LauncherInstall install;
  install.environment().set("QLF_STANDIN_MODE", "fork-setsid-exit");
  auto leftover = startLeftover(install);
  ASSERT_TRUE(leftover.task->waitUntilEnded(std::chrono::seconds(10)));
  const auto runs = testing::standInRuns(install.records());
  ASSERT_EQ(runs.size(), 1u);
  const pid_t holder = static_cast<pid_t>(std::stol(readFile(runs[0].folder / "grandchild")));
  ASSERT_FALSE(testing::processGone(holder));

  // The record as if the bystander had got the emulator's pid: the rest of it stays.
  auto bystander = startBystander();
  const std::string record = readFile(leftover.lockFile);
  writeFile(leftover.lockFile, std::to_string(bystander->processIdentifier()) +
                                   record.substr(record.find_first_not_of("0123456789")));

  install.environment().unset("QLF_STANDIN_MODE");
  testing::ControllerHarness harness(install);
  harness.controller().playGame();
  ASSERT_TRUE(harness.finishPendingStart()) << harness.status();
  EXPECT_EQ(harness.status(), kRunning4x);
  EXPECT_TRUE(bystander->isRunning()) << "a process of the player's was ended";
  EXPECT_TRUE(waitFor([&] { return testing::processGone(holder) || testing::isZombie(holder); }))
      << "what holds the leftover's lock still runs beside the new emulator";
  EXPECT_TRUE(waitFor([&] { return !fs::exists(leftover.lockFile); }));
  bystander->terminate();
  EXPECT_TRUE(bystander->waitUntilEnded(std::chrono::seconds(5)));
}

// A lock holder that the player's launcher can neither see nor end (a child of the emulator that
// made itself undumpable and left the session): the next start would run beside it on drive C,
// so it is not made, and the status says why.
TEST(LeftoverEmulators, ALockHolderThatCannotBeSeenBlocksTheStart) {
  if (::geteuid() != 0) {
    GTEST_SKIP() << "skipped: needs root, to run the launcher as another user and end the holder";
  }
  testing::FaultInstall install;
  install.environment().set("QLF_STANDIN_MODE", "fork-hidden-exit");
  install.handOverTo(kUnprivilegedId);
  // To a file: the holder keeps every descriptor that the emulator had, a pipe's end among them.
  const fs::path printed = install.root() / "output";
  const FileDescriptor file(
      ::open(printed.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
  const pid_t probe = install.startProbe({"play", "ended", "play", "wait-start"}, file.get(), true);
  int exitStatus = 0;
  ASSERT_EQ(::waitpid(probe, &exitStatus, 0), probe);
  testing::ProbeOutput output;
  output.text = readFile(printed);
  EXPECT_TRUE(WIFEXITED(exitStatus) && WEXITSTATUS(exitStatus) == 0) << exitStatus << output.text;
  const auto runs = testing::standInRuns(install.records());
  ASSERT_EQ(runs.size(), 1u) << output.text;
  const pid_t holder = static_cast<pid_t>(std::stol(readFile(runs[0].folder / "grandchild")));
  EXPECT_FALSE(testing::processGone(holder));
  EXPECT_EQ(output.lastStatus(), "Launch failed: Another DOSBox still runs on the support folder " +
                                     install.supportFolder().string() +
                                     " and cannot be ended, so no second one is started")
      << output.text;
  ::kill(holder, SIGKILL);
  EXPECT_TRUE(waitFor([&] { return testing::processGone(holder) || testing::isZombie(holder); }));
}

// Two launchers started in the same moment on one support folder (no session bus to make the
// second hand over to the first): one emulator runs on drive C, never two.
TEST(StartLock, TwoLaunchersStartedTogetherRunOneEmulator) {
  testing::FaultInstall install;
  for (int round = 0; round < 8; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const fs::path go = install.root() / ("go-" + std::to_string(round));
    std::vector<pid_t> probes;
    std::vector<fs::path> done;
    std::vector<fs::path> printed;
    for (int n = 0; n < 2; ++n) {
      const std::string name = std::to_string(round) + "-" + std::to_string(n);
      done.push_back(install.root() / ("done-" + name));
      printed.push_back(install.root() / ("output-" + name));
    }
    for (int n = 0; n < 2; ++n) {
      const FileDescriptor output(
          ::open(printed[n].c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
      probes.push_back(install.startProbe(
          {"play", "wait-start", "touch=" + done[n].string(), "await=" + go.string()}, output.get(),
          false));
    }
    const auto outputs = [&] { return readFile(printed[0]) + "--\n" + readFile(printed[1]); };
    EXPECT_TRUE(waitFor([&] { return fs::exists(done[0]) && fs::exists(done[1]); },
                        std::chrono::seconds(30)))
        << outputs();
    // Each launcher started one emulator; the later start ended the earlier one first. The
    // earlier may be ended before it has recorded all it was given, so every emulator that
    // started is counted by its record folder (named by its pid), complete or not.
    const auto live = [&] {
      std::size_t count = 0;
      for (const auto& name : testing::entryNames(install.records())) {
        const pid_t pid = static_cast<pid_t>(std::atol(name.c_str()));
        count += pid > 0 && !testing::processGone(pid) && !testing::isZombie(pid);
      }
      return count;
    };
    // The later one's emulator, complete and running. The earlier's may be complete and not yet
    // reaped by its launcher: a zombie is no running emulator, and before the later one has
    // recorded, it alone would be seen here.
    EXPECT_TRUE(waitFor([&] {
      const auto runs = testing::standInRuns(install.records());
      return std::any_of(runs.begin(), runs.end(), [](const auto& run) {
        return !testing::processGone(run.pid) && !testing::isZombie(run.pid);
      });
    })) << outputs();
    EXPECT_EQ(live(), 1u) << "emulators running on one drive C\n" << outputs();
    writeFile(go, "");
    for (const pid_t probe : probes) {
      int status = 0;
      ::waitpid(probe, &status, 0);
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << "\n" << outputs();
    }
    testing::killStandIns(install.records());
    fs::remove_all(install.records());
  }
}

// One start at a time on a support folder, another one's lock only while it lasts; only a
// regular file of this user's that nobody else may change is taken as the lock, and nothing else
// there hangs or is followed.
TEST(StartLock, OneStartAtATimeAndOnlyOnARegularFileOfThisUsersOwn) {
  testing::TempFolder folder;
  const fs::path file = folder.path() / ".launch-lock";
  {
    auto first = StartLock::tryTake(folder.path());
    ASSERT_TRUE(first) << first.error().description();
    EXPECT_TRUE(first.value().has_value());
    auto second = StartLock::tryTake(folder.path());
    ASSERT_TRUE(second) << second.error().description();
    EXPECT_FALSE(second.value().has_value()) << "two starts held the lock at once";
  }
  auto again = StartLock::tryTake(folder.path());
  ASSERT_TRUE(again) << again.error().description();
  EXPECT_TRUE(again.value().has_value()) << "the lock outlived its start";
  fs::remove(file);

  const struct {
    const char* name;
    std::function<void()> arrange;
    bool needsRoot = false;
  } cases[] = {
      {"a FIFO", [&] { EXPECT_EQ(::mkfifo(file.c_str(), 0600), 0); }},
      {"a link to a file",
       [&] {
         writeFile(folder.path() / "elsewhere", "");
         fs::create_symlink(folder.path() / "elsewhere", file);
       }},
      {"a folder", [&] { fs::create_directories(file); }},
      {"another user's file",
       [&] {
         writeFile(file, "");
         EXPECT_EQ(::chown(file.c_str(), kUnprivilegedId, kUnprivilegedId), 0);
       },
       true},
      {"a file of the player's that an ACL lets another user write to",
       [&] {
         writeFile(file, "");
         EXPECT_EQ(::chmod(file.c_str(), 0600), 0);
         EXPECT_TRUE(testing::setAcl(file, "u:65534:rw-"));
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.needsRoot && ::geteuid() != 0) {
      continue;  // only root can give a file to another user
    }
    c.arrange();
    const auto taken = StartLock::tryTake(folder.path());
    EXPECT_FALSE(taken) << "taken as the lock";
    if (!taken) {
      EXPECT_EQ(taken.error().description().rfind("Cannot lock " + file.string() + ": ", 0), 0u)
          << taken.error().description();
    }
    std::error_code ec;
    EXPECT_NE(fs::symlink_status(file, ec).type(), fs::file_type::not_found) << "it was removed";
    fs::remove_all(file);
  }
}

}  // namespace
}  // namespace quillfen
