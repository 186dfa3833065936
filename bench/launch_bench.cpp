// The launcher against honest baselines, run under a display:
//   launch_bench LAUNCHER BASELINE_WINDOW STAND_IN [ROUNDS] [IDLE_SECONDS]
// 1. Cold start: from the exec of a program to the first instruction of the stand-in emulator it
//    starts (the stand-in records CLOCK_MONOTONIC). Rounds alternate the launcher, baseline (a), a
//    minimal GTK program that shows a 480 x 220 window and then spawns the stand-in, and baseline
//    (b), `sh -c 'exec stand-in'`.
// 2. Restart: from a size change to the new stand-in's first instruction, and the launcher's own
//    share (the time its size-change action takes), in-process.
// 3. Idle: CPU time and context switches (wake-ups) of the launcher and of baseline (a) with the
//    emulator running and the window idle, from 2 s after the window is shown.
// 4. Memory: peak and steady resident set of the launcher and of baseline (a).
// Run on a desktop as players have it (scripts/bench does): a session bus, for the launcher takes
// a name on it (without one, D-Bus's auto-launch is what would be measured), and a window manager.
// Prints medians with their spread and per-round ratios as a Markdown table; asserts nothing.
// Every step has a deadline: one that is missed is told on standard error with its phase, the
// phase ends there, the table leaves it out and the exit status is 1.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "bench/bus_name.h"
#include "bench/median.h"
#include "bench/phase_report.h"
#include "core/process/argument_vector.h"
#include "tests/support/controller_harness.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using quillfen::ArgumentVector;
using quillfen::Task;
using quillfen::bench::awaitLauncherNameFree;
using quillfen::bench::describe;
using quillfen::bench::describeRatio;
using quillfen::bench::kMissed;
using quillfen::bench::PhaseReport;
using quillfen::bench::spreadOf;
using quillfen::bench::within;
using quillfen::testing::StandInRun;
using quillfen::testing::standInRuns;

long long nowNanoseconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

// A program to measure: its command line, and a renderer forced on it (none: the environment
// as it is, without GSK_RENDERER).
struct Command {
  std::vector<std::string> arguments;
  std::string renderer;
};

pid_t spawn(const Command& command) {
  const ArgumentVector argv(command.arguments);
  std::vector<std::string> variables;
  for (char** variable = environ; *variable != nullptr; ++variable) {
    if (std::string_view(*variable).rfind("GSK_RENDERER=", 0) != 0) {
      variables.emplace_back(*variable);
    }
  }
  if (!command.renderer.empty()) {
    variables.push_back("GSK_RENDERER=" + command.renderer);
  }
  const ArgumentVector envp(std::move(variables));
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  posix_spawn(&pid, argv.data()[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

// How long one step may take: far beyond any start, even on a loaded two-core machine.
constexpr std::chrono::seconds kStepDeadline{20};

std::optional<StandInRun> waitForRun(const fs::path& records) {
  std::optional<StandInRun> found;
  within(kStepDeadline, [&] {
    const auto runs = standInRuns(records);
    if (!runs.empty() && fs::exists(runs.front().folder / "clock")) {
      found = runs.front();
    }
    return found.has_value();
  });
  return found;
}

long long clockOf(const StandInRun& run) {
  return std::stoll(quillfen::testing::readFile(run.folder / "clock"));
}

void stop(pid_t program, const std::optional<StandInRun>& run) {
  if (run) {
    kill(run->pid, SIGKILL);
  }
  kill(program, SIGKILL);
  waitpid(program, nullptr, 0);
  awaitLauncherNameFree();
}

// Whether the process shows a window of that title.
bool windowShown(pid_t pid, const std::string& title) {
  std::string output;
  const std::string command = "xdotool search --onlyvisible --pid " + std::to_string(pid) +
                              " --name '^" + title + "$' 2>/dev/null";
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[256];
    while (const std::size_t read = std::fread(buffer, 1, sizeof buffer, pipe)) {
      output.append(buffer, read);
    }
    pclose(pipe);
  }
  return !output.empty();
}

struct ProcessCost {
  double cpuSeconds = 0;
  // Per thread: a sum over the live threads would shrink when one of them ends.
  std::map<std::string, long long> contextSwitchesByThread;
  // Over an idle window: the per-thread growth, added up.
  long long contextSwitches = 0;
  long peakKilobytes = 0;
  long residentKilobytes = 0;
};

long statusField(const fs::path& status, const std::string& name) {
  std::ifstream in(status);
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind(name + ":", 0) == 0) {
      return std::stol(line.substr(name.size() + 1));
    }
  }
  return 0;
}

