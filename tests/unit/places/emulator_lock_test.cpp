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
    const auto run = harness.runOf(harness.process());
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
    EXPECT_TRUE(findLeftoverEmulators(folder.path()).empty());
  }
  const FileDescriptor running = held(".emulator-running", LOCK_EX);
  const auto leftovers = findLeftoverEmulators(folder.path());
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
  bystander->terminate(testing::kChildGrace);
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
  bystander->terminate(testing::kChildGrace);
  EXPECT_TRUE(bystander->waitUntilEnded(std::chrono::seconds(5)));
}

// A probe run printing to a file (`name` in the install's folder), as the unprivileged user unless
// told otherwise: a holder keeps every descriptor that the emulator had, a pipe's end among them.
class ProbeRun {
 public:
  ProbeRun(testing::FaultInstall& install, const std::vector<std::string>& actions,
           const std::string& name = "output", bool dropPrivileges = true)
      : install_(install),
        printed_(install.root() / name),
        file_(::open(printed_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644)),
        pid_(install.startProbe(actions, file_.get(), dropPrivileges)) {}
  // What it has printed so far.
  testing::ProbeOutput printed() const {
    testing::ProbeOutput output;
    output.text = readFile(printed_);
    return output;
  }
  // Waits for its end: what it printed and its exit status.
  testing::ProbeOutput finish() {
    int exitStatus = 0;
    EXPECT_EQ(::waitpid(pid_, &exitStatus, 0), pid_);
    auto output = printed();
    output.exitStatus =
        WIFEXITED(exitStatus) ? WEXITSTATUS(exitStatus) : 128 + WTERMSIG(exitStatus);
    return output;
  }
  // The process that the first emulator started and left running, once it has recorded it.
  pid_t holder() const {
    pid_t found = -1;
    EXPECT_TRUE(waitFor([&] {
      for (const auto& run : testing::standInRuns(install_.records())) {
        if (const auto text = readFile(run.folder / "grandchild"); !text.empty()) {
          found = static_cast<pid_t>(std::stol(text));
          return true;
        }
      }
      return false;
    })) << printed().text;
    return found;
  }

 private:
  testing::FaultInstall& install_;
  fs::path printed_;
  FileDescriptor file_;
  pid_t pid_;
};

// The actions `before`, then a pause until the test touches `go` (once the first emulator's
// child is there), then the actions `after`.
std::vector<std::string> actionsAround(std::vector<std::string> before, const fs::path& go,
                                       const std::vector<std::string>& after) {
  before.push_back("await=" + go.string());
  before.insert(before.end(), after.begin(), after.end());
  return before;
}

