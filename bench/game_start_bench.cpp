// Time to game with a real DOSBox-X, on a desktop: run it under a session bus and a window manager
// (scripts/bench does, on a 1920 × 1080 screen):
//   game_start_bench LAUNCHER BARE_WINDOW DOSBOX_X [ROUNDS [EARLIER_LAUNCHER [EARLIER_DOSBOX_X]]]
// "The game runs" is the game's first DOS write (its QLF.BAT writes a file to drive C first
// thing). Each round runs, in turn, the launcher (and EARLIER_LAUNCHER, another build of it, when
// given, with EARLIER_DOSBOX_X as its engine when that is given too), DOSBox-X alone with the
// command line, configuration file and environment that the launcher gave it in the same round (the
// floor for any launcher), and the naive launch: a bare GTK window (BARE_WINDOW, the
// minimal_gtk_window of the launch benchmark) that starts DOSBox-X with the command line and
// configuration file that the launcher gave it before its start was made fast. Each at the first
// size, the size that the launcher picks on this screen (the naive launch at the scaler that the
// launcher's file of the same round names), and fullscreen:
// 1. Start: from the exec of the program to the game's first write, and on the way the
//    emulator's spawn (its process appearing).
// 2. Play while it runs (each a second after the game's first write), by mouse (xdotool's click
//    on Play, counted in from xdotool's start; the window brought to the front and the pointer
//    put over Play first, uncounted, as a player's hand is there before the click) and then by
//    keyboard (Space on Play, which the click focused), to the new game's first write; on the way
//    the old emulator's end and the new one's spawn. For the naive launch: SIGTERM to its DOSBox-X,
//    then a new one at once (it waits for nothing, so two emulators share drive C a moment); for
//    DOSBox-X alone: SIGTERM, and a new one once the old one has ended. A restart that waits for
//    the old emulator is also measured as its own share: from the old emulator's end to the new
//    game's first write.
// 3. Resident memory while the game runs, of the program and of its DOSBox-X, after Play.
// Prints medians with their middle half and per-round ratios as Markdown tables, then the summary
// that bench/README.md holds, with the goals; where QLF_BENCH_SUMMARY names a file, the
// summary's rows are added to it too (measure, goal, program, value; tab-separated), for
// scripts/bench to put the quiet and the loaded run side by side. Every step has a deadline: one
// that is missed is told on standard error (its phase: mode, program, step), the cells leave it
// out and the exit status is 1. Asserts nothing.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "bench/bus_name.h"
#include "bench/median.h"
#include "bench/phase_report.h"
#include "core/process/argument_vector.h"
#include "tests/support/launcher_install.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using quillfen::ArgumentVector;
using quillfen::bench::awaitLauncherNameFree;
using quillfen::bench::describe;
using quillfen::bench::describeDifference;
using quillfen::bench::describeRatio;
using quillfen::bench::kMissed;
using quillfen::bench::PhaseReport;
using quillfen::bench::spreadOf;
using Clock = std::chrono::steady_clock;

// How long one step may take: far beyond any start or end, even on a loaded two-core machine.
constexpr std::chrono::seconds kStepDeadline{30};
// From the game's first write to a Play: the game draws, as a player's does by the time they
// press Play (DOSBox-X ends sooner while it is still setting up its window), and then a while of
// 0 to 99 ms more. Where SDL plays through ALSA (no sound server, as on a test machine), a
// DOSBox-X without the shipped engine's patches waits at its end for SDL's ALSA hot-plug thread,
// which wakes every 100 ms from the emulator's start: a press at a fixed time after the start
// would meet it at the same point every round, another for each program. The while, drawn afresh
// for each Play (from a fixed seed, the same every run), spreads every program's presses over it
// alike.
constexpr std::chrono::seconds kSettle{1};

class Settle {
 public:
  void operator()() {
    std::this_thread::sleep_for(kSettle + std::chrono::milliseconds(spread_(random_)));
  }

 private:
  std::mt19937 random_{52};
  std::uniform_int_distribution<int> spread_{0, 99};
};

// The file that the launcher wrote before (its [sdl] title, the BIOS logo and banner, every
// command and mount report shown).
std::string earlierConfig(const fs::path& support, const fs::path& game, bool fullscreen,
                          const std::string& scaler) {
  return std::string("[sdl]\nfullscreen=") + (fullscreen ? "true" : "false") +
         "\nfulldouble=false\nfullresolution=desktop\noutput=surface\n"
         "windowresolution=original\ntitle=Quillfen\nautolock=false\nsensitivity=100\n"
         "showmenu=true\ndpi aware=false\nmapperfile=" +
         (support / "mapper-qlf.map").string() +
         "\n\n[render]\naspect=true\ndoublescan=false\nscaler=" + scaler +
         "\nautofit=true\n\n[cpu]\n"
         "core=auto\ncputype=auto\ncycles=max\n\n[mixer]\nnosound=false\nrate=44100\n\n[midi]\n"
         "mpu401=intelligent\nmididevice=default\n\n[sblaster]\nsbtype=sb16\nsbbase=220\nirq=7\n"
         "dma=1\nhdma=5\nsbmixer=true\noplmode=auto\noplemu=default\noplrate=44100\n\n[dos]\n"
         "xms=true\nems=true\numb=true\n\n[dosbox]\nquit warning=false\ncaptures=" +
         (support / "captures").string() + "\n\n[autoexec]\nmount c \"" + game.string() +
         "\"\nmount -t overlay c \"" + (support / "drive-c").string() + "\"\nc:\nQLF.BAT";
}