ProcessCost costOf(pid_t pid) {
  ProcessCost cost;
  const fs::path proc = "/proc/" + std::to_string(pid);
  std::ifstream stat(proc / "stat");
  std::string line;
  std::getline(stat, line);
  std::istringstream fields(line.substr(line.rfind(')') + 2));
  std::vector<std::string> values;
  for (std::string value; fields >> value;) {
    values.push_back(value);
  }
  // utime and stime are fields 14 and 15; the list starts at field 3.
  const double ticks = static_cast<double>(sysconf(_SC_CLK_TCK));
  cost.cpuSeconds = (std::stod(values[11]) + std::stod(values[12])) / ticks;
  std::error_code ec;
  for (const auto& task : fs::directory_iterator(proc / "task", ec)) {
    const long long switches = statusField(task.path() / "status", "voluntary_ctxt_switches") +
                               statusField(task.path() / "status", "nonvoluntary_ctxt_switches");
    cost.contextSwitchesByThread[task.path().filename().string()] = switches;
  }
  cost.peakKilobytes = statusField(proc / "status", "VmHWM");
  cost.residentKilobytes = statusField(proc / "status", "VmRSS");
  return cost;
}

struct Install {
  quillfen::testing::LauncherInstall files;
  explicit Install(const fs::path& launcher) { files.installLauncher(launcher); }
  fs::path freshRecords(int round, const std::string& who) {
    const fs::path records = files.root() / ("records-" + who + "-" + std::to_string(round));
    files.environment().set("QLF_STANDIN_DIR", records.string());
    return records;
  }
};

// Each column holds a value per round (one for a measure taken once); ratios are per round.
struct Row {
  std::string measure;
  std::vector<double> launcher;
  std::vector<double> baselineA;
  std::vector<double> baselineB;
  std::string unit;
};

void printTable(const std::vector<Row>& rows) {
  std::printf(
      "| Measure | Launcher | (a) GTK window + spawn | (b) sh exec | Launcher / (a) | "
      "Launcher / (b) |\n|---|---|---|---|---|---|\n");
  for (const auto& row : rows) {
    const char* unit = row.unit.c_str();
    std::printf("| %s | %s | %s | %s | %s | %s |\n", row.measure.c_str(),
                describe(spreadOf(row.launcher), unit, "%.3g").c_str(),
                describe(spreadOf(row.baselineA), unit, "%.3g").c_str(),
                describe(spreadOf(row.baselineB), unit, "%.3g").c_str(),
                describeRatio(row.launcher, row.baselineA).c_str(),
                describeRatio(row.launcher, row.baselineB).c_str());
  }
}

struct Arguments {
  fs::path launcher;
  std::string baselineWindow;
  std::string standIn;
  int rounds = 15;
  int idleSeconds = 30;
};

std::optional<Arguments> parseArguments(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr,
                 "usage: launch_bench LAUNCHER BASELINE_WINDOW STAND_IN [ROUNDS] [IDLE_S]\n");
    return std::nullopt;
  }
  return Arguments{argv[1], argv[2], argv[3], argc > 4 ? std::atoi(argv[4]) : 15,
                   argc > 5 ? std::atoi(argv[5]) : 30};
}

using Commands = std::map<std::string, Command>;

// The launcher as it ships (its own renderer choice), and with each of GTK's two renderers
// forced; baseline (a) always with GTK's defaults.
Commands commandsOf(const Install& install, const Arguments& arguments) {
  return {
      {"launcher", {{install.files.executable().string()}, ""}},
      {"launcher-gl", {{install.files.executable().string()}, "gl"}},
      {"launcher-cairo", {{install.files.executable().string()}, "cairo"}},
      {"a", {{arguments.baselineWindow, arguments.standIn}, ""}},
      {"b", {{"/bin/sh", "-c", "exec \"$0\"", arguments.standIn}, ""}},
  };
}

// Per program, one value per round.
using ColdStarts = std::map<std::string, std::vector<double>>;