// A lock holder that the player's launcher can neither see nor end: a child of the emulator that
// made itself undumpable and left the session, where it does not come back to the launcher (as
// on macOS). A start would run a second emulator beside it on drive C, so none is made, and the
// status says why; at a restart too, once the replaced emulator's group has gone and only the
// holder keeps its lock (a restart used to pass over its own emulator's lock file and start).
TEST(LeftoverEmulators, ALockHolderThatCannotBeSeenBlocksAStartAndARestart) {
  if (::geteuid() != 0) {
    GTEST_SKIP() << "skipped: needs root, to run the launcher as another user and end the holder";
  }
  struct Case {
    const char* name;
    const char* mode;
    std::vector<std::string> before;
    std::vector<std::string> after;
  };
  const Case cases[] = {
      {"a start after the emulator's end",
       "fork-hidden-exit",
       {"unadopting", "play", "ended"},
       {"play", "wait-start"}},
      {"a restart for another size",
       "fork-hidden-run",
       {"unadopting", "play"},
       {"choose=1", "wait-start"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing::FaultInstall install;
    install.environment().set("QLF_STANDIN_MODE", c.mode);
    install.handOverTo(kUnprivilegedId);
    const fs::path go = install.root() / "go";
    ProbeRun probe(install, actionsAround(c.before, go, c.after));
    const pid_t holder = probe.holder();
    writeFile(go, "");
    const auto output = probe.finish();
    EXPECT_EQ(output.exitStatus, 0) << output.text;
    // Each start that spawned an emulator said so; the probe's own Stop at its end may end a
    // second before it has recorded anything.
    const auto statuses = output.statuses();
    EXPECT_EQ(std::count_if(
                  statuses.begin(), statuses.end(),
                  [](const std::string& status) { return status.rfind("Running at ", 0) == 0; }),
              1)
        << "a second emulator beside the holder\n"
        << output.text;
    EXPECT_EQ(testing::entryNames(install.records()).size(), 1u) << output.text;
    EXPECT_FALSE(testing::processGone(holder));
    EXPECT_EQ(output.lastStatus(),
              "Launch failed: Another DOSBox still runs on the support folder " +
                  install.supportFolder().string() +
                  " and cannot be ended, so no second one is started")
        << output.text;
    ::kill(holder, SIGKILL);
    EXPECT_TRUE(waitFor([&] { return testing::processGone(holder) || testing::isZombie(holder); }));
  }
}

// The same holder comes back to the launcher, a child subreaper, when its emulator ends: it is
// ended, though nobody can see what it holds, at the next start, at a restart, at Stop and at
// quit, and reaped: gone, not a zombie, while the launcher still runs.
TEST(LeftoverEmulators, AHiddenHolderComesBackAndIsEndedAtAStartARestartStopAndQuit) {
  if (::geteuid() != 0) {
    GTEST_SKIP() << "skipped: needs root, to run the launcher as another user";
  }
  struct Case {
    const char* name;
    const char* mode;
    std::vector<std::string> before;
    std::vector<std::string> after;
    std::size_t runs;
    // The status then, from its start.
    std::string status;
  };
  const Case cases[] = {
      {"a start after the emulator's end",
       "fork-hidden-exit",
       {"play", "ended"},
       {"play", "wait-start"},
       2,
       kRunning4x},
      {"a restart for another size",
       "fork-hidden-run",
       {"play"},
       {"choose=1", "wait-start"},
       2,
       "Running at 2\u00D7"},
      {"Stop", "fork-hidden-run", {"play"}, {"stop"}, 1, kStopped},
      // Nothing is told at quit.
      {"quit", "fork-hidden-run", {"play"}, {"quit"}, 1, kRunning4x},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing::FaultInstall install;
    install.environment().set("QLF_STANDIN_MODE", c.mode);
    install.handOverTo(kUnprivilegedId);
    const fs::path go = install.root() / "go";
    const fs::path done = install.root() / "done";
    const fs::path end = install.root() / "end";
    auto after = c.after;
    after.insert(after.end(), {"touch=" + done.string(), "await=" + end.string()});
    ProbeRun probe(install, actionsAround(c.before, go, after));
    const pid_t holder = probe.holder();
    writeFile(go, "");
    EXPECT_TRUE(waitFor([&] { return fs::exists(done); })) << probe.printed().text;
    EXPECT_EQ(probe.printed().lastStatus().rfind(c.status, 0), 0u) << probe.printed().text;
    EXPECT_TRUE(waitFor([&] { return testing::processGone(holder); }))
        << "the hidden holder " << (testing::isZombie(holder) ? "is a zombie" : "still runs")
        << "\n"
        << probe.printed().text;
    writeFile(end, "");
    const auto output = probe.finish();
    EXPECT_EQ(output.exitStatus, 0) << output.text;
    EXPECT_EQ(testing::standInRuns(install.records()).size(), c.runs) << output.text;
    testing::killStandIns(install.records());
  }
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

// Two launchers on one support folder that do not see each other (each on a session bus of its
// own, or one without any): the second one's start finds the game that the first one plays, leaves
// it running and says so; Play there takes it over, and the first one says that another window
// has, not merely that DOSBox stopped.
TEST(TwoLaunchers, TheSecondLeavesTheFirstOnesGameAndPlayThereTakesItOver) {
  testing::FaultInstall install;
  const fs::path firstPlays = install.root() / "first-plays";
  const fs::path firstEnded = install.root() / "first-ended";
  const fs::path secondStarted = install.root() / "second-started";
  const fs::path takeOver = install.root() / "take-over";
  const fs::path secondPlays = install.root() / "second-plays";
  const fs::path finish = install.root() / "finish";
  ProbeRun first(install,
                 {"play", "touch=" + firstPlays.string(), "ended", "touch=" + firstEnded.string(),
                  "await=" + finish.string()},
                 "first", false);
  ASSERT_TRUE(waitFor([&] { return fs::exists(firstPlays); })) << first.printed().text;
  // As the window's opening starts it: not asked for by the player.
  ProbeRun second(
      install,
      {"launch", "touch=" + secondStarted.string(), "await=" + takeOver.string(), "play",
       "wait-start", "touch=" + secondPlays.string(), "await=" + finish.string()},
      "second", false);
  const auto both = [&] { return first.printed().text + "--\n" + second.printed().text; };
  ASSERT_TRUE(waitFor([&] { return fs::exists(secondStarted); })) << both();
  EXPECT_EQ(second.printed().lastStatus(),
            "The game already runs in another Quillfen window. Click Play to play it here.")
      << both();
  const auto runs = testing::standInRuns(install.records());
  ASSERT_EQ(testing::entryNames(install.records()).size(), 1u) << both();
  ASSERT_EQ(runs.size(), 1u) << both();
  EXPECT_FALSE(runs[0].terminated()) << both();
  EXPECT_FALSE(fs::exists(firstEnded)) << both();

  writeFile(takeOver, "");
  ASSERT_TRUE(waitFor([&] { return fs::exists(firstEnded) && fs::exists(secondPlays); })) << both();
  EXPECT_EQ(first.printed().lastStatus(),
            "Another Quillfen window has taken over the game. Click Play to play it here.")
      << both();
  EXPECT_EQ(second.printed().lastStatus().rfind("Running at ", 0), 0u) << both();
  EXPECT_TRUE(runs[0].terminated()) << both();
  // The second one's emulator, once it has recorded itself; every emulator counted by its record
  // folder, complete or not.
  const auto running = [](const testing::StandInRun& run) {
    return !testing::processGone(run.pid) && !testing::isZombie(run.pid);
  };
  EXPECT_TRUE(waitFor([&] {
    const auto now = testing::standInRuns(install.records());
    return now.size() == 2 && running(now[0].pid == runs[0].pid ? now[1] : now[0]);
  })) << both();
  std::size_t live = 0;
  for (const auto& name : testing::entryNames(install.records())) {
    live += running({static_cast<pid_t>(std::atol(name.c_str())), {}});
  }
  EXPECT_EQ(live, 1u) << "emulators running on one drive C\n" << both();
  writeFile(finish, "");
  EXPECT_EQ(first.finish().exitStatus, 0) << both();
  EXPECT_EQ(second.finish().exitStatus, 0) << both();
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
