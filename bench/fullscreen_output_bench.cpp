// What the sharp shader costs DOSBox-X in fullscreen by OpenGL, on a screen that no whole number
// fills (run it on a 1920 × 1080 desktop with a window manager; scripts/bench does):
//   fullscreen_output_bench DOSBOX_X [ROUNDS]
// Each round starts DOSBox-X in turn (the order swapped every round) with the launcher's own
// configuration file, command line and environment for fullscreen, and with the same but for
// "sdl output=openglnb" and no shader, as fullscreen started before. Measured: from the spawn to
// the game's first DOS write (its QLF.BAT writes a file to drive C first thing), and, a second
// after it, from SIGTERM to the emulator's exit. Prints medians with their middle half and the
// per-round ratios as a Markdown table; asserts nothing.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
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

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: fullscreen_output_bench DOSBOX_X [ROUNDS]\n");
    return 2;
  }
  const fs::path dosbox = fs::absolute(argv[1]);
  const int rounds = argc > 2 ? std::atoi(argv[2]) : 9;

  // HOME and the XDG folders in a temporary folder: DOSBox-X reads its own user file there.
  quillfen::testing::LauncherInstall install;
  const fs::path game = install.resources() / "dos";
  quillfen::testing::writeFile(game / "QLF.BAT",
                               "@echo off\r\necho game > MARK.TXT\r\nchoice /c:yn Waiting\r\n");
  const fs::path support = install.supportFolder();
  fs::create_directories(install.driveC());
  fs::create_directories(support / "captures");
  fs::create_directories(install.saveFolder());
  const auto& fullscreen = quillfen::sizeOptions()[5];
  const auto text = quillfen::emulatorConfigText(
      fullscreen, {support / "mapper-qlf.map", support / "captures", {game, install.driveC()}});
  if (!text) {
    std::fprintf(stderr, "fullscreen_output_bench: %s\n", text.error().description().c_str());
    return 1;
  }
  quillfen::testing::writeFile(install.configFile(), text.value());
  std::vector<std::string> shader{dosbox.string()};
  for (const auto& argument :
       quillfen::emulatorArguments(fullscreen, install.configFile(), install.saveFolder())) {
    shader.push_back(argument);
  }
  const std::vector<std::string> nearest = withoutShader(shader);
  const auto environment = quillfen::emulatorEnvironment(quillfen::processEnvironment(), fullscreen,
                                                         "org.quillfen.Launcher");
  const fs::path mark = install.driveC() / "MARK.TXT";

  std::vector<double> nearestStart, nearestEnd, shaderStart, shaderEnd;
  // Round -1 warms the caches and DOSBox-X's own user file up; it is not counted.
  for (int round = -1; round < rounds; ++round) {
    const bool nearestFirst = round % 2 == 0;
    for (const bool withShader : {!nearestFirst, nearestFirst}) {
      const Run run = runOnce(withShader ? shader : nearest, environment, mark);
      if (round >= 0) {
        (withShader ? shaderStart : nearestStart).push_back(run.start);
        (withShader ? shaderEnd : nearestEnd).push_back(run.end);
      }
    }
  }

  std::printf(
      "Fullscreen by OpenGL, DOSBox-X %s, %d interleaved rounds. Each cell: the median "
      "[first–third quartile] (rounds); ratios are per round, their median [first–third "
      "quartile].\n\n",
      dosbox.c_str(), rounds);
  std::printf(
      "| Measure | openglnb, no shader | opengl, glshader=sharp | sharp / openglnb |\n"
      "|---|---|---|---|\n");
  const auto row = [](const char* title, const std::vector<double>& before,
                      const std::vector<double>& after) {
    const auto cell = [](const std::vector<double>& values) {
      const auto spread = spreadOf(values);
      return describe(spread, "ms") + " (" + std::to_string(spread.count) + ")";
    };
    std::printf("| %s | %s | %s | %s |\n", title, cell(before).c_str(), cell(after).c_str(),
                describeRatio(after, before).c_str());
  };
  row("Spawn to the game's first write", nearestStart, shaderStart);
  row("SIGTERM to the exit", nearestEnd, shaderEnd);
  return 0;
}