std::vector<std::string> earlierArguments(const fs::path& config, bool fullscreen,
                                          const std::string& scaler) {
  std::vector<std::string> arguments{"-conf", config.string(), "-noconsole", "-nopromptfolder"};
  const std::vector<std::string> sets =
      fullscreen ? std::vector<std::string>{"sdl fullscreen=true", "sdl fullresolution=desktop",
                                            "sdl output=openglnb"}
                 : std::vector<std::string>{"sdl fullscreen=false", "sdl output=surface",
                                            "render scaler=" + scaler, "render aspect=true"};
  for (const auto& set : sets) {
    arguments.push_back("-set");
    arguments.push_back(set);
  }
  return arguments;
}

// Started in a process group of its own, its output thrown away; with `environment`, that
// environment instead of this process's.
pid_t spawnGroup(const std::vector<std::string>& arguments,
                 const std::vector<std::string>* environment = nullptr) {
  const ArgumentVector argv(arguments);
  const std::optional<ArgumentVector> envp =
      environment ? std::optional<ArgumentVector>(*environment) : std::nullopt;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
  posix_spawnattr_setpgroup(&attributes, 0);
  pid_t pid = -1;
  if (posix_spawn(&pid, argv.data()[0], &actions, &attributes, argv.data(),
                  envp ? envp->data() : environ) != 0) {
    pid = -1;
  }
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

// Running, not ended (a zombie whose parent was killed may wait a while for its reaper).
bool alive(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text;
  std::getline(stat, text);
  const auto end = text.rfind(')');
  return pid > 0 && end != std::string::npos && end + 2 < text.size() && text[end + 2] != 'Z';
}

std::string outputOf(const std::string& command) {
  std::string output;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[512];
    while (const std::size_t read = std::fread(buffer, 1, sizeof buffer, pipe)) {
      output.append(buffer, read);
    }
    pclose(pipe);
  }
  return output;
}

// Polls `done` every 10 ms for up to kStepDeadline.
template <typename Predicate>
bool awaited(Predicate done) {
  return quillfen::bench::within(kStepDeadline, done, std::chrono::milliseconds(10));
}

// The process's one child (its emulator); -1 when it has none.
pid_t childOf(pid_t pid) {
  std::ifstream children("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) +
                         "/children");
  pid_t child = -1;
  children >> child;
  return child;
}

double residentMiB(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmRSS:", 0) == 0) {
      return std::stod(line.substr(6)) / 1024.0;
    }
  }
  return 0;
}

// A NUL-separated /proc file (cmdline, environ) as its entries.
std::vector<std::string> procEntries(pid_t pid, const char* name) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/" + name, std::ios::binary);
  std::vector<std::string> entries;
  for (std::string entry; std::getline(in, entry, '\0');) {
    entries.push_back(entry);
  }
  return entries;
}

void endAndWait(pid_t pid) {
  if (pid > 0) {
    kill(pid, SIGKILL);
    // Ours, or another's (a launcher's emulator): gone either way.
    if (waitpid(pid, nullptr, 0) < 0) {
      awaited([pid] { return !alive(pid); });
    }
  }
}

void endGroup(pid_t group) {
  if (group > 0) {
    kill(-group, SIGKILL);
    waitpid(group, nullptr, 0);
  }
}

// What one run went through, in milliseconds from its exec or its press; kMissed for a step that
// was not seen.
struct Steps {
  double oldEnded = kMissed;
  double spawned = kMissed;
  double written = kMissed;
};

// Polls, from `start`, for the old emulator's end (when there is one), a new emulator, the child
// of `parent` other than `old` (or `spawned`, when the caller started it itself), and `mark`.
Steps watch(const fs::path& mark, Clock::time_point start, pid_t parent, pid_t old,
            pid_t spawned = -1) {
  Steps steps;
  const auto since = [&] {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  };
  const auto deadline = start + kStepDeadline;
  while (Clock::now() < deadline && std::isnan(steps.written)) {
    if (old > 0 && std::isnan(steps.oldEnded) && !alive(old)) {
      steps.oldEnded = since();
    }
    if (std::isnan(steps.spawned)) {
      const pid_t now = spawned > 0 ? spawned : childOf(parent);
      if (now > 0 && now != old) {
        steps.spawned = since();
      }
    }
    if (fs::exists(mark)) {
      steps.written = since();
    }
    std::this_thread::sleep_for(std::chrono::microseconds(250));
  }
  return steps;
}