ColdStarts measureColdStarts(Install& install, const Commands& commands, int rounds,
                             PhaseReport& report) {
  ColdStarts coldStart;
  const std::vector<std::string> everyone{"launcher", "launcher-gl", "launcher-cairo", "a", "b"};
  // One warm-up round of each fills the file cache.
  bool coldStartMissed = false;
  for (int round = -1; round < rounds && !coldStartMissed; ++round) {
    for (const std::string& who : everyone) {
      const fs::path records = install.freshRecords(round + 1, who);
      const long long start = nowNanoseconds();
      const pid_t pid = spawn(commands.at(who));
      const auto run = waitForRun(records);
      if (!run) {
        report.failed("cold start", "round " + std::to_string(round + 1) + ", " + who +
                                        ": no emulator ran within " +
                                        std::to_string(kStepDeadline.count()) + " s");
        coldStartMissed = true;
      }
      if (round >= 0) {
        coldStart[who].push_back(run ? static_cast<double>(clockOf(*run) - start) / 1e6 : kMissed);
      }
      stop(pid, run);
    }
  }
  return coldStart;
}

struct Restarts {
  std::vector<double> total;
  std::vector<double> own;
};

// Whether the harness's emulator ran and wrote its clock within the deadline; `run` is that run.
bool ranWithClock(quillfen::testing::ControllerHarness& harness,
                  const quillfen::testing::LauncherInstall& install,
                  quillfen::testing::StandInRun& run) {
  const Task* task = harness.process();
  const pid_t pid = task ? task->processIdentifier() : -1;
  return pid > 0 && within(kStepDeadline, [&] {
           for (const auto& found : standInRuns(install.records())) {
             if (found.pid == pid && fs::exists(found.folder / "clock")) {
               run = found;
               return true;
             }
           }
           return false;
         });
}

// Size changes, alternating between two sizes, until `rounds` (at least 30) or the first miss.
void measureSizeChanges(quillfen::testing::ControllerHarness& harness,
                        const quillfen::testing::LauncherInstall& install, int rounds,
                        PhaseReport& report, Restarts& restarts) {
  for (int i = 0; i < std::max(rounds, 30); ++i) {
    const long long start = nowNanoseconds();
    harness.choose(i % 2 ? 1 : 2);
    const long long acted = nowNanoseconds();
    restarts.own.push_back(static_cast<double>(acted - start) / 1e6);
    quillfen::testing::StandInRun run;
    if (!harness.finishPendingStart(kStepDeadline)) {
      report.failed("restart", "size change " + std::to_string(i + 1) +
                                   ": the start still waited for the old emulator after " +
                                   std::to_string(kStepDeadline.count()) + " s");
      return;
    }
    if (!ranWithClock(harness, install, run)) {
      report.failed("restart", "size change " + std::to_string(i + 1) +
                                   ": no new emulator ran within " +
                                   std::to_string(kStepDeadline.count()) +
                                   " s (status: " + harness.status() + ")");
      return;
    }
    restarts.total.push_back(static_cast<double>(clockOf(run) - start) / 1e6);
    harness.queue().drain();
  }
}

// Restart, in-process, with the same controller that the window drives. The start waits
// (off the main thread) until the old emulator has ended; the main queue is drained meanwhile,
// as the main loop would run it.
Restarts measureRestarts(int rounds, PhaseReport& report) {
  Restarts restarts;
  quillfen::testing::LauncherInstall restartInstall;
  quillfen::testing::ControllerHarness harness(restartInstall);
  harness.controller().playGame();
  quillfen::testing::StandInRun first;
  if (!harness.finishPendingStart(kStepDeadline) || !ranWithClock(harness, restartInstall, first)) {
    report.failed("restart", "the first start: no emulator ran within " +
                                 std::to_string(kStepDeadline.count()) +
                                 " s (status: " + harness.status() + ")");
  } else {
    measureSizeChanges(harness, restartInstall, rounds, report, restarts);
  }
  return restarts;
}

struct IdleCosts {
  std::map<std::string, ProcessCost> idle;
  std::map<std::string, ProcessCost> memory;
};

// What the idle window cost: the CPU time and the per-thread wake-ups between the two readings.
ProcessCost growth(const ProcessCost& before, const ProcessCost& after) {
  long long switches = 0;
  for (const auto& [thread, count] : after.contextSwitchesByThread) {
    const auto earlier = before.contextSwitchesByThread.find(thread);
    switches += count - (earlier == before.contextSwitchesByThread.end() ? 0 : earlier->second);
  }
  ProcessCost grown;
  grown.cpuSeconds = after.cpuSeconds - before.cpuSeconds;
  grown.contextSwitches = switches;
  return grown;
}

