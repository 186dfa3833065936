// Time to game with a real DOSBox-X, run under a display:
//   game_start_bench LAUNCHER BARE_WINDOW DOSBOX_X [ROUNDS]
// 1. Start: from the exec of a program to the game's first DOS write (QLF.BAT writes a file to
//    drive C first thing). Rounds alternate the launcher and the baseline: a bare GTK window
//    (BARE_WINDOW, the minimal_gtk_window of the launch benchmark) that starts DOSBox-X with the
//    command line and configuration file that the launcher gave it before its start was made fast.
// 2. Play while it runs: from the request to the new game's first write. The launcher's own
//    controller (in-process, as the window drives it) against the same restart done by hand with
//    the earlier file: SIGTERM to the running DOSBox-X, then a new one.
// Prints medians and ratios as a Markdown table; asserts nothing.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "bench/median.h"
#include "tests/support/controller_harness.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using quillfen::bench::median;
using Clock = std::chrono::steady_clock;

// The file that the launcher wrote before (its [sdl] title, the BIOS logo and banner, every
// command and mount report shown), for the 1× row.
std::string earlierConfig(const fs::path& support, const fs::path& game) {
  return "[sdl]\nfullscreen=false\nfulldouble=false\nfullresolution=desktop\noutput=surface\n"
         "windowresolution=original\ntitle=Quillfen\nautolock=false\nsensitivity=100\n"
         "showmenu=true\ndpi aware=false\nmapperfile=" +
         (support / "mapper-qlf.map").string() +
         "\n\n[render]\naspect=true\ndoublescan=false\nscaler=none\nautofit=true\n\n[cpu]\n"
         "core=auto\ncputype=auto\ncycles=max\n\n[mixer]\nnosound=false\nrate=44100\n\n[midi]\n"
         "mpu401=intelligent\nmididevice=default\n\n[sblaster]\nsbtype=sb16\nsbbase=220\nirq=7\n"
         "dma=1\nhdma=5\nsbmixer=true\noplmode=auto\noplemu=default\noplrate=44100\n\n[dos]\n"
         "xms=true\nems=true\numb=true\n\n[dosbox]\nquit warning=false\ncaptures=" +
         (support / "captures").string() + "\n\n[autoexec]\nmount c \"" + game.string() +
         "\"\nmount -t overlay c \"" + (support / "drive-c").string() + "\"\nc:\nQLF.BAT";
}

std::vector<std::string> earlierArguments(const fs::path& config) {
  return {"-conf", config.string(),        "-noconsole", "-nopromptfolder",
          "-set",  "sdl fullscreen=false", "-set",       "sdl output=surface",
          "-set",  "render scaler=none",   "-set",       "render aspect=true"};
}

