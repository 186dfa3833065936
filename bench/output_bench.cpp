// What DOSBox-X's outputs cost it at a start and an end, the launcher's against the ones they
// replaced (run it on a 1920 × 1080 desktop with a window manager; scripts/bench does):
//   output_bench DOSBOX_X [ROUNDS]
// For each pair each round starts DOSBox-X in turn (the order swapped every round) with the
// launcher's own configuration file and environment: in a window at 1× and at 2×, OpenGL at the
// row's size with the sharp shader against the surface output with the row's scaler (what DOSBox
// 0.74 still gets); in fullscreen, the sharp shader against the nearest-neighbour "openglnb", and
// against the surface output's whole-number scaler (2× here), which fullscreen took on screens
// that one fills. Measured: from the spawn to the game's first DOS write (its QLF.BAT writes a file
// to drive C first thing), and, a second after it, from SIGTERM to the emulator's exit. Prints
// medians with their middle half and the per-round ratios as a Markdown table; asserts nothing.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "bench/median.h"
#include "core/emulator/emulator_command_line.h"
#include "core/emulator/emulator_config.h"
#include "core/emulator/emulator_environment.h"
#include "core/process/argument_vector.h"
#include "tests/support/launcher_install.h"

namespace {

namespace fs = std::filesystem;
using quillfen::ArgumentVector;
using quillfen::bench::describe;
using quillfen::bench::describeRatio;
using quillfen::bench::kMissed;
using quillfen::bench::spreadOf;
using Clock = std::chrono::steady_clock;

double millisecondsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The launcher's fullscreen arguments without the shader, with the nearest-neighbour output.
std::vector<std::string> withoutShader(const std::vector<std::string>& arguments) {
  std::vector<std::string> earlier;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    if (arguments[i] == "-set" && i + 1 < arguments.size() &&
        arguments[i + 1] == "render glshader=sharp") {
      ++i;
    } else if (arguments[i] == "sdl output=opengl") {
      earlier.push_back("sdl output=openglnb");
    } else {
      earlier.push_back(arguments[i]);
    }
  }
  return earlier;
}

struct Run {
  double start = kMissed;  // spawn to the game's first write
  double end = kMissed;    // SIGTERM to the exit
};

Run runOnce(const std::vector<std::string>& command, const std::vector<std::string>& environment,
            const fs::path& mark) {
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
    return run;
  }
  const auto deadline = spawned + std::chrono::seconds(30);
  while (Clock::now() < deadline && !fs::exists(mark)) {
    std::this_thread::sleep_for(std::chrono::microseconds(250));
  }
  if (fs::exists(mark)) {
    run.start = millisecondsSince(spawned);
    // Drawing, as a player's game is by the time they stop it.
    std::this_thread::sleep_for(std::chrono::seconds(1));
    const auto asked = Clock::now();
    kill(pid, SIGTERM);
    int status = 0;
    // Polled rather than waited for, so that one that ignores SIGTERM still ends the round.
    while (Clock::now() < asked + std::chrono::seconds(10) && waitpid(pid, &status, WNOHANG) == 0) {
      std::this_thread::sleep_for(std::chrono::microseconds(250));
    }
    if (waitpid(pid, &status, WNOHANG) == 0) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
    } else {
      run.end = millisecondsSince(asked);
    }
  } else {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
  }
  return run;
}

struct Arguments {
  fs::path dosbox;
  int rounds = 9;
};

std::optional<Arguments> parseArguments(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: output_bench DOSBOX_X [ROUNDS]\n");
    return std::nullopt;
  }
  return Arguments{fs::absolute(argv[1]), argc > 2 ? std::atoi(argv[2]) : 9};
}

// The game and the launcher's support folders; answers the file that the game writes first.
fs::path prepareGame(const quillfen::testing::LauncherInstall& install) {
  quillfen::testing::writeFile(install.resources() / "dos" / "QLF.BAT",
                               "@echo off\r\necho game > MARK.TXT\r\nchoice /c:yn Waiting\r\n");
  fs::create_directories(install.driveC());
  fs::create_directories(install.supportFolder() / "captures");
  fs::create_directories(install.saveFolder());
  return install.driveC() / "MARK.TXT";
}

// One side of a comparison: the program, its arguments and its environment.
struct Start {
  std::vector<std::string> command;
  std::vector<std::string> environment;
};

struct Pair {
  std::string title;
  std::string earlierName;
  std::string launcherName;
  Start earlier;
  Start launcher;
};

// The configuration file of a row, under a name of its own.
std::optional<fs::path> configFor(const quillfen::testing::LauncherInstall& install,
                                  const quillfen::ScreenSizeOption& option,
                                  const std::string& name) {
  const fs::path support = install.supportFolder();
  // A window placed, as the launcher places it on X11: centring it would wait for the window
  // manager.
  const auto text = quillfen::emulatorConfigText(option,
                                                 {support / "mapper-qlf.map",
                                                  support / "captures",
                                                  {install.resources() / "dos", install.driveC()}},
                                                 quillfen::PixelPoint{40, 40});
  if (!text) {
    std::fprintf(stderr, "output_bench: %s\n", text.error().description().c_str());
    return std::nullopt;
  }
  const fs::path file = support / name;
  quillfen::testing::writeFile(file, text.value());
  return file;
}