// DOSBox-X's restart that waits: SIGTERM to `old`, its end, then `command` at once.
Steps restartAlone(const fs::path& mark, pid_t old, const std::vector<std::string>& command,
                   const std::vector<std::string>& environment, pid_t& started) {
  Steps steps;
  const auto start = Clock::now();
  kill(old, SIGTERM);
  if (!quillfen::bench::within(
          kStepDeadline, [old] { return !alive(old); }, std::chrono::microseconds(250))) {
    started = -1;
    return steps;
  }
  steps.oldEnded = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  waitpid(old, nullptr, 0);
  started = spawnGroup(command, &environment);
  const Steps rest = watch(mark, start, -1, -1, started);
  steps.spawned = rest.spawned;
  steps.written = rest.written;
  return steps;
}

// Per mode and program, one value per round (kMissed where it was not measured).
struct Measures {
  std::vector<double> start, startSpawn;
  std::vector<double> mouse, mouseOldEnd, mouseSpawn, mouseOwn;
  std::vector<double> keyboard, keyboardOldEnd, keyboardSpawn, keyboardOwn;
  std::vector<double> programMemory;
  std::vector<double> emulatorMemory;
};

// From the old emulator's end to the new game's write: what a restart that waits adds itself.
double ownShare(const Steps& steps) {
  return steps.written - steps.oldEnded;
}

// What the launcher started in the round: the emulator's command line and environment, with its
// configuration file copied (the next start rewrites the launcher's).
struct Recorded {
  std::vector<std::string> command;
  std::vector<std::string> environment;
};

std::optional<Recorded> recordEmulator(pid_t emulator, const fs::path& copy) {
  Recorded recorded{procEntries(emulator, "cmdline"), procEntries(emulator, "environ")};
  if (recorded.command.empty() || recorded.environment.empty()) {
    return std::nullopt;
  }
  for (std::size_t i = 0; i + 1 < recorded.command.size(); ++i) {
    if (recorded.command[i] == "-conf") {
      std::error_code ec;
      fs::copy_file(recorded.command[i + 1], copy, fs::copy_options::overwrite_existing, ec);
      if (ec) {
        return std::nullopt;
      }
      recorded.command[i + 1] = copy.string();
    }
  }
  return recorded;
}

// The screen's size as xdotool reports it ("1920 × 1080"), or "this screen".
std::string screenName() {
  std::istringstream size(outputOf("xdotool getdisplaygeometry 2>/dev/null"));
  int width = 0;
  int height = 0;
  if (size >> width >> height && width > 0 && height > 0) {
    return std::to_string(width) + " × " + std::to_string(height);
  }
  return "this screen";
}

struct Arguments {
  fs::path launcher;
  std::string bareWindow;
  fs::path dosbox;
  int rounds = 10;
  std::optional<fs::path> earlierLauncher;
  std::optional<fs::path> earlierEngine;
};

std::optional<Arguments> parseArguments(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr,
                 "usage: game_start_bench LAUNCHER BARE_WINDOW DOSBOX_X [ROUNDS "
                 "[EARLIER_LAUNCHER [EARLIER_DOSBOX_X]]]\n");
    return std::nullopt;
  }
  return Arguments{argv[1],
                   argv[2],
                   fs::absolute(argv[3]),
                   argc > 4 ? std::atoi(argv[4]) : 10,
                   argc > 5 ? std::optional<fs::path>(argv[5]) : std::nullopt,
                   argc > 6 ? std::optional<fs::path>(fs::absolute(argv[6])) : std::nullopt};
}

// Where the runs keep their files.
struct Places {
  fs::path game;
  fs::path mark;
  fs::path earlierApp;
  fs::path earlier;
  fs::path earlierMark;
};

// The earlier build beside it, with the same resources (but for its own engine, when given)
// and the same player's folders.
void installEarlierLauncher(const quillfen::testing::LauncherInstall& install,
                            const Arguments& arguments, const fs::path& earlierApp) {
  fs::create_directories(earlierApp / "bin");
  fs::create_directories(earlierApp / "share");
  fs::copy_file(*arguments.earlierLauncher, earlierApp / "bin" / "quillfen");
  // Its GTK shell, where it has one beside it.
  const fs::path library =
      arguments.earlierLauncher->parent_path().parent_path() / "lib" / "quillfen";
  if (fs::is_directory(library)) {
    fs::create_directories(earlierApp / "lib");
    fs::copy(library, earlierApp / "lib" / "quillfen", fs::copy_options::recursive);
  }
  if (arguments.earlierEngine) {
    const fs::path resources = earlierApp / "share" / "quillfen";
    fs::create_directories(resources / "Engine");
    for (const auto& entry : fs::directory_iterator(install.resources())) {
      if (entry.path().filename() != "Engine") {
        fs::create_symlink(entry.path(), resources / entry.path().filename());
      }
    }
    fs::create_symlink(*arguments.earlierEngine, resources / "Engine" / "dosbox-x");
  } else {
    fs::create_symlink(install.resources(), earlierApp / "share" / "quillfen");
  }
}