// Idle cost and memory over a quiet window, emulator running.
IdleCosts measureIdle(Install& install, const Commands& commands, int idleSeconds,
                      PhaseReport& report) {
  IdleCosts costs;
  for (const std::string who : {"launcher", "launcher-gl", "launcher-cairo", "a"}) {
    const fs::path records = install.freshRecords(9999, who);
    const pid_t pid = spawn(commands.at(who));
    const auto run = waitForRun(records);
    if (!run) {
      report.failed("idle and memory", who + ": no emulator ran within " +
                                           std::to_string(kStepDeadline.count()) + " s");
      stop(pid, run);
      continue;
    }
    // Idle once its window is shown (the launcher's comes once it has waited for the game's,
    // which the stand-in never shows), and a while after.
    const std::string title = who == "a" ? "Baseline" : "Quillfen";
    if (!within(
            kStepDeadline, [&] { return windowShown(pid, title); },
            std::chrono::milliseconds(20))) {
      report.failed("idle and memory", who + ": no window was shown within " +
                                           std::to_string(kStepDeadline.count()) + " s");
      stop(pid, run);
      continue;
    }
    std::this_thread::sleep_for(std::chrono::seconds(2));
    const ProcessCost before = costOf(pid);
    std::this_thread::sleep_for(std::chrono::seconds(idleSeconds));
    const ProcessCost after = costOf(pid);
    costs.idle[who] = growth(before, after);
    costs.memory[who] = after;
    stop(pid, run);
  }
  return costs;
}

// The measures by value, for their maps' operator[]: a program that measured nothing reads as empty
// or zero.
std::vector<Row> rowsOf(const Commands& commands, ColdStarts coldStart, const Restarts& restarts,
                        IdleCosts costs, int idleSeconds) {
  auto& idle = costs.idle;
  auto& memory = costs.memory;
  const auto perSecond = [&](const std::string& who) {
    return static_cast<double>(idle[who].contextSwitches) / idleSeconds;
  };
  const auto variant = [&commands](const std::string& who) {
    const std::string& renderer = commands.at(who).renderer;
    return renderer.empty() ? std::string() : " (GSK_RENDERER=" + renderer + ")";
  };
  const std::vector<std::string> launchers{"launcher", "launcher-gl", "launcher-cairo"};
  std::vector<Row> rows;
  for (const auto& who : launchers) {
    rows.push_back({"Cold start to emulator" + variant(who), coldStart[who], coldStart["a"],
                    coldStart["b"], "ms"});
  }
  for (const auto& who : launchers) {
    rows.push_back({"Peak resident memory" + variant(who),
                    {memory[who].peakKilobytes / 1024.0},
                    {memory["a"].peakKilobytes / 1024.0},
                    {},
                    "MiB"});
  }
  rows.insert(rows.end(),
              {
                  {"Restart: size change to new emulator", restarts.total, {}, {}, "ms"},
                  {"Restart: the launcher's own share", restarts.own, {}, {}, "ms"},
                  {"Idle CPU time",
                   {idle["launcher"].cpuSeconds * 1000},
                   {idle["a"].cpuSeconds * 1000},
                   {},
                   "ms"},
                  {"Idle wake-ups", {perSecond("launcher")}, {perSecond("a")}, {}, "/s"},
                  {"Steady resident memory",
                   {memory["launcher"].residentKilobytes / 1024.0},
                   {memory["a"].residentKilobytes / 1024.0},
                   {},
                   "MiB"},
              });
  return rows;
}

void printResults(const Arguments& arguments, const Commands& commands, const ColdStarts& coldStart,
                  const Restarts& restarts, const IdleCosts& costs) {
  std::printf(
      "Cold start: %d alternating rounds; restart: %zu; idle: %d s. Each cell: the median "
      "[first–third quartile]; ratios per round.\n\n",
      arguments.rounds, restarts.own.size(), arguments.idleSeconds);
  printTable(rowsOf(commands, coldStart, restarts, costs, arguments.idleSeconds));
}

}  // namespace

int main(int argc, char** argv) {
  const std::optional<Arguments> arguments = parseArguments(argc, argv);
  if (!arguments) {
    return 2;
  }
  PhaseReport report("launch_bench");
  Install install(arguments->launcher);
  const Commands commands = commandsOf(install, *arguments);
  const ColdStarts coldStart = measureColdStarts(install, commands, arguments->rounds, report);
  const Restarts restarts = measureRestarts(arguments->rounds, report);
  const IdleCosts costs = measureIdle(install, commands, arguments->idleSeconds, report);
  printResults(*arguments, commands, coldStart, restarts, costs);
  report.summarize();
  return report.anyFailed() ? 1 : 0;
}