Start startOf(const fs::path& dosbox, const quillfen::testing::LauncherInstall& install,
              const quillfen::ScreenSizeOption& option, const fs::path& config,
              const quillfen::PictureSettings& picture) {
  Start start{{dosbox.string()},
              quillfen::emulatorEnvironment(quillfen::processEnvironment(), option, picture,
                                            "org.quillfen.Launcher")};
  for (const auto& argument :
       quillfen::emulatorArguments(option, config, picture, install.saveFolder())) {
    start.command.push_back(argument);
  }
  return start;
}

// The rows: each window size, then fullscreen against both outputs it replaced; nothing when a
// configuration file could not be written (told on standard error).
std::optional<std::vector<Pair>> pairsToCompare(const fs::path& dosbox,
                                                const quillfen::testing::LauncherInstall& install) {
  constexpr quillfen::PictureSettings kLauncher{true, false};
  // The surface output by the row's scaler, with the environment that it had.
  constexpr quillfen::PictureSettings kSurface{false, false};
  std::vector<Pair> pairs;
  for (const std::size_t row : {std::size_t{0}, std::size_t{1}}) {
    const auto& option = quillfen::sizeOptions()[row];
    const auto config = configFor(install, option, "window" + std::to_string(row) + ".conf");
    if (!config) {
      return std::nullopt;
    }
    pairs.push_back({"In a window, " + option.title, "surface, " + option.scaler,
                     "opengl, glshader=sharp", startOf(dosbox, install, option, *config, kSurface),
                     startOf(dosbox, install, option, *config, kLauncher)});
  }
  const auto& fullscreen = quillfen::sizeOptions()[5];
  const auto fullscreenConfig = configFor(install, fullscreen, "fullscreen.conf");
  quillfen::ScreenSizeOption wholeNumber = fullscreen;
  wholeNumber.scaler = "normal2x forced";
  const auto wholeNumberConfig = configFor(install, wholeNumber, "whole-number.conf");
  if (!fullscreenConfig || !wholeNumberConfig) {
    return std::nullopt;
  }
  const Start sharp = startOf(dosbox, install, fullscreen, *fullscreenConfig, kLauncher);
  pairs.push_back({"Fullscreen",
                   "openglnb, no shader",
                   "opengl, glshader=sharp",
                   {withoutShader(sharp.command), sharp.environment},
                   sharp});
  pairs.push_back({"Fullscreen", "surface, normal2x forced", "opengl, glshader=sharp",
                   startOf(dosbox, install, wholeNumber, *wholeNumberConfig, kSurface), sharp});
  return pairs;
}

void printHeading(const Arguments& arguments) {
  std::printf(
      "DOSBox-X %s, %d interleaved rounds. Each cell: the median [first–third quartile] (rounds); "
      "ratios are per round, their median [first–third quartile].\n\n",
      arguments.dosbox.c_str(), arguments.rounds);
  std::printf(
      "| Row | Measure | Earlier | Launcher | Launcher / earlier |\n"
      "|---|---|---|---|---|\n");
}

// A pair's rounds, one value per round and side.
struct Measured {
  std::vector<double> earlierStart, earlierEnd, launcherStart, launcherEnd;
};

Measured measurePair(const Pair& pair, int rounds, const fs::path& mark) {
  Measured measured;
  // Round -1 warms the caches and DOSBox-X's own user file up; it is not counted.
  for (int round = -1; round < rounds; ++round) {
    const bool earlierFirst = round % 2 == 0;
    for (const bool launcher : {!earlierFirst, earlierFirst}) {
      const Start& start = launcher ? pair.launcher : pair.earlier;
      const Run run = runOnce(start.command, start.environment, mark);
      if (round >= 0) {
        (launcher ? measured.launcherStart : measured.earlierStart).push_back(run.start);
        (launcher ? measured.launcherEnd : measured.earlierEnd).push_back(run.end);
      }
    }
  }
  return measured;
}

// The pair's two rows, at once: a long run shows its rows as they come.
void printPair(const Pair& pair, const Measured& measured) {
  const auto cell = [](const std::vector<double>& values) {
    const auto spread = spreadOf(values);
    return describe(spread, "ms") + " (" + std::to_string(spread.count) + ")";
  };
  const auto line = [&](const char* measure, const std::vector<double>& before,
                        const std::vector<double>& after) {
    std::printf("| %s | %s | %s: %s | %s: %s | %s |\n", pair.title.c_str(), measure,
                pair.earlierName.c_str(), cell(before).c_str(), pair.launcherName.c_str(),
                cell(after).c_str(), describeRatio(after, before).c_str());
  };
  line("Spawn to the game's first write", measured.earlierStart, measured.launcherStart);
  line("SIGTERM to the exit", measured.earlierEnd, measured.launcherEnd);
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  const std::optional<Arguments> arguments = parseArguments(argc, argv);
  if (!arguments) {
    return 2;
  }
  // HOME and the XDG folders in a temporary folder: DOSBox-X reads its own user file there.
  quillfen::testing::LauncherInstall install;
  const fs::path mark = prepareGame(install);
  const std::optional<std::vector<Pair>> pairs = pairsToCompare(arguments->dosbox, install);
  if (!pairs) {
    return 1;
  }
  printHeading(*arguments);
  for (const Pair& pair : *pairs) {
    printPair(pair, measurePair(pair, arguments->rounds, mark));
  }
  return 0;
}