Places prepareInstall(quillfen::testing::LauncherInstall& install, const Arguments& arguments) {
  install.installLauncher(arguments.launcher);
  fs::remove(install.engine());
  fs::create_symlink(arguments.dosbox, install.engine());
  Places places;
  places.game = install.resources() / "dos";
  quillfen::testing::writeFile(places.game / "QLF.BAT",
                               "@echo off\r\necho game > MARK.TXT\r\nchoice /c:yn Waiting\r\n");
  // The folders that a session has: DOSBox-X and GTK keep files in them.
  const fs::path home = install.root() / "home";
  fs::create_directories(home);
  fs::create_directories(install.root() / "config");
  fs::create_directories(install.dataFolder());
  install.environment().set("XDG_CACHE_HOME", (home / ".cache").string());
  fs::create_directories(home / ".cache");
  places.mark = install.driveC() / "MARK.TXT";

  places.earlierApp = install.root() / "earlier-app";
  if (arguments.earlierLauncher) {
    installEarlierLauncher(install, arguments, places.earlierApp);
  }

  // The naive launch's own support folder, with the earlier file.
  places.earlier = install.root() / "earlier";
  fs::create_directories(places.earlier / "drive-c");
  fs::create_directories(places.earlier / "captures");
  places.earlierMark = places.earlier / "drive-c" / "MARK.TXT";
  return places;
}

struct Mode {
  std::string name;
  bool fullscreen;
};

constexpr const char* kLauncher = "launcher";
constexpr const char* kEarlier = "earlier launcher";
constexpr const char* kAlone = "DOSBox-X alone";
constexpr const char* kNaive = "naive";

// A program's start in a round: its process group (DOSBox-X alone's is the emulator's) and its
// emulator.
struct StartedRun {
  pid_t group = -1;
  pid_t emulator = -1;
  Steps started;
};

// The two presses of Play of a run.
struct Plays {
  Steps mouse;
  Steps keyboard;
};

// Owns the install of the run and what it measured; each round runs every mode and program.
class TimeToGame {
 public:
  TimeToGame(const Arguments& arguments, PhaseReport& report)
      : arguments_(arguments), report_(report), places_(prepareInstall(install_, arguments)) {
    variants_.emplace_back(kLauncher);
    if (arguments.earlierLauncher) {
      variants_.emplace_back(kEarlier);
    }
    variants_.emplace_back(kAlone);
    variants_.emplace_back(kNaive);
  }

  void runRound(int round) {
    for (const auto& mode : modes_) {
      // What the launcher started in this round, for DOSBox-X alone.
      std::optional<Recorded> recorded;
      for (const auto& variant : variants_) {
        runVariant(round, mode, variant, recorded);
      }
    }
  }

  void printTables(const std::string& screen);
  void printSummary(const std::string& screen);

 private:
  void runVariant(int round, const Mode& mode, const std::string& variant,
                  std::optional<Recorded>& recorded);
  std::vector<std::string> writeNaiveLaunch(const Mode& mode) const;
  StartedRun start(const Mode& mode, const std::string& variant,
                   const std::optional<Recorded>& recorded, const std::vector<std::string>& direct,
                   const fs::path& written);
  void reportStartMiss(const std::string& phase, const Steps& started);
  std::optional<Recorded> recordLauncherRun(const Mode& mode, pid_t emulator);
  Plays playNaive(pid_t& emulator, const std::vector<std::string>& direct, const fs::path& written);
  Plays playAlone(pid_t& emulator, const Recorded& recorded, const fs::path& written);
  Plays playLauncher(pid_t group, pid_t& emulator, const fs::path& written,
                     const std::string& phase);
  // One press of Play, by xdotool's words `how` after `before`; `emulator` becomes the new one.
  Steps press(pid_t group, pid_t& emulator, const std::string& window, const fs::path& written,
              const std::string& before, const std::string& how);
  void reportPlayMisses(const std::string& phase, const Plays& plays, bool naive);
  std::string firstName() const;
  void printTableHeading(const std::string& screen);
  void printRow(const std::string& title, const std::string& mode,
                std::vector<double> Measures::*field, const char* unit, bool ratios);
  const std::vector<double>& of(const std::string& mode, const std::string& variant,
                                std::vector<double> Measures::*field) {
    return measures_[mode + "/" + variant].*field;
  }