// Started in a process group of its own, so that it ends with everything it started.
pid_t spawnGroup(const std::vector<std::string>& arguments) {
  std::vector<char*> argv;
  for (const auto& argument : arguments) {
    argv.push_back(const_cast<char*>(argument.c_str()));
  }
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
  posix_spawnattr_setpgroup(&attributes, 0);
  pid_t pid = -1;
  posix_spawn(&pid, argv[0], &actions, &attributes, argv.data(), environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

void endGroup(pid_t group) {
  if (group > 0) {
    kill(-group, SIGKILL);
    waitpid(group, nullptr, 0);
  }
}

// Milliseconds from `start` until `mark` exists; absent after 30 s.
std::optional<double> untilWritten(const fs::path& mark, Clock::time_point start) {
  const auto deadline = start + std::chrono::seconds(30);
  while (Clock::now() < deadline) {
    if (fs::exists(mark)) {
      return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    }
    std::this_thread::sleep_for(std::chrono::microseconds(500));
  }
  return std::nullopt;
}

void reapEnded() {
  while (waitpid(-1, nullptr, WNOHANG) > 0) {
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: game_start_bench LAUNCHER BARE_WINDOW DOSBOX_X [ROUNDS]\n");
    return 2;
  }
  const fs::path launcher = argv[1];
  const std::string bareWindow = argv[2];
  const fs::path dosbox = fs::absolute(argv[3]);
  const int rounds = argc > 4 ? std::atoi(argv[4]) : 12;

  quillfen::testing::LauncherInstall install;
  install.installLauncher(launcher);
  fs::remove(install.engine());
  fs::create_symlink(dosbox, install.engine());
  const fs::path game = install.resources() / "dos";
  quillfen::testing::writeFile(game / "QLF.BAT",
                               "@echo off\r\necho game > MARK.TXT\r\nchoice /c:yn Waiting\r\n");
  install.savePreference(0);
  const fs::path mark = install.driveC() / "MARK.TXT";

  // The baseline's own support folder, with the earlier file.
  const fs::path earlier = install.root() / "earlier";
  fs::create_directories(earlier / "drive-c");
  fs::create_directories(earlier / "captures");
  quillfen::testing::writeFile(earlier / "dosbox-x.conf", earlierConfig(earlier, game));
  const fs::path earlierMark = earlier / "drive-c" / "MARK.TXT";
  std::vector<std::string> bare{bareWindow, dosbox.string()};
  for (const auto& argument : earlierArguments(earlier / "dosbox-x.conf")) {
    bare.push_back(argument);
  }
  std::vector<std::string> direct{dosbox.string()};
  for (const auto& argument : earlierArguments(earlier / "dosbox-x.conf")) {
    direct.push_back(argument);
  }

  // 1. Start; one warm-up round of each (DOSBox-X writes its own user file on its first start).
  std::vector<double> startLauncher;
  std::vector<double> startBaseline;
  for (int round = -1; round < rounds; ++round) {
    for (const bool ours : {true, false}) {
      const fs::path& written = ours ? mark : earlierMark;
      fs::remove(written);
      const auto start = Clock::now();
      const pid_t group = spawnGroup(ours ? std::vector<std::string>{install.executable()} : bare);
      const auto elapsed = untilWritten(written, start);
      endGroup(group);
      if (elapsed && round >= 0) {
        (ours ? startLauncher : startBaseline).push_back(*elapsed);
      }
    }
  }

  // 2. Play while it runs, alternating the two.
  std::vector<double> playLauncher;
  std::vector<double> playBaseline;
  {
    quillfen::testing::ControllerHarness harness(install);
    harness.controller().playGame();
    untilWritten(mark, Clock::now());
    pid_t running = spawnGroup(direct);
    untilWritten(earlierMark, Clock::now());
    for (int round = 0; round < rounds; ++round) {
      fs::remove(mark);
      auto start = Clock::now();
      harness.controller().playGame();
      if (const auto elapsed = untilWritten(mark, start)) {
        playLauncher.push_back(*elapsed);
      }
      harness.queue().drain();

      fs::remove(earlierMark);
      start = Clock::now();
      kill(running, SIGTERM);
      const pid_t next = spawnGroup(direct);
      if (const auto elapsed = untilWritten(earlierMark, start)) {
        playBaseline.push_back(*elapsed);
      }
      waitpid(running, nullptr, 0);
      running = next;
    }
    harness.controller().stopGame();
    harness.runExitBlock();
    endGroup(running);
    reapEnded();
  }

  std::printf("Time to game: median of %d alternating rounds each, DOSBox-X %s.\n\n", rounds,
              dosbox.c_str());
  std::printf(
      "| Measure | Launcher | Baseline: earlier file and command line | Launcher / baseline |\n"
      "|---|---|---|---|\n");
  const auto row = [](const char* measure, const std::vector<double>& ours,
                      const std::vector<double>& theirs) {
    std::printf("| %s | %.0f ms (%zu) | %.0f ms (%zu) | %.2f× |\n", measure, median(ours),
                ours.size(), median(theirs), theirs.size(),
                median(theirs) > 0 ? median(ours) / median(theirs) : 0.0);
  };
  row("Start to the game's first write (baseline: a bare window)", startLauncher, startBaseline);
  row("Play while it runs to the new game's first write (baseline: SIGTERM, then a new one)",
      playLauncher, playBaseline);
  return 0;
}
