// Fullscreen on a screen that no whole number fills (run it on a 1920 × 1080 desktop with a
// window manager; scripts/bench does), by the two outputs that the launcher can take there:
//   fullscreen_output_bench DOSBOX_X [ROUNDS [OTHER_DOSBOX_X]]
// OpenGL with the sharp shader fills the screen's height (1440 × 1080, 2.25×); the surface output
// with the largest whole-number scaler that fits draws every game pixel as N × N screen pixels
// and leaves a border (2×: 1280 × 960 in the middle). Each round starts DOSBox-X in turn (the
// order turned every round) with the launcher's own configuration file, command line and
// environment for each, with DOSBOX_X and, when given, OTHER_DOSBOX_X too (another build, a
// patched one say). Measured: from the spawn to the game's first DOS write (its QLF.BAT writes a
// file to drive C first thing), and, a second after it, from SIGTERM to the emulator's exit.
// Prints medians with their middle half and the per-round ratios as a Markdown table; asserts
// nothing. A round in which a start or an end misses its deadline is told on standard error and
// left out, and the exit status is 1.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/median.h"
#include "bench/phase_report.h"
#include "core/emulator/emulator_command_line.h"
#include "core/emulator/emulator_config.h"
#include "core/emulator/emulator_environment.h"
#include "core/process/argument_vector.h"
#include "core/sizes/screen_size.h"
#include "tests/support/launcher_install.h"