  const Arguments& arguments_;
  PhaseReport& report_;
  quillfen::testing::LauncherInstall install_;
  const Places places_;
  const std::vector<Mode> modes_{{"first size", false}, {"fullscreen", true}};
  std::vector<std::string> variants_;
  std::map<std::string, Measures> measures_;
  // The scaler of the launcher's first size here, from its own file: the naive launch takes it.
  std::string firstScaler_ = "none";
  Settle settle_;
};

void keepMissed(Measures& measured) {
  for (auto* field : {&measured.start, &measured.startSpawn, &measured.mouse, &measured.mouseOldEnd,
                      &measured.mouseSpawn, &measured.mouseOwn, &measured.keyboard,
                      &measured.keyboardOldEnd, &measured.keyboardSpawn, &measured.keyboardOwn,
                      &measured.programMemory, &measured.emulatorMemory}) {
    field->push_back(kMissed);
  }
}

void keep(Measures& measured, const StartedRun& run, const Plays& plays, bool alone) {
  measured.start.push_back(run.started.written);
  measured.startSpawn.push_back(run.started.spawned);
  measured.mouse.push_back(plays.mouse.written);
  measured.mouseOldEnd.push_back(plays.mouse.oldEnded);
  measured.mouseSpawn.push_back(plays.mouse.spawned);
  measured.mouseOwn.push_back(ownShare(plays.mouse));
  measured.keyboard.push_back(plays.keyboard.written);
  measured.keyboardOldEnd.push_back(plays.keyboard.oldEnded);
  measured.keyboardSpawn.push_back(plays.keyboard.spawned);
  measured.keyboardOwn.push_back(ownShare(plays.keyboard));
  const bool played = !std::isnan(plays.keyboard.written);
  measured.programMemory.push_back(played && !alone ? residentMiB(run.group) : kMissed);
  measured.emulatorMemory.push_back(played ? residentMiB(run.emulator) : kMissed);
}

void end(const StartedRun& run, bool alone) {
  if (alone) {
    endAndWait(run.emulator);
  } else {
    endGroup(run.group);
    endAndWait(run.emulator);
  }
}

void TimeToGame::runVariant(int round, const Mode& mode, const std::string& variant,
                            std::optional<Recorded>& recorded) {
  const bool naive = variant == kNaive;
  const bool alone = variant == kAlone;
  const std::string phase =
      "round " + std::to_string(round + 1) + ", " + mode.name + ", " + variant;
  const std::vector<std::string> direct = writeNaiveLaunch(mode);
  if (alone && !recorded) {
    report_.failed(phase,
                   "nothing to start: the launcher's emulator of this round was not "
                   "seen");
    if (round >= 0) {
      keepMissed(measures_[mode.name + "/" + variant]);
    }
    return;
  }
  const fs::path& written = naive ? places_.earlierMark : places_.mark;
  StartedRun run = start(mode, variant, recorded, direct, written);
  reportStartMiss(phase, run.started);
  if (variant == kLauncher && !std::isnan(run.started.written)) {
    recorded = recordLauncherRun(mode, run.emulator);
  }
  Plays plays;
  if (!std::isnan(run.started.written)) {
    plays = naive   ? playNaive(run.emulator, direct, written)
            : alone ? playAlone(run.emulator, *recorded, written)
                    : playLauncher(run.group, run.emulator, written, phase);
    reportPlayMisses(phase, plays, naive);
  }
  if (round >= 0) {
    keep(measures_[mode.name + "/" + variant], run, plays, alone);
  }
  end(run, alone);
}

// Writes the naive launch's file for the mode; answers its DOSBox-X command line.
std::vector<std::string> TimeToGame::writeNaiveLaunch(const Mode& mode) const {
  const std::string scaler = mode.fullscreen ? "none" : firstScaler_;
  const fs::path config = places_.earlier / (mode.fullscreen ? "full.conf" : "window.conf");
  quillfen::testing::writeFile(
      config, earlierConfig(places_.earlier, places_.game, mode.fullscreen, scaler));
  std::vector<std::string> direct{arguments_.dosbox.string()};
  for (const auto& argument : earlierArguments(config, mode.fullscreen, scaler)) {
    direct.push_back(argument);
  }
  return direct;
}

