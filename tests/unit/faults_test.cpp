// Real faults, each checked by what the user sees (the status text) and by what is left on disk
// and in the process table.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <random>
#include <thread>

#include "core/base/launcher_error.h"
#include "core/places/dos_paths.h"
#include "core/places/emulator_lock.h"
#include "core/process/posix_io.h"
#include "core/process/process_inspection.h"
#include "core/process/task.h"
#include "platform/linux/engine_version.h"
#include "platform/linux/key_file_preferences.h"
#include "platform/linux/open_file_limit.h"
#include "tests/support/controller_harness.h"
#include "tests/support/fault_install.h"

namespace quillfen {
namespace {

namespace fs = std::filesystem;
using testing::FaultInstall;
using testing::kUnprivilegedId;
using testing::readFile;
using testing::waitFor;
using testing::writeFile;

const std::string kStopped = "DOSBox stopped. Click Play to launch again.";
const std::string kRunning4x =
    "Running at 4\xC3\x97 \xE2\x80\x94 2560 \xC3\x97 1920 \xE2\x80\x94 play in the game window.";

// ---- The support folder -------------------------------------------------------------------

TEST(SupportFolderFaults, EachShowsTheSystemsReasonAndLeavesNoPartialFile) {
  struct Case {
    const char* name;
    std::function<void(FaultInstall&)> arrange;
    // The status text: "Launch failed: " + this + ": " + one of the reasons.
    std::function<std::string(FaultInstall&)> what;
    std::vector<int> reasons;
    // A configuration file already there, which must stay whole.
    bool earlierConfig = false;
  };
  const auto support = [](FaultInstall& i) { return i.supportFolder(); };
  const Case cases[] = {
      {"an ordinary file named Quillfen",
       [](FaultInstall& i) { writeFile(i.supportFolder(), "in the way"); },
       [&](FaultInstall& i) { return "Cannot create folder " + support(i).string(); },
       {EEXIST, ENOTDIR}},
      {"a read-only data folder",
       [](FaultInstall& i) {
         fs::create_directories(i.dataFolder());
         fs::permissions(i.dataFolder(), fs::perms(0555));
       },
       [&](FaultInstall& i) { return "Cannot create folder " + support(i).string(); },
       {EACCES}},
      {"a read-only Quillfen folder",
       [](FaultInstall& i) {
         fs::create_directories(i.supportFolder() / "captures");
         fs::create_directories(i.supportFolder() / "drive-c");
         fs::create_directories(i.supportFolder() / "save");
         writeFile(i.configFile(), "earlier");
         fs::permissions(i.supportFolder(), fs::perms(0555));
       },
       [](FaultInstall& i) { return "Cannot write " + i.configFile().string(); },
       {EACCES},
       true},
      {"a file named captures",
       [](FaultInstall& i) {
         writeFile(i.supportFolder() / "captures", "in the way");
         writeFile(i.configFile(), "earlier");
       },
       [&](FaultInstall& i) {
         return "Cannot create folder " + (support(i) / "captures").string();
       },
       {EEXIST, ENOTDIR},
       true},
      {"a file named drive-c",
       [](FaultInstall& i) {
         writeFile(i.supportFolder() / "drive-c", "in the way");
         writeFile(i.configFile(), "earlier");
       },
       [&](FaultInstall& i) { return "Cannot create folder " + (support(i) / "drive-c").string(); },
       {EEXIST, ENOTDIR},
       true},
      {"a symlink loop",
       [](FaultInstall& i) {
         fs::create_directories(i.dataFolder());
         fs::create_symlink(i.supportFolder(), i.supportFolder());
       },
       [&](FaultInstall& i) { return "Cannot create folder " + support(i).string(); },
       {ELOOP}},
  };
  for (const auto& c : cases) {
    FaultInstall install;
    c.arrange(install);
    const auto output = install.runProbe({"play"});
    EXPECT_EQ(output.exitStatus, 0) << c.name << "\n" << output.text;
    const std::string status = output.lastStatus();
    bool matched = false;
    for (int reason : c.reasons) {
      matched |= status == "Launch failed: " + c.what(install) + ": " + std::strerror(reason);
    }
    EXPECT_TRUE(matched) << c.name << ": " << status;
    EXPECT_EQ(testing::standInRuns(install.records()).size(), 0u) << c.name;
    if (c.earlierConfig) {
      EXPECT_EQ(readFile(install.configFile()), "earlier") << c.name;
    }
    // No temporary or partial file anywhere in the support folder.
    for (const auto& name : testing::entryNames(install.supportFolder())) {
      EXPECT_TRUE(name == "captures" || name == "dosbox-x.conf" || name == "drive-c" ||
                  name == "save")
          << c.name << ": " << name;
    }
    fs::permissions(install.dataFolder(), fs::perms::owner_all, fs::perm_options::add);
    std::error_code ec;
    fs::permissions(install.supportFolder(), fs::perms::owner_all, fs::perm_options::add, ec);
  }
}

// A support folder that others may write to (a shared XDG_DATA_HOME where another user made it
// first, say) could hand them the configuration, the links and the locks: the launcher says so
// and starts nothing. One that this launcher makes is the player's alone, whatever the umask.
TEST(SupportFolderFaults, AFolderOthersMayWriteToStartsNothing) {
  for (const mode_t mode : {0777, 0775, 0757}) {
    SCOPED_TRACE(mode);
    FaultInstall install;
    fs::create_directories(install.supportFolder());
    ASSERT_EQ(::chmod(install.supportFolder().c_str(), mode), 0);
    const auto output = install.runProbe({"play"});
    EXPECT_EQ(output.lastStatus(), "Launch failed: The support folder " +
                                       install.supportFolder().string() +
                                       " belongs to another user or others may write to it, so "
                                       "DOSBox is not started from it")
        << output.text;
    EXPECT_EQ(testing::standInRuns(install.records()).size(), 0u);
    EXPECT_TRUE(testing::entryNames(install.supportFolder()).empty());
  }
  FaultInstall install;
  // The data folder is the player's own, as their home's is; only the support folder is made
  // under the desktop's umask.
  fs::create_directories(install.dataFolder());
  const auto output = install.runProbe({"umask=002", "play"});
  const auto statuses = output.statuses();
  EXPECT_NE(std::find(statuses.begin(), statuses.end(), kRunning4x), statuses.end()) << output.text;
  struct stat status {};
  ASSERT_EQ(::stat(install.supportFolder().c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0755u);
}

// A support folder on whose way another user could swap a folder for a link of theirs between
// the launcher's check and the emulator's start (the emulator then runs their configuration, and
// later the game's saves go to them): a data folder that others may write to without the sticky
// bit, a sticky one of another user's, a folder further up that others may write to. Nothing is
// started from it, and the status names the folder. A sticky one of the player's or root's, as
// /tmp is, is fine.
TEST(SupportFolderFaults, AFolderOnTheWayThatAnotherUserMayChangeStartsNothing) {
  const uid_t me = ::geteuid();
  struct Case {
    const char* name;
    std::function<fs::path(testing::LauncherInstall&)> arrange;  // the folder named; "" if none
    bool needsRoot = false;
  };
  const Case cases[] = {
      {"a data folder that others may write to",
       [](testing::LauncherInstall& i) {
         EXPECT_EQ(::chmod(i.dataFolder().c_str(), 0777), 0);
         return i.dataFolder();
       }},
      {"a sticky data folder of another user's",
       [](testing::LauncherInstall& i) {
         EXPECT_EQ(::chown(i.dataFolder().c_str(), kUnprivilegedId, kUnprivilegedId), 0);
         EXPECT_EQ(::chmod(i.dataFolder().c_str(), 01777), 0);
         return i.dataFolder();
       },
       true},
      {"a folder further up that others may write to",
       [](testing::LauncherInstall& i) {
         EXPECT_EQ(::chmod(i.root().c_str(), 0777), 0);
         return i.root();
       }},
      {"a sticky data folder of the player's",
       [me](testing::LauncherInstall& i) {
         EXPECT_EQ(::chown(i.dataFolder().c_str(), me, me), 0);
         EXPECT_EQ(::chmod(i.dataFolder().c_str(), 01777), 0);
         return fs::path();
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.needsRoot && me != 0) {
      continue;  // only root can hand a folder to another user
    }
    testing::LauncherInstall install;
    fs::create_directories(install.dataFolder());
    const fs::path exposed = c.arrange(install);
    testing::ControllerHarness harness(install);
    harness.controller().playGame();
    if (exposed.empty()) {
      EXPECT_EQ(harness.status(), kRunning4x);
      continue;
    }
    EXPECT_EQ(harness.status(), "Launch failed: The support folder " +
                                    install.supportFolder().string() + " is inside " +
                                    exposed.string() +
                                    ", in which another user may rename or replace entries, so "
                                    "DOSBox is not started from it");
    EXPECT_EQ(harness.controller().process(), nullptr);
    EXPECT_EQ(testing::standInRuns(install.records()).size(), 0u);
    EXPECT_FALSE(fs::exists(install.configFile()));
    ::chmod(install.root().c_str(), 0700);
  }
}

// Under `ulimit -f 0` the configuration cannot be written: the start says so with the system's
// reason, the launcher lives on, and no temporary file is left behind.
TEST(SupportFolderFaults, AFileSizeLimitFailsTheStartWithItsReasonAndLeavesNoTemporary) {
  FaultInstall install;
  const auto output = install.runProbe({"file-limit=0", "play", "index"});
  EXPECT_EQ(output.exitStatus, 0) << output.text;
  EXPECT_EQ(output.lastStatus(), "Launch failed: Cannot write " + install.configFile().string() +
                                     ": " + std::strerror(EFBIG))
      << output.text;
  EXPECT_NE(output.text.find("index: "), std::string::npos) << "it did not go on";
  EXPECT_EQ(testing::standInRuns(install.records()).size(), 0u);
  for (const auto& name : testing::entryNames(install.supportFolder())) {
    EXPECT_TRUE(name == "captures" || name == "drive-c" || name == "save") << name;
  }
}

// A dangling drive-c link (to a drive that is not mounted, say) is told as what it is, and left
// as it is: the saves it leads to are not replaced by an empty folder.
TEST(SupportFolderFaults, ADanglingDriveCLinkIsToldAsALinkAndKept) {
  FaultInstall install;
  fs::create_directories(install.supportFolder());
  const fs::path gone = install.root() / "unmounted" / "saves";
  fs::create_symlink(gone, install.driveC());
  const auto output = install.runProbe({"play"});
  EXPECT_EQ(output.lastStatus(), "Launch failed: " + install.driveC().string() + " is a link to " +
                                     gone.string() +
                                     ", which cannot be reached: " + std::strerror(ENOENT))
      << output.text;
  EXPECT_EQ(testing::standInRuns(install.records()).size(), 0u);
  EXPECT_EQ(fs::read_symlink(install.driveC()), gone);
  EXPECT_FALSE(fs::exists(install.root() / "unmounted"));
}

// As after a system-wide install: the player may not write into the game folder, and the game's
// saves still land in the player's own drive-c.
TEST(SupportFolderFaults, AGameFolderThePlayerMayNotWriteToKeepsTheSavesInDriveC) {
  FaultInstall install("pr\xC3\xA9 fix", "h\xC3\xB6me");
  install.environment().set("QLF_STANDIN_SAVE", "SAVED.TXT");
  const fs::path game = install.resources() / "dos";
  fs::permissions(game, fs::perms(0555));
  const auto output =
      install.runProbe({"play", "await=" + (install.driveC() / "SAVED.TXT").string()});
  EXPECT_TRUE(output.awaited()) << output.text;
  EXPECT_EQ(output.statuses().at(1), kRunning4x) << output.text;
  EXPECT_EQ(testing::entryNames(game), std::vector<std::string>{"QLF.BAT"});
  fs::permissions(game, fs::perms::owner_all);
}

TEST(SupportFolderFaults, AFolderThatDisappearsBetweenTwoStartsIsMadeAgain) {
  testing::LauncherInstall install;
  testing::ControllerHarness harness(install);
  harness.controller().playGame();
  ASSERT_EQ(harness.status(), kRunning4x);
  harness.controller().stopGame();
  harness.runExitBlock();
  fs::remove_all(install.dataFolder() / "Quillfen");

  harness.controller().playGame();
  EXPECT_EQ(harness.status(), kRunning4x);
  EXPECT_TRUE(fs::is_directory(install.dataFolder() / "Quillfen" / "captures"));
  EXPECT_EQ(harness.runOf(harness.controller().process()).config(), readFile(install.configFile()));
}

// ---- The preference file ------------------------------------------------------------------

TEST(PreferenceFaults, NoPermissionToReadReadsAsTheDefaultAndLeavesTheFile) {
  FaultInstall install;
  install.savePreference(1);
  fs::permissions(install.preferencesFile(), fs::perms::none);
  const auto output = install.runProbe({"index"});
  if (::geteuid() == 0 || ::access(install.preferencesFile().c_str(), R_OK) != 0) {
    EXPECT_NE(output.text.find("index: 3\n"), std::string::npos) << output.text;
  }
  fs::permissions(install.preferencesFile(), fs::perms(0644));
  EXPECT_EQ(savedSizeIndex(linux_platform::KeyFilePreferences()), 1);
}

TEST(PreferenceFaults, NoPermissionToWriteKeepsTheChoiceForThisRunAndTheOldFile) {
  FaultInstall install;
  install.savePreference(1);
  const std::string before = readFile(install.preferencesFile());
  fs::permissions(install.preferencesFile().parent_path(), fs::perms(0555));
  const auto output = install.runProbe({"choose=2", "index"});
  EXPECT_EQ(
      output.lastStatus(),
      "Screen size set to 3\xC3\x97 \xE2\x80\x94 1920 \xC3\x97 1440 for this run; it could not "
      "be saved: Cannot write " +
          install.preferencesFile().string() + ": " + std::strerror(EACCES) +
          ". Click Play when ready.");
  EXPECT_NE(output.text.find("index: 2\n"), std::string::npos) << output.text;
  EXPECT_EQ(readFile(install.preferencesFile()), before);
  EXPECT_EQ(testing::entryNames(install.preferencesFile().parent_path()),
            std::vector<std::string>{"preferences.ini"});
  fs::permissions(install.preferencesFile().parent_path(), fs::perms(0755));
}

TEST(PreferenceFaults, TwoLaunchersSavingAtOnceLeaveOneWholeFile) {
  FaultInstall install;
  install.savePreference(0);
  if (::geteuid() == 0) {
    install.handOverTo(kUnprivilegedId);
  }
  std::thread other([&] { install.runProbe({"save-loop=400"}); });
  install.runProbe({"save-loop=400"});
  other.join();
  // 400 saves end on 399 % 6 = 3 in both.
  EXPECT_EQ(linux_platform::KeyFilePreferences().integerForKey(kScreenScaleIndexKey), 3);
  EXPECT_EQ(testing::entryNames(install.preferencesFile().parent_path()),
            std::vector<std::string>{"preferences.ini"});
}

TEST(PreferenceFaults, ASigkillInTheMiddleOfASaveNeverLeavesAnUnreadableFile) {
  FaultInstall install;
  install.savePreference(4);
  std::mt19937 random(12345);
  for (int round = 0; round < 25; ++round) {
    const pid_t child = install.startProbe({"save-loop=1000000"}, -1, false);
    std::this_thread::sleep_for(std::chrono::microseconds(2000 + random() % 20000));
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);

    const auto stored = linux_platform::KeyFilePreferences().integerForKey(kScreenScaleIndexKey);
    ASSERT_TRUE(stored.has_value())
        << "round " << round << ": " << readFile(install.preferencesFile());
    EXPECT_GE(*stored, 0);
    EXPECT_LE(*stored, 5);
  }
  // A later run saves over whatever a killed one left.
  linux_platform::KeyFilePreferences preferences;
  EXPECT_TRUE(testing::storesAndSaves(preferences, 2));
  EXPECT_EQ(savedSizeIndex(linux_platform::KeyFilePreferences()), 2);
}

// ---- The resource folder ------------------------------------------------------------------

TEST(ResourceFolderFaults, EngineLayoutsThatAreAcceptedAndRejected) {
  struct Case {
    const char* name;
    std::function<void(testing::LauncherInstall&, const fs::path& elsewhere)> arrange;
    std::function<std::string(testing::LauncherInstall&)> expected;
  };
  const Case cases[] = {
      {"a symlink to the emulator", [](auto&, auto&) {}, [](auto&) { return kRunning4x; }},
      {"a dangling symlink",
       [](auto& i, auto& elsewhere) {
         fs::remove(i.engine());
         fs::create_symlink(elsewhere / "gone", i.engine());
       },
       [](auto& i) { return "Launch failed: " + i.missingEngineText(); }},
      {"a folder",
       [](auto& i, auto&) {
         fs::remove(i.engine());
         fs::create_directories(i.engine());
       },
       [](auto& i) {
         return "Launch failed: Cannot start " + i.engine().string() + ": Permission denied";
       }},
      {"a file without execute permission",
       [](auto& i, auto&) {
         fs::remove(i.engine());
         fs::copy_file(testing::standInEmulator(), i.engine());
         fs::permissions(i.engine(), fs::perms(0644));
       },
       [](auto& i) { return "Launch failed: " + i.engine().string() + " is not executable"; }},
      {"only the second place, as a symlink",
       [](auto& i, auto&) {
         fs::remove_all(i.resources() / "Engine");
         fs::create_symlink(testing::standInEmulator(), i.resources() / "dosbox-x");
       },
       [](auto&) { return kRunning4x; }},
  };
  for (const auto& c : cases) {
    testing::LauncherInstall install;
    c.arrange(install, install.root() / "elsewhere");
    testing::ControllerHarness harness(install);
    harness.controller().playGame();
    EXPECT_EQ(harness.status(), c.expected(install)) << c.name;
    EXPECT_EQ(harness.controller().process() != nullptr, c.expected(install) == kRunning4x)
        << c.name;
  }
}

TEST(ResourceFolderFaults, InstallPathsWithUnusualCharacters) {
  struct Case {
    const char* folder;
    bool accepted;
  };
  const Case cases[] = {
      {"Quill Fen games", true},
      {"Zo\xC3\xAB's \xC3\x9C"
       "bersetzung \xE2\x80\x94 \xE6\xB8\xB8\xE6\x88\x8F",
       true},
      {"it's got 'single' quotes & $dollars; (and) *stars*", true},
      {"a \"double\" quote", false},
      {"a line\nbreak", false},
      {"a carriage\rreturn", false},
  };
  const Error unsupported = launcherError(LauncherErrorCode::unsupportedPath);
  for (const auto& c : cases) {
    testing::LauncherInstall install(c.folder);
    testing::ControllerHarness harness(install);
    harness.controller().playGame();
    if (c.accepted) {
      EXPECT_EQ(harness.status(), kRunning4x) << c.folder;
      const auto run = harness.runOf(harness.controller().process());
      EXPECT_EQ(run.arguments(), install.windowedArguments("normal4x forced")) << c.folder;
      // A non-ASCII game folder is mounted through a link with an ASCII path.
      const fs::path game = install.resources() / "dos";
      const fs::path mounted =
          readsBackUnchanged(game) ? game : install.dataFolder() / "Quillfen" / "game";
      EXPECT_NE(run.config()->find("mount c \"" + mounted.string() + "\" >NUL\n"),
                std::string::npos)
          << c.folder;
      EXPECT_TRUE(fs::equivalent(mounted, game)) << c.folder;
    } else {
      EXPECT_EQ(harness.status(), "Launch failed: " + unsupported.description()) << c.folder;
      EXPECT_EQ(harness.controller().process(), nullptr);
      EXPECT_FALSE(fs::exists(install.configFile())) << c.folder;
    }
  }
}

// An engine that never answers `quillfen --version` and leaves a program of its own behind: the
// question gives it 2 s and ends all that it started.
TEST(ResourceFolderFaults, AnEngineThatNeverAnswersTheVersionQuestionIsEndedWithItsGroup) {
  testing::LauncherInstall install;
  const fs::path engine = install.root() / "silent-engine";
  const fs::path childFile = install.root() / "child";
  writeFile(engine,
            "#!/bin/sh\nsleep 600 &\necho $! > \"" + childFile.string() + "\"\nexec sleep 600\n");
  fs::permissions(engine, fs::perms(0755));
  const auto asked = std::chrono::steady_clock::now();
  EXPECT_EQ(linux_platform::engineVersionLine(engine), std::nullopt);
  // Well under the 10 s that it used to wait, whatever the machine's load.
  EXPECT_LT(std::chrono::steady_clock::now() - asked, std::chrono::seconds(8));
  ASSERT_TRUE(fs::exists(childFile));
  const pid_t child = static_cast<pid_t>(std::stol(readFile(childFile)));
  EXPECT_TRUE(waitFor([&] { return testing::processGone(child) || testing::isZombie(child); }))
      << "the engine's own child outlived the question";
}

// Under `ulimit -n 8` GLib would end the launcher before its window ("Creating pipes for
// GWakeup"): the limit is raised where the hard limit allows, and told where it does not.
TEST(ResourceFolderFaults, ALowOpenFileLimitIsRaisedOrTold) {
  for (const rlim_t hard : {rlim_t{8}, RLIM_INFINITY}) {
    SCOPED_TRACE(hard);
    const pid_t child = ::fork();
    if (child == 0) {
      rlimit limit{8, hard == RLIM_INFINITY ? rlim_t{4096} : hard};
      if (::setrlimit(RLIMIT_NOFILE, &limit) != 0) {
        ::_exit(10);
      }
      const auto told = linux_platform::raiseOpenFileLimit();
      ::getrlimit(RLIMIT_NOFILE, &limit);
      if (hard == 8) {
        ::_exit(told == 8L && limit.rlim_cur == 8 ? 0 : 1);
      }
      ::_exit(!told && limit.rlim_cur == linux_platform::kFewestOpenFiles ? 0 : 2);
    }
    int status = -1;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
  }
}

// ---- The emulator -------------------------------------------------------------------------

TEST(EmulatorFaults, OddEmulatorsAreStoppedOrNoticedAndNothingIsHeldAfterwards) {
  for (const char* mode : {"close-streams", "run"}) {
    testing::LauncherInstall install;
    install.environment().set("QLF_STANDIN_MODE", mode);
    testing::ControllerHarness harness(install);
    harness.controller().playGame();
    const auto run = harness.runOf(harness.controller().process());
    EXPECT_EQ(harness.status(), kRunning4x) << mode;
    harness.controller().stopGame();
    EXPECT_GE(harness.runExitBlock(), 1) << mode;
    EXPECT_EQ(harness.status(), kStopped) << mode;
    EXPECT_TRUE(run.terminated()) << mode;
  }
}

TEST(EmulatorFaults, AnEmulatorThatForksAndExitsIsNoticedAsEnded) {
  testing::LauncherInstall install;
  install.environment().set("QLF_STANDIN_MODE", "fork-exit");
  testing::ControllerHarness harness(install);
  harness.controller().playGame();
  const auto run = harness.runOf(harness.controller().process());
  EXPECT_GE(harness.runExitBlock(), 1);
  EXPECT_EQ(harness.status(), kStopped);
  EXPECT_EQ(harness.controller().process(), nullptr);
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

// An emulator that ends before its start is recorded (a fast failure on a busy machine): its
// termination handler asks for the removal first, and the record's own step carries it out.
TEST(EmulatorFaults, ALockWhoseEmulatorEndedBeforeItWasRecordedStillGoes) {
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

// An emulator as a launcher that has died left it: started with its lock, its pid recorded.
struct LeftoverEmulator {
  std::unique_ptr<Task> task = std::make_unique<Task>();
  std::filesystem::path lockFile;
};

LeftoverEmulator startLeftover(const testing::LauncherInstall& install) {
  LeftoverEmulator leftover;
  fs::create_directories(install.supportFolder());
  const auto before = testing::lockFiles(install.supportFolder());
  auto lock = EmulatorLock::create(install.supportFolder());
  EXPECT_TRUE(lock);
  leftover.task->setExecutable(testing::standInEmulator());
  leftover.task->setInheritedDescriptor(lock.value().descriptor());
  EXPECT_TRUE(leftover.task->launch());
  EmulatorLock(std::move(lock).value()).started(leftover.task->processIdentifier());
  for (const auto& name : testing::lockFiles(install.supportFolder())) {
    if (std::find(before.begin(), before.end(), name) == before.end()) {
      leftover.lockFile = install.supportFolder() / name;
    }
  }
  EXPECT_TRUE(waitFor([&] {
    for (const auto& run : testing::standInRuns(install.records())) {
      if (run.pid == leftover.task->processIdentifier()) {
        return true;
      }
    }
    return false;
  }));
  return leftover;
}

// A process of the player's that has nothing to do with the game, in a group of its own.
std::unique_ptr<Task> startBystander() {
  auto task = std::make_unique<Task>();
  task->setExecutable("/bin/sleep");
  task->setArguments({"600"});
  EXPECT_TRUE(task->launch());
  return task;
}

// A leftover emulator whose pid has been handed to another process since: its lock file names a
// pid that is a process of the player's now, while what the emulator started (here in a session
// of its own) still holds the lock. The player's process is left alone, the holder is ended.
TEST(EmulatorFaults, AReusedPidIsNeverTakenForTheLeftoverThatHadIt) {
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

// A leftover that takes its time to end (it ignores SIGTERM, and is killed at the end of the
// grace period) never holds up the main thread: the start waits for it elsewhere and says so.
TEST(EmulatorFaults, EndingALeftoverNeverHoldsUpTheMainThread) {
  testing::LauncherInstall install;
  install.environment().set("QLF_STANDIN_MODE", "ignore-term");
  auto leftover = startLeftover(install);
  install.environment().unset("QLF_STANDIN_MODE");
  testing::ControllerHarness harness(install);
  const auto asked = std::chrono::steady_clock::now();
  harness.controller().playGame();
  EXPECT_LT(std::chrono::steady_clock::now() - asked, kTerminationGrace / 2);
  EXPECT_TRUE(harness.controller().startPending());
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
TEST(EmulatorFaults, StopWhileAStartWaitsDropsTheStart) {
  testing::LauncherInstall install;
  install.environment().set("QLF_STANDIN_MODE", "ignore-term");
  auto leftover = startLeftover(install);
  install.environment().unset("QLF_STANDIN_MODE");
  testing::ControllerHarness harness(install);
  harness.controller().playGame();
  ASSERT_TRUE(harness.controller().startPending());
  harness.controller().stopGame();
  EXPECT_FALSE(harness.controller().startPending());
  EXPECT_EQ(harness.status(), kStopped);
  harness.queue().drain();
  EXPECT_EQ(harness.controller().process(), nullptr);
  EXPECT_EQ(testing::standInRuns(install.records()).size(), 1u);

  harness.controller().playGame();
  ASSERT_TRUE(harness.finishPendingStart()) << harness.status();
  EXPECT_EQ(harness.status(), kRunning4x);
  EXPECT_TRUE(leftover.task->waitUntilEnded(std::chrono::seconds(5)));
}

// A size pick while the old emulator ignores SIGTERM (DOSBox-X with its mapper open), and that
// emulator run by a wrapper, so that its group outlives the process that the launcher started:
// the new one starts only once all of the old group has gone, and the window answers meanwhile.
TEST(EmulatorFaults, ARestartWaitsUntilTheOldEmulatorsWholeGroupHasGone) {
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
  EXPECT_TRUE(harness.controller().startPending()) << harness.status();
  ASSERT_TRUE(harness.finishPendingStart()) << harness.status();
  ASSERT_NE(harness.controller().process(), nullptr) << harness.status();
  EXPECT_TRUE(testing::processGone(old) || testing::isZombie(old))
      << "the old emulator runs beside the new one; status " << harness.status();
  EXPECT_EQ(harness.status().rfind("Running at 2\xC3\x97", 0), 0u) << harness.status();
  testing::killStandIns(install.records());
}

// What the emulator started in a session of its own holds its lock and writes to drive C: Stop
// and quit end it as they end the emulator, and as the next start would.
TEST(EmulatorFaults, StopAndQuitEndWhatHoldsTheEmulatorsLockOutsideItsGroup) {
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

// A lock holder that the player's launcher can neither see nor end (a child of the emulator that
// made itself undumpable and left the session): the next start would run beside it on drive C,
// so it is not made, and the status says why.
TEST(EmulatorFaults, ALockHolderThatCannotBeSeenBlocksTheStart) {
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

// Two launchers without a shared bus: the second one's start ends the first one's emulator (here
// killed at the end of its grace period) and moves its log down the kept names. The first one's
// failure names the file that holds its own output, never the second one's log.
TEST(EmulatorFaults, AFailureNamesTheLogThatHoldsItsOwnStartsOutput) {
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

// Two launchers started in the same moment on one support folder (no session bus to make the
// second hand over to the first): one emulator runs on drive C, never two.
TEST(EmulatorFaults, TwoLaunchersStartedTogetherRunOneEmulator) {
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

// Lock files go when their emulator has ended: after Stop, after an end of its own, after a crash.
TEST(EmulatorFaults, ALockFileGoesWithItsEmulator) {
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

// Only the player's own regular files are opened as lock files: a FIFO never hangs the start, and
// a lock file of another user's (held, and naming a process of the player's with its true start
// time) or a link to one never gets anything ended. Each is left where it is.
// The moment in which a launcher removes the lock file of an emulator that has ended (it holds the
// lock, shared, as it does so) is no leftover: a start then goes on at once. An emulator's own
// hold, exclusive, is one.
TEST(EmulatorFaults, ALockFileBeingRemovedIsNoLeftoverButAnEmulatorsHoldIs) {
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

TEST(EmulatorFaults, OnlyThePlayersOwnLockFilesAreOpened) {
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
    EXPECT_EQ(harness.status(), kRunning4x);
    EXPECT_TRUE(bystander->isRunning()) << "a process of the player's was ended";
    std::error_code ec;
    EXPECT_TRUE(fs::symlink_status(file, ec).type() != fs::file_type::not_found);
  }
  bystander->terminate();
  EXPECT_TRUE(bystander->waitUntilEnded(std::chrono::seconds(5)));
}

// However the launcher's parent left its signals (SIGCHLD ignored, which makes the system reap
// children by itself; others ignored or blocked), an emulator's failure is told as one, and the
// emulator starts with every signal at its default and none blocked.
TEST(EmulatorFaults, AnInheritedSignalSetUpChangesNothing) {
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

TEST(EmulatorFaults, AnEmulatorFloodingAStuckOutputIsStillStopped) {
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
    const auto run = harness.runOf(harness.controller().process());
    harness.controller().stopGame();
    harness.runExitBlock();
    stoppedStatus = harness.status();
    terminated = run.terminated();
  }
  EXPECT_EQ(runningStatus, kRunning4x);
  EXPECT_EQ(stoppedStatus, kStopped);
  EXPECT_TRUE(terminated);
  EXPECT_EQ(harness.controller().process(), nullptr);
}

}  // namespace
}  // namespace quillfen