namespace {

namespace fs = std::filesystem;
using quillfen::ArgumentVector;
using quillfen::bench::describe;
using quillfen::bench::describeRatio;
using quillfen::bench::kMissed;
using quillfen::bench::PhaseReport;
using quillfen::bench::spreadOf;
using Clock = std::chrono::steady_clock;

constexpr std::chrono::seconds kStepDeadline{30};

double millisecondsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

struct Run {
  double start = kMissed;  // spawn to the game's first write
  double end = kMissed;    // SIGTERM to the exit
};

Run runOnce(const std::vector<std::string>& command, const std::vector<std::string>& environment,
            const fs::path& mark, PhaseReport& report, const std::string& phase) {
  fs::remove(mark);
  const ArgumentVector argv(command);
  const ArgumentVector envp(environment);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  const auto spawned = Clock::now();
  const int failed = posix_spawn(&pid, argv.data()[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  Run run;
  if (failed != 0) {
    report.failed(phase, "the start: posix_spawn failed");
    return run;
  }
  if (!quillfen::bench::within(
          kStepDeadline, [&] { return fs::exists(mark); }, std::chrono::microseconds(250))) {
    report.failed(phase, "the start: the game wrote nothing within " +
                             std::to_string(kStepDeadline.count()) + " s");
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return run;
  }
  run.start = millisecondsSince(spawned);
  // Drawing, as a player's game is by the time they stop it.
  std::this_thread::sleep_for(std::chrono::seconds(1));
  const auto asked = Clock::now();
  kill(pid, SIGTERM);
  int status = 0;
  // Polled rather than waited for, so that one that ignores SIGTERM still ends the round.
  if (quillfen::bench::within(
          kStepDeadline, [&] { return waitpid(pid, &status, WNOHANG) == pid; },
          std::chrono::microseconds(250))) {
    run.end = millisecondsSince(asked);
  } else {
    report.failed(
        phase, "the end: it ran on " + std::to_string(kStepDeadline.count()) + " s after SIGTERM");
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
  }
  return run;
}

// The screen's size as xdotool reports it.
quillfen::PixelSize screenSize() {
  quillfen::PixelSize size{1920, 1080};
  if (FILE* pipe = popen("xdotool getdisplaygeometry 2>/dev/null", "r")) {
    long width = 0;
    long height = 0;
    if (std::fscanf(pipe, "%ld %ld", &width, &height) == 2 && width > 0 && height > 0) {
      size = {width, height};
    }
    pclose(pipe);
  }
  return size;
}

// The largest whole number by which the game's 640 × 480 picture fits the screen.
std::int64_t wholeFactor(quillfen::PixelSize screen) {
  std::int64_t factor = 1;
  while (640 * (factor + 1) <= screen.width && 480 * (factor + 1) <= screen.height) {
    ++factor;
  }
  return factor;
}

struct Way {
  std::string name;
  std::vector<std::string> command;
  std::vector<std::string> environment;
  std::vector<double> starts;
  std::vector<double> ends;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: fullscreen_output_bench DOSBOX_X [ROUNDS [OTHER_DOSBOX_X]]\n");
    return 2;
  }
  std::vector<fs::path> engines{fs::absolute(argv[1])};
  const int rounds = argc > 2 ? std::atoi(argv[2]) : 9;
  if (argc > 3) {
    engines.push_back(fs::absolute(argv[3]));
  }
  PhaseReport report("fullscreen_output_bench");

  // HOME and the XDG folders in a temporary folder: DOSBox-X reads its own user file there.
  quillfen::testing::LauncherInstall install;
  const fs::path game = install.resources() / "dos";
  quillfen::testing::writeFile(game / "QLF.BAT",
                               "@echo off\r\necho game > MARK.TXT\r\nchoice /c:yn Waiting\r\n");
  const fs::path support = install.supportFolder();
  fs::create_directories(install.driveC());
  fs::create_directories(support / "captures");
  fs::create_directories(install.saveFolder());
  const quillfen::PixelSize screen = screenSize();
  const std::int64_t factor = wholeFactor(screen);
  // Fullscreen as the launcher starts it here (OpenGL where no whole number fills the height),
  // and by the surface output with the whole number that fits.
  quillfen::ScreenSizeOption opengl = quillfen::sizeOptions()[5];
  quillfen::ScreenSizeOption surface = opengl;
  surface.scaler = "normal" + std::to_string(factor) + "x forced";
  std::vector<Way> ways;
  for (const auto& engine : engines) {
    for (const auto* option : {&opengl, &surface}) {
      const fs::path config = support / (option == &opengl ? "opengl.conf" : "surface.conf");
      const auto text = quillfen::emulatorConfigText(
          *option, {support / "mapper-qlf.map", support / "captures", {game, install.driveC()}});
      if (!text) {
        std::fprintf(stderr, "fullscreen_output_bench: %s\n", text.error().description().c_str());
        return 1;
      }
      quillfen::testing::writeFile(config, text.value());
      Way way;
      const std::string output = option == &opengl ? "OpenGL, sharp shader"
                                                   : "surface, " + std::to_string(factor) + "× (" +
                                                         std::to_string(640 * factor) + " × " +
                                                         std::to_string(480 * factor) + ")";
      way.name = engines.size() > 1 ? output + ", " + engine.filename().string() +
                                          (engine == engines.front() ? "" : " (other)")
                                    : output;
      way.command.push_back(engine.string());
      for (const auto& argument :
           quillfen::emulatorArguments(*option, config, install.saveFolder())) {
        way.command.push_back(argument);
      }
      way.environment = quillfen::emulatorEnvironment(quillfen::processEnvironment(), *option,
                                                      "org.quillfen.Launcher");
      ways.push_back(std::move(way));
    }
  }
  const fs::path mark = install.driveC() / "MARK.TXT";

  // Round -1 warms the caches and DOSBox-X's own user file up; it is not counted.
  for (int round = -1; round < rounds; ++round) {
    for (std::size_t i = 0; i < ways.size(); ++i) {
      Way& way = ways[(i + static_cast<std::size_t>(round + 1)) % ways.size()];
      const Run run = runOnce(way.command, way.environment, mark, report,
                              "round " + std::to_string(round + 1) + ", " + way.name);
      if (round >= 0) {
        way.starts.push_back(run.start);
        way.ends.push_back(run.end);
      }
    }
  }

  std::printf(
      "Fullscreen on %ld × %ld, DOSBox-X %s%s, %d interleaved rounds. Each cell: the median "
      "[first–third quartile] (rounds); ratios are per round, to the first column, their median "
      "[first–third quartile].\n\n| Measure |",
      static_cast<long>(screen.width), static_cast<long>(screen.height), engines[0].c_str(),
      engines.size() > 1 ? (" and " + engines[1].string()).c_str() : "", rounds);
  for (const auto& way : ways) {
    std::printf(" %s |", way.name.c_str());
  }
  for (std::size_t i = 1; i < ways.size(); ++i) {
    std::printf(" %s / first |", ways[i].name.c_str());
  }
  std::printf("\n|---|");
  for (std::size_t i = 0; i < 2 * ways.size() - 1; ++i) {
    std::printf("---|");
  }
  std::printf("\n");
  const auto row = [&](const char* title, std::vector<double> Way::*field) {
    std::printf("| %s |", title);
    for (const auto& way : ways) {
      const auto spread = spreadOf(way.*field);
      std::printf(" %s (%zu) |", describe(spread, "ms").c_str(), spread.count);
    }
    for (std::size_t i = 1; i < ways.size(); ++i) {
      std::printf(" %s |", describeRatio(ways[i].*field, ways[0].*field).c_str());
    }
    std::printf("\n");
  };
  row("Spawn to the game's first write", &Way::starts);
  row("SIGTERM to the exit", &Way::ends);
  report.summarize();
  return report.anyFailed() ? 1 : 0;
}