StartedRun TimeToGame::start(const Mode& mode, const std::string& variant,
                             const std::optional<Recorded>& recorded,
                             const std::vector<std::string>& direct, const fs::path& written) {
  const bool naive = variant == kNaive;
  const bool alone = variant == kAlone;
  std::vector<std::string> bare{arguments_.bareWindow};
  bare.insert(bare.end(), direct.begin(), direct.end());
  fs::remove(install_.preferencesFile());
  if (mode.fullscreen) {
    install_.savePreference(5);
  }
  fs::remove(written);
  awaitLauncherNameFree();

  const fs::path program = naive                  ? fs::path(arguments_.bareWindow)
                           : variant == kLauncher ? install_.executable()
                                                  : places_.earlierApp / "bin" / "quillfen";
  const auto start = Clock::now();
  StartedRun run;
  // DOSBox-X alone is its own group; the others' emulator is their child.
  run.group = alone   ? spawnGroup(recorded->command, &recorded->environment)
              : naive ? spawnGroup(bare)
                      : spawnGroup(std::vector<std::string>{program});
  run.started =
      alone ? watch(written, start, -1, -1, run.group) : watch(written, start, run.group, -1);
  run.emulator = alone ? run.group : -1;
  if (!alone) {
    awaited([&] { return (run.emulator = childOf(run.group)) > 0; });
  }
  return run;
}

void TimeToGame::reportStartMiss(const std::string& phase, const Steps& started) {
  if (std::isnan(started.written)) {
    report_.failed(phase,
                   std::isnan(started.spawned)
                       ? "start: no emulator within " + std::to_string(kStepDeadline.count()) + " s"
                       : "start: the game wrote nothing within " +
                             std::to_string(kStepDeadline.count()) + " s");
  }
}

std::optional<Recorded> TimeToGame::recordLauncherRun(const Mode& mode, pid_t emulator) {
  std::optional<Recorded> recorded =
      recordEmulator(emulator, places_.earlier / (mode.name + "-launcher.conf"));
  if (!mode.fullscreen) {
    std::ifstream file(install_.configFile());
    for (std::string line; std::getline(file, line);) {
      if (line.rfind("scaler=", 0) == 0) {
        firstScaler_ = line.substr(std::strlen("scaler="));
      }
    }
  }
  return recorded;
}

Plays TimeToGame::playNaive(pid_t& emulator, const std::vector<std::string>& direct,
                            const fs::path& written) {
  Plays plays;
  for (Steps* play : {&plays.mouse, &plays.keyboard}) {
    settle_();
    fs::remove(written);
    const auto start = Clock::now();
    kill(emulator, SIGTERM);
    const pid_t old = emulator;
    emulator = spawnGroup(direct);
    *play = watch(written, start, -1, old, emulator);
    endAndWait(old);
  }
  return plays;
}

Plays TimeToGame::playAlone(pid_t& emulator, const Recorded& recorded, const fs::path& written) {
  Plays plays;
  for (Steps* play : {&plays.mouse, &plays.keyboard}) {
    settle_();
    fs::remove(written);
    pid_t next = -1;
    *play = restartAlone(written, emulator, recorded.command, recorded.environment, next);
    if (next < 0) {
      break;  // it did not end: told below
    }
    emulator = next;
  }
  return plays;
}

// The launcher's window, once it is shown: its id, or nothing.
std::string launcherWindow(pid_t group) {
  std::string window;
  awaited([&] {
    window = outputOf("xdotool search --onlyvisible --pid " + std::to_string(group) +
                      " --name '^Quillfen$' 2>/dev/null | head -n 1");
    return !window.empty();
  });
  window.erase(window.find_last_not_of("\n") + 1);
  return window;
}

Steps TimeToGame::press(pid_t group, pid_t& emulator, const std::string& window,
                        const fs::path& written, const std::string& before,
                        const std::string& how) {
  settle_();
  fs::remove(written);
  // In front and focused, as after the player's click on it (a fullscreen game
  // window lies over it otherwise), and the pointer over Play when it is to click.
  outputOf("xdotool windowactivate --sync " + window + " " + before + " 2>/dev/null");
  const pid_t old = emulator;
  // Watched while xdotool runs (its own start and the press take tens of
  // milliseconds): what happens meanwhile is seen when it happens.
  std::vector<std::string> press{"/usr/bin/xdotool"};
  std::istringstream words(how);
  for (std::string word; words >> word;) {
    press.push_back(word);
  }
  const auto start = Clock::now();
  const pid_t xdotool = spawnGroup(press);
  const Steps steps = watch(written, start, group, old);
  if (xdotool > 0) {
    waitpid(xdotool, nullptr, 0);
  }
  awaited([&] {
    const pid_t now = childOf(group);
    return now > 0 && now != old && (emulator = now) > 0;
  });
  return steps;
}

Plays TimeToGame::playLauncher(pid_t group, pid_t& emulator, const fs::path& written,
                               const std::string& phase) {
  // Play lies 40, 110 inside the window.
  const std::string window = launcherWindow(group);
  Plays plays;
  if (window.empty()) {
    report_.failed(phase, "Play: no launcher window was shown within " +
                              std::to_string(kStepDeadline.count()) + " s");
  } else {
    plays.mouse = press(group, emulator, window, written,
                        "mousemove --window " + window + " 40 110", "click 1");
    // The click left the focus on Play.
    plays.keyboard = press(group, emulator, window, written, "", "key space");
  }
  return plays;
}

void TimeToGame::reportPlayMisses(const std::string& phase, const Plays& plays, bool naive) {
  for (const auto& [how, steps] :
       {std::pair{"Play by mouse", &plays.mouse}, std::pair{"Play by keyboard", &plays.keyboard}}) {
    if (!std::isnan(steps->written)) {
      continue;
    }
    const std::string limit = std::to_string(kStepDeadline.count()) + " s";
    if (std::isnan(steps->oldEnded) && !naive) {
      report_.failed(phase, std::string(how) + ": the old emulator did not end within " + limit);
    } else if (std::isnan(steps->spawned)) {
      report_.failed(phase, std::string(how) + ": no new emulator within " + limit);
    } else {
      report_.failed(phase, std::string(how) + ": the new game wrote nothing within " + limit);
    }
  }
}

// "normal2x forced" is 2×.
std::string TimeToGame::firstName() const {
  return firstScaler_.rfind("normal", 0) == 0
             ? firstScaler_.substr(6, firstScaler_.find('x') - 6) + "×"
             : (firstScaler_ == "none" ? "1×" : firstScaler_);
}

void TimeToGame::printRow(const std::string& title, const std::string& mode,
                          std::vector<double> Measures::*field, const char* unit, bool ratios) {
  const std::string modeName = mode == "first size" ? "first size (" + firstName() + ")" : mode;
  std::printf("| %s, %s |", title.c_str(), modeName.c_str());
  for (const auto& variant : variants_) {
    const auto spread = spreadOf(of(mode, variant, field));
    std::printf(" %s (%zu) |", describe(spread, unit).c_str(), spread.count);
  }
  const auto& naive = of(mode, kNaive, field);
  for (std::size_t i = 0; i + 1 < variants_.size(); ++i) {
    std::printf(" %s |",
                ratios ? describeRatio(of(mode, variants_[i], field), naive).c_str() : "—");
  }
  std::printf("\n");
}

void TimeToGame::printTableHeading(const std::string& screen) {
  const std::string name = firstName();
  std::printf(
      "Time to game on a %s desktop (Openbox, a session bus): %d interleaved rounds, "
      "DOSBox-X %s%s. The first size here is %s (scaler %s), for the naive launch too. Each cell: "
      "the median [first–third quartile] (rounds); ratios are per round, their median "
      "[first–third quartile].\n\n",
      screen.c_str(), arguments_.rounds, arguments_.dosbox.c_str(),
      arguments_.earlierEngine
          ? (" (the earlier launcher's: " + arguments_.earlierEngine->string() + ")").c_str()
          : "",
      name.c_str(), firstScaler_.c_str());
  std::printf("| Measure | %s |", variants_[0].c_str());
  for (std::size_t i = 1; i < variants_.size(); ++i) {
    std::printf(" %s |", variants_[i].c_str());
  }
  for (std::size_t i = 0; i + 1 < variants_.size(); ++i) {
    std::printf(" %s / naive |", variants_[i].c_str());
  }
  std::printf("\n|---|");
  for (std::size_t i = 0; i < 2 * variants_.size() - 1; ++i) {
    std::printf("---|");
  }
  std::printf("\n");
}

void TimeToGame::printTables(const std::string& screen) {
  printTableHeading(screen);
  for (const auto& mode : modes_) {
    printRow("Start to the game's first write", mode.name, &Measures::start, "ms", true);
    printRow("Start: exec to the emulator's spawn", mode.name, &Measures::startSpawn, "ms", true);
    printRow("Play by mouse to the new game's first write", mode.name, &Measures::mouse, "ms",
             true);
    printRow("Play by mouse: press to the old emulator's end", mode.name, &Measures::mouseOldEnd,
             "ms", false);
    printRow("Play by mouse: press to the new emulator's spawn", mode.name, &Measures::mouseSpawn,
             "ms", false);
    printRow("Play by mouse: old emulator's end to the new game's first write", mode.name,
             &Measures::mouseOwn, "ms", false);
    printRow("Play by keyboard to the new game's first write", mode.name, &Measures::keyboard, "ms",
             true);
    printRow("Play by keyboard: press to the old emulator's end", mode.name,
             &Measures::keyboardOldEnd, "ms", false);
    printRow("Play by keyboard: old emulator's end to the new game's first write", mode.name,
             &Measures::keyboardOwn, "ms", false);
  }
  for (const auto& mode : modes_) {
    printRow("Resident memory of the program while the game runs", mode.name,
             &Measures::programMemory, "MiB", true);
    printRow("Resident memory of DOSBox-X while the game runs", mode.name,
             &Measures::emulatorMemory, "MiB", true);
  }
}

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

// The summary's rows, also added to the file that QLF_BENCH_SUMMARY names, when it names one.
class SummaryTable {
 public:
  explicit SummaryTable(std::vector<std::string> launchers) : launchers_(std::move(launchers)) {
    if (const char* path = std::getenv("QLF_BENCH_SUMMARY"); path != nullptr && path[0] != '\0') {
      file_.reset(std::fopen(path, "a"));
    }
  }

  void printHeading(const std::string& screen) const {
    std::printf(
        "\nSummary on %s (the goals are set for a loaded two-core machine where they say "
        "so):\n\n| Measure | Goal |",
        screen.c_str());
    for (const auto& name : launchers_) {
      std::printf(" %s |", name.c_str());
    }
    std::printf("\n|---|---|");
    for (std::size_t i = 0; i < launchers_.size(); ++i) {
      std::printf("---|");
    }
    std::printf("\n");
  }

  template <typename ValueOf>
  void row(const std::string& measure, const std::string& goal, const ValueOf& valueOf) {
    std::printf("| %s | %s |", measure.c_str(), goal.c_str());
    for (const auto& name : launchers_) {
      const std::string value = valueOf(name);
      std::printf(" %s |", value.c_str());
      if (file_) {
        std::fprintf(file_.get(), "%s\t%s\t%s\t%s\n", measure.c_str(), goal.c_str(), name.c_str(),
                     value.c_str());
      }
    }
    std::printf("\n");
  }

 private:
  std::vector<std::string> launchers_;
  std::unique_ptr<std::FILE, FileCloser> file_;
};

// The summary: the figures that the goals are set for, per launcher build, and DOSBox-X alone
// for the floor.
void TimeToGame::printSummary(const std::string& screen) {
  std::vector<std::string> launchers{kLauncher};
  if (arguments_.earlierLauncher) {
    launchers.emplace_back(kEarlier);
  }
  SummaryTable summary(std::move(launchers));
  summary.printHeading(screen);
  const auto ratio = [&](const std::string& mode, std::vector<double> Measures::*field) {
    return [&, mode, field](const std::string& name) {
      return describeRatio(of(mode, name, field), of(mode, kNaive, field));
    };
  };
  const auto aboveAlone = [&](const std::string& mode) {
    return [&, mode](const std::string& name) {
      return describeDifference(of(mode, name, &Measures::start),
                                of(mode, kAlone, &Measures::start), "ms");
    };
  };
  const auto plain = [&](const std::string& mode, std::vector<double> Measures::*field) {
    return [&, mode, field](const std::string& name) {
      return describe(spreadOf(of(mode, name, field)), "ms");
    };
  };
  const std::string window = "first size (" + firstName() + ")";
  summary.row("Start, " + window + ": / naive", "—", ratio("first size", &Measures::start));
  summary.row("Start, " + window + ": DOSBox-X alone / naive", "—", [&](const std::string&) {
    return describeRatio(of("first size", kAlone, &Measures::start),
                         of("first size", kNaive, &Measures::start));
  });
  summary.row("Start, " + window + ": − DOSBox-X alone", "≤ +15 ms quiet, ≤ +30 ms loaded",
              aboveAlone("first size"));
  summary.row("Start, " + window + ": exec to the emulator's spawn", "—",
              plain("first size", &Measures::startSpawn));
  summary.row("Start, fullscreen: / naive", "≤ 0.20× loaded",
              ratio("fullscreen", &Measures::start));
  summary.row("Start, fullscreen: − DOSBox-X alone", "—", aboveAlone("fullscreen"));
  summary.row("Play by mouse, " + window + ": / naive", "≤ 0.25×; ≤ 0.20× loaded",
              ratio("first size", &Measures::mouse));
  summary.row("Play by keyboard, " + window + ": / naive", "≤ 0.25×; ≤ 0.20× loaded",
              ratio("first size", &Measures::keyboard));
  summary.row("Play by mouse, fullscreen: / naive", "≤ 0.25×",
              ratio("fullscreen", &Measures::mouse));
  summary.row("Play by keyboard, fullscreen: / naive", "≤ 0.25×",
              ratio("fullscreen", &Measures::keyboard));
  summary.row("Play by mouse, " + window + ": press to the old emulator's end", "—",
              plain("first size", &Measures::mouseOldEnd));
  summary.row("Play by mouse, fullscreen: press to the old emulator's end", "—",
              plain("fullscreen", &Measures::mouseOldEnd));
  summary.row("Resident memory of the program, " + window + ": / naive", "≤ 0.20×",
              ratio("first size", &Measures::programMemory));
}

}  // namespace

int main(int argc, char** argv) {
  const std::optional<Arguments> arguments = parseArguments(argc, argv);
  if (!arguments) {
    return 2;
  }
  PhaseReport report("game_start_bench");
  TimeToGame bench(*arguments, report);
  for (int round = -1; round < arguments->rounds; ++round) {
    bench.runRound(round);
  }
  const std::string screen = screenName();
  bench.printTables(screen);
  bench.printSummary(screen);
  report.summarize();
  return report.anyFailed() ? 1 : 0;
}
