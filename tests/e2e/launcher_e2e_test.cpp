#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "core/emulator/emulator_environment.h"
#include "core/places/emulator_lock.h"
#include "core/process/process_inspection.h"
#include "core/process/task.h"
#include "tests/e2e/accessibility_bus.h"
#include "tests/e2e/launcher_process.h"
#include "tests/e2e/x11_windows.h"
#include "tests/support/launcher_install.h"

namespace quillfen {
namespace {

namespace fs = std::filesystem;
using testing::LauncherProcess;
using testing::readFile;
using testing::standInRuns;
using testing::waitFor;

// With nothing stored, the first start on the tests' 1280 × 1024 screen: only the 1× window fits.
constexpr std::int64_t kFirstFactor = 1;

class LauncherEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override { install_.installLauncher(QLF_LAUNCHER); }
  std::unique_ptr<LauncherProcess> start(const std::vector<std::string>& arguments = {}) {
    return std::make_unique<LauncherProcess>(install_.executable(), arguments, errors());
  }
  fs::path errors() const { return install_.root() / "launcher.stderr"; }
  // Runs the launcher with `arguments` until it ends: its exit status, and what it printed, to
  // its standard output when it succeeded and to its errors otherwise.
  std::pair<std::optional<int>, std::string> runToTheEnd(
      const std::vector<std::string>& arguments) {
    const fs::path output = install_.root() / "stdout";
    std::vector<std::string> command{"-c", "exec \"$0\" \"$@\" >\"$QLF_OUT\"",
                                     install_.executable().string()};
    command.insert(command.end(), arguments.begin(), arguments.end());
    install_.environment().set("QLF_OUT", output.string());
    LauncherProcess launcher("/bin/sh", command, errors());
    EXPECT_TRUE(waitFor([&] { return launcher.exitStatus().has_value(); }))
        << launcher.description();
    const auto status = launcher.exitStatus();
    return {status, status == 0 ? readFile(output) : readFile(errors())};
  }
  testing::StandInRun firstRun(LauncherProcess& launcher) {
    EXPECT_TRUE(waitFor([&] { return !standInRuns(install_.records()).empty(); }))
        << launcher.description();
    const auto runs = standInRuns(install_.records());
    return runs.empty() ? testing::StandInRun{} : runs.front();
  }

  // SIGTERM, SIGINT and SIGHUP in turn, each to a new launcher once `ready` holds: each ends the
  // launcher with status 0 and its emulator with it.
  void expectEachTerminationSignalStopsTheEmulator(const std::function<bool()>& ready) {
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
      SCOPED_TRACE(strsignal(signal));
      fs::remove_all(install_.records());
      auto launcher = start();
      const auto run = firstRun(*launcher);
      ASSERT_NE(run.pid, -1) << launcher->description();
      ASSERT_TRUE(waitFor(ready)) << launcher->description();
      ASSERT_EQ(::kill(launcher->pid(), signal), 0);
      ASSERT_TRUE(waitFor([&] { return launcher->exitStatus().has_value(); }))
          << launcher->description();
      EXPECT_EQ(launcher->exitStatus(), 0) << launcher->description();
      EXPECT_TRUE(waitFor([&] { return run.terminated() && testing::processGone(run.pid); }))
          << launcher->description();
    }
  }

  // The launcher ends with status 1, saying that it cannot load its window's module.
  void expectItEndsForWantOfItsWindowsModule(LauncherProcess& launcher) {
    ASSERT_TRUE(waitFor([&] { return launcher.exitStatus().has_value(); }))
        << launcher.description();
    EXPECT_EQ(launcher.exitStatus(), 1) << launcher.description();
    EXPECT_NE(launcher.errors().find("quillfen: cannot load its window: " +
                                     (install_.libraryFolder() / "gtk-shell.so").string()),
              std::string::npos)
        << launcher.errors();
  }

  testing::LauncherInstall install_;
};

TEST_F(LauncherEndToEnd, StartsTheSavedRowAndClosingTheWindowEndsBoth) {
  install_.savePreference(1);
  auto launcher = start();
  const auto run = firstRun(*launcher);
  EXPECT_EQ(run.arguments(), install_.windowedArguments(2));
  ASSERT_TRUE(run.config().has_value());
  EXPECT_EQ(*run.config(), readFile(install_.configFile()));
  EXPECT_NE(run.config()->find("\nscaler=normal2x forced\n"), std::string::npos);
  EXPECT_NE(run.config()->find("mount c \"" + (install_.resources() / "dos").string() + "\""),
            std::string::npos);

  testing::closeWindowAndExpectExit(*launcher);
  EXPECT_TRUE(waitFor([&] { return run.terminated() && testing::processGone(run.pid); }))
      << launcher->description();
}

// At logout, Ctrl+C in a terminal or a closed terminal, the launcher ends as when its window is
// closed: the emulator is stopped, not left behind.
TEST_F(LauncherEndToEnd, TerminationSignalsStopTheEmulatorAndEndTheLauncher) {
  expectEachTerminationSignalStopsTheEmulator(
      [] { return testing::mappedWindowsTitled("Quillfen") == 1; });
}

// With a session bus (ctest's session/ entries), the launcher starts the game before GTK and
// starts GTK once the game's window has its size: the stand-in makes no window, so the launcher
// waits out its limit (2 s) first.
class LauncherInASession : public LauncherEndToEnd {
 protected:
  void SetUp() override {
    if (!std::getenv("DBUS_SESSION_BUS_ADDRESS")) {
      GTEST_SKIP() << "skipped: needs a session bus (ctest -R '^session/')";
    }
    LauncherEndToEnd::SetUp();
  }
};

// An emulator that shows no window still gets the launcher's: after the limit, not before it.
// A slow machine can only let an early window slip through these 1.5 s, never fail a sound
// launcher.
TEST_F(LauncherInASession, WithoutAGameWindowItsWindowComesAfterAWhile) {
  auto launcher = start();
  const auto run = firstRun(*launcher);
  ASSERT_NE(run.pid, -1) << launcher->description();
  EXPECT_FALSE(waitFor([] { return testing::mappedWindowsTitled("Quillfen") > 0; },
                       std::chrono::milliseconds(1500)))
      << "the window came before the limit, with no game window\n"
      << launcher->description();
  ASSERT_TRUE(waitFor([] { return testing::mappedWindowsTitled("Quillfen") == 1; }))
      << launcher->description();
  testing::closeWindowAndExpectExit(*launcher);
}

// Whether the process has GTK's library mapped.
bool gtkMapped(pid_t pid) {
  return readFile("/proc/" + std::to_string(pid) + "/maps").find("/libgtk-4.so") !=
         std::string::npos;
}

// The game starts before GTK is loaded: the launcher maps GTK's libraries only once it loads its
// window's module, after the game's start. Looked at while the launcher waits for the stand-in's
// window (which never comes); a machine so slow that the look comes after that wait passes
// without it, never fails a sound launcher.
TEST_F(LauncherInASession, TheGameStartsBeforeGtkIsLoaded) {
  auto launcher = start();
  const auto run = firstRun(*launcher);
  ASSERT_NE(run.pid, -1) << launcher->description();
  const bool mappedEarly = gtkMapped(launcher->pid());
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  const long long sinceStart = (static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec -
                                std::stoll(readFile(run.folder / "clock"))) /
                               1000000;
  if (sinceStart < 1500) {
    EXPECT_FALSE(mappedEarly) << "GTK was loaded " << sinceStart << " ms after the game's start\n"
                              << launcher->description();
  }
  ASSERT_TRUE(waitFor([] { return testing::mappedWindowsTitled("Quillfen") == 1; }))
      << launcher->description();
  EXPECT_TRUE(gtkMapped(launcher->pid()));
  testing::closeWindowAndExpectExit(*launcher);
}

// Without its window's module the launcher says so and ends with status 1; a game that it started
// before is stopped, not left running.
TEST_F(LauncherInASession, WithoutItsWindowsModuleItSaysSoAndStopsTheGame) {
  fs::remove_all(install_.libraryFolder());
  auto launcher = start();
  const auto run = firstRun(*launcher);
  ASSERT_NE(run.pid, -1) << launcher->description();
  expectItEndsForWantOfItsWindowsModule(*launcher);
  EXPECT_TRUE(waitFor([&] { return run.terminated() && testing::processGone(run.pid); }))
      << launcher->description();
}

// Logging out or a terminal's Ctrl+C while the launcher waits for the game's window: the game is
// stopped and the launcher ends as it does with its window.
TEST_F(LauncherInASession, TerminationSignalsBeforeTheWindowStopTheEmulator) {
  expectEachTerminationSignalStopsTheEmulator([] { return true; });
}

// Without a session bus nothing starts before the window: without the window's module nothing
// starts at all, and the launcher says why.
TEST_F(LauncherEndToEnd, WithoutItsWindowsModuleItSaysSoAndStartsNothing) {
  fs::remove_all(install_.libraryFolder());
  auto launcher = start();
  expectItEndsForWantOfItsWindowsModule(*launcher);
  EXPECT_TRUE(standInRuns(install_.records()).empty());
}

// -1 when there is no such process (any more).
pid_t parentOf(pid_t pid) {
  const std::string stat = readFile("/proc/" + std::to_string(pid) + "/stat");
  // pid, (name), state, then the parent; the name may hold blanks and parentheses.
  const auto nameEnd = stat.rfind(')');
  if (nameEnd == std::string::npos) {
    return -1;
  }
  std::istringstream rest(stat.substr(nameEnd + 1));
  char state = 0;
  pid_t parent = -1;
  rest >> state >> parent;
  return rest ? parent : -1;
}

// The processes whose parent is `parent`.
std::vector<pid_t> childrenOf(pid_t parent) {
  std::vector<pid_t> children;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator("/proc", ec)) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") == std::string::npos &&
        parentOf(std::stoi(name)) == parent) {
      children.push_back(std::stoi(name));
    }
  }
  return children;
}

// With a session bus and GTK's accessibility bus, as a desktop with a screen reader has them
// (ctest's a11y-bus/ entries); skipped otherwise.
bool onTheAccessibilityBus() {
  const char* a11y = std::getenv("GTK_A11Y");
  return !(a11y != nullptr && std::string_view(a11y) == "none") && !std::getenv("NO_AT_BRIDGE") &&
         std::getenv("DBUS_SESSION_BUS_ADDRESS");
}

// A screen reader lists the desktop's applications by their names: the launcher is "Quillfen",
// as its menu entry and its window call it, not its application id. Its window keeps the class
// of its menu entry, which docks and task bars match it by.
TEST(LauncherAccessibilityBus, AScreenReaderNamesTheApplicationQuillfen) {
  if (!onTheAccessibilityBus()) {
    GTEST_SKIP() << "skipped: needs a session bus and GTK's accessibility bus (ctest -R "
                    "'^a11y-bus/')";
  }
  testing::LauncherInstall install;
  install.installLauncher(QLF_LAUNCHER);
  LauncherProcess launcher(install.executable(), {}, install.root() / "launcher.stderr");
  // The launcher joins the bus once its window is shown; what the registry lists until then
  // tells what went wrong otherwise.
  std::vector<testing::AccessibleApplication> listed;
  const auto ours = [&]() -> const testing::AccessibleApplication* {
    for (const auto& application : listed) {
      if (application.pid == launcher.pid()) {
        return &application;
      }
    }
    return nullptr;
  };
  const bool joined = waitFor([&] {
    listed = testing::accessibleApplications();
    return ours() != nullptr || launcher.exitStatus().has_value();
  });
  ASSERT_TRUE(joined && ours() != nullptr) << [&] {
    std::string text = "no application of process " + std::to_string(launcher.pid()) +
                       " on the accessibility bus; it lists:";
    for (const auto& application : listed) {
      text += "\n  " + std::to_string(application.pid) + " \"" + application.name + "\"";
    }
    return text + "\n" + launcher.description();
  }();
  EXPECT_EQ(ours()->name, "Quillfen");

  const std::string menuEntryClass = testing::startupWindowClass(QLF_DESKTOP_ENTRY);
  ASSERT_EQ(menuEntryClass, "org.quillfen.Launcher");
  std::optional<testing::WindowClass> windowClass;
  EXPECT_TRUE(waitFor([&] {
    windowClass = testing::classOfWindowTitled("Quillfen");
    return windowClass.has_value();
  })) << launcher.description();
  EXPECT_EQ(windowClass, (testing::WindowClass{menuEntryClass, menuEntryClass}));
  testing::closeWindowAndExpectExit(launcher);
}

// A screen reader reads the name of every accessible, the status's too. A status with bytes that
// are not UTF-8 (an emulator's line naming a Latin-1 file) made GLib abort the launcher there
// (SIGABRT, in g_variant_new_string and GDBus); now the reader hears U+FFFD in their place. Runs
// with a session bus and the accessibility bus (ctest launcher_a11y_bus_e2e_test).
TEST(LauncherAccessibilityBus, AScreenReaderReadsAStatusWhoseBytesAreNotUtf8) {
  if (!onTheAccessibilityBus()) {
    GTEST_SKIP() << "skipped: needs a session bus and GTK's accessibility bus (ctest "
                    "launcher_a11y_bus_e2e_test)";
  }
  testing::LauncherInstall install;
  install.environment().set("QLF_STANDIN_MODE", "exit-code=1");
  install.environment().set("QLF_STANDIN_SAY", "E_Exit: Cannot open file /home/ren\xE9/x");
  install.installLauncher(QLF_LAUNCHER);
  LauncherProcess launcher(install.executable(), {}, install.root() / "launcher.stderr");
  ASSERT_TRUE(waitFor([&] {
    const auto runs = standInRuns(install.records());
    return !runs.empty() && testing::processGone(runs.front().pid);
  })) << launcher.errors();

  // Read until the reader has heard the failure (the launcher shows it once it has noticed the
  // end), or the launcher has gone.
  const fs::path heard = install.root() / "heard";
  const std::string failure =
      "DOSBox stopped with an error (exit status 1): E_Exit: Cannot open "
      "file /home/ren\uFFFD/x. Click Play to launch again.";
  bool found = false;
  waitFor(
      [&] {
        LauncherProcess reader(QLF_READ_ACCESSIBLE_NAMES, {heard.string()},
                               install.root() / "reader.stderr");
        waitFor([&] { return reader.exitStatus().has_value(); }, std::chrono::seconds(60));
        found = readFile(heard).find(failure) != std::string::npos;
        return found || launcher.exitStatus().has_value();
      },
      std::chrono::seconds(60));
  EXPECT_FALSE(launcher.exitStatus().has_value())
      << "the launcher ended with status " << *launcher.exitStatus() << ":\n"
      << launcher.errors();
  EXPECT_TRUE(found) << readFile(heard) << readFile(install.root() / "reader.stderr");
  testing::closeWindowAndExpectExit(launcher);
}

// The window as a screen reader walks it over the accessibility bus, in Hebrew: the status is
// the name of one object only (not of the pane around it too), the chooser is one combo box named
// by its caption with the chosen size inside it, and no name holds the isolates that order the
// window's right-to-left text.
TEST(LauncherAccessibilityBus, AScreenReaderMeetsTheStatusOnceAndOneChooser) {
  if (!onTheAccessibilityBus()) {
    GTEST_SKIP() << "skipped: needs a session bus and GTK's accessibility bus (ctest -R "
                    "'^a11y-bus/')";
  }
  testing::LauncherInstall install;
  install.installLauncher(QLF_LAUNCHER);
  install.installCatalogues();
  install.environment().set("LANG", "C.UTF-8");
  install.environment().set("LANGUAGE", "he");
  install.environment().unset("LC_ALL");
  install.environment().unset("LC_MESSAGES");
  LauncherProcess launcher(install.executable(), {}, install.root() / "launcher.stderr");
  ASSERT_TRUE(waitFor([&] { return !standInRuns(install.records()).empty(); }))
      << launcher.description();

  // Read until the reader has met the running status ("פועל בגודל …"), or the launcher has gone.
  const fs::path heard = install.root() / "tree";
  const std::string running = "status \"\u05e4\u05d5\u05e2\u05dc \u05d1\u05d2\u05d5\u05d3\u05dc ";
  std::vector<std::string> lines;
  waitFor(
      [&] {
        LauncherProcess reader(QLF_READ_ACCESSIBLE_NAMES, {"--tree", heard.string()},
                               install.root() / "reader.stderr");
        waitFor([&] { return reader.exitStatus().has_value(); }, std::chrono::seconds(60));
        lines.clear();
        std::istringstream tree(readFile(heard));
        for (std::string line; std::getline(tree, line);) {
          lines.push_back(line);
        }
        return readFile(heard).find(running) != std::string::npos ||
               launcher.exitStatus().has_value();
      },
      std::chrono::seconds(60));
  const std::string tree = readFile(heard);
  ASSERT_NE(tree.find(running), std::string::npos)
      << tree << readFile(install.root() / "reader.stderr") << launcher.description();

  // Each line: indentation, role, "name", and a description in brackets.
  const auto role = [](const std::string& line) {
    const auto start = line.find_first_not_of(' ');
    return line.substr(start, line.find(" \"") - start);
  };
  const auto name = [](const std::string& line) {
    const auto start = line.find(" \"") + 2;
    return line.substr(start, line.find('"', start) - start);
  };
  const auto depth = [](const std::string& line) { return line.find_first_not_of(' '); };
  std::string status;
  for (const auto& line : lines) {
    if (role(line) == "status") {
      status = name(line);
    }
  }
  ASSERT_FALSE(status.empty()) << tree;
  std::vector<std::size_t> combos;
  std::size_t namedByStatus = 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    namedByStatus += name(lines[i]) == status ? 1 : 0;
    if (role(lines[i]) == "combo box") {
      combos.push_back(i);
    }
  }
  EXPECT_EQ(namedByStatus, 1u) << tree;
  ASSERT_EQ(combos.size(), 1u) << tree;
  const std::string& combo = lines[combos.front()];
  EXPECT_EQ(name(combo), "\u05d2\u05d5\u05d3\u05dc \u05ea\u05e6\u05d5\u05d2\u05d4")
      << tree;  // "Screen size"
  // The chosen size, inside it, as its value reads.
  bool sizeInside = false;
  for (std::size_t i = combos.front() + 1; i < lines.size() && depth(lines[i]) > depth(combo);
       ++i) {
    sizeInside = sizeInside || name(lines[i]).find("\u00d7 \u2014 ") != std::string::npos;
  }
  EXPECT_TRUE(sizeInside) << tree;
  for (const char* isolate : {"\u2066", "\u2067", "\u2068", "\u2069"}) {
    EXPECT_EQ(tree.find(isolate), std::string::npos) << tree;
  }
  testing::closeWindowAndExpectExit(launcher);
}

// With nothing stored, the first start is the largest window that fits the screen.
TEST_F(LauncherEndToEnd, TheFirstStartFitsTheScreen) {
  const std::pair<std::string, std::int64_t> cases[] = {
      {"1366x768", 1}, {"1920x1080", 2}, {"3840x2160", 4}};
  for (const auto& [screen, factor] : cases) {
    SCOPED_TRACE(screen);
    fs::remove_all(install_.records());
    LauncherProcess launcher(QLF_RUN_UNDER_XVFB, {"--screen", screen, install_.executable()},
                             errors());
    const auto run = firstRun(launcher);
    EXPECT_EQ(run.arguments(), install_.windowedArguments(factor));
    EXPECT_FALSE(fs::exists(install_.preferencesFile()));
    ASSERT_NE(run.pid, -1) << launcher.description();
    ASSERT_EQ(::kill(parentOf(run.pid), SIGTERM), 0);
    ASSERT_TRUE(waitFor([&] { return launcher.exitStatus().has_value(); }))
        << launcher.description();
    EXPECT_EQ(launcher.exitStatus(), 0) << launcher.description();
  }
}

// However the launcher dies (a crash, an out-of-memory kill, a signal it does not handle), its
// emulator goes with it: none is left running on the player's drive C.
TEST_F(LauncherEndToEnd, AnEmulatorDoesNotOutliveItsLauncher) {
  for (const int signal : {SIGKILL, SIGQUIT, SIGUSR1, SIGALRM, SIGSEGV}) {
    SCOPED_TRACE(strsignal(signal));
    fs::remove_all(install_.records());
    auto launcher = start();
    const auto run = firstRun(*launcher);
    ASSERT_NE(run.pid, -1) << launcher->description();
    ASSERT_EQ(::kill(launcher->pid(), signal), 0);
    ASSERT_TRUE(waitFor([&] { return launcher->exitStatus().has_value(); }))
        << launcher->description();
    // The stand-in runs until it is ended, so any end at all is the launcher's doing.
    EXPECT_TRUE(waitFor([&] { return testing::processGone(run.pid); }))
        << "the emulator outlived its launcher; " << launcher->description();
  }
}

// An emulator left by a launcher that died some other way (an older one, or one on another
// platform) is ended before the next start, so that two never run on one drive C.
TEST_F(LauncherEndToEnd, ALeftoverEmulatorIsEndedBeforeTheNextStart) {
  install_.environment().set("QLF_STANDIN_MODE", "ignore-term");
  auto leftover = std::make_unique<Task>();
  fs::create_directories(install_.supportFolder());
  auto lock = EmulatorLock::create(install_.supportFolder());
  ASSERT_TRUE(lock);
  leftover->setExecutable(testing::standInEmulator(), testing::startFailure());
  leftover->setInheritedDescriptor(lock.value().descriptor());
  ASSERT_TRUE(leftover->launch());
  const pid_t left = leftover->processIdentifier();
  const auto info = processInfo(left);
  ASSERT_TRUE(info);
  // As an older launcher recorded it: the emulator alone. (This test, which still runs, would be
  // taken for the launcher that plays it.)
  EmulatorLock(std::move(lock).value()).started(left);
  const auto files = testing::lockFiles(install_.supportFolder());
  ASSERT_EQ(files.size(), 1u);
  testing::writeFile(install_.supportFolder() / files.front(),
                     std::to_string(left) + " " + std::to_string(info->startTime) + "\n");
  ASSERT_TRUE(waitFor([&] { return standInRuns(install_.records()).size() == 1; }));

  install_.environment().unset("QLF_STANDIN_MODE");
  auto launcher = start();
  ASSERT_TRUE(waitFor([&] { return standInRuns(install_.records()).size() == 2; }))
      << launcher->description();
  // Killed at the end of its grace period (it ignores SIGTERM), before the new one started.
  EXPECT_TRUE(leftover->waitUntilEnded(testing::kEventDeadline)) << launcher->description();
  EXPECT_TRUE(testing::processGone(left));
  testing::closeWindowAndExpectExit(*launcher);
}

// Two launchers on one home that do not see each other: each on a session bus of its own (a
// terminal with its own bus, two logins), or the second on none. The second leaves the game
// that the first plays running; it used to end it unasked.
TEST_F(LauncherEndToEnd, ASecondLauncherOnAnotherBusLeavesTheFirstOnesGameRunning) {
  if (std::string_view(QLF_DBUS_RUN_SESSION).ends_with("NOTFOUND")) {
    GTEST_SKIP() << "skipped: needs dbus-run-session";
  }
  struct Case {
    const char* name;
    bool secondOnABus;
  };
  for (const Case& c : {Case{"two buses", true}, Case{"a bus and none", false}}) {
    SCOPED_TRACE(c.name);
    fs::remove_all(install_.records());
    const auto onItsOwnBus = [&](bool bus, const fs::path& errors) {
      std::vector<std::string> arguments{"--", install_.executable().string()};
      return bus ? std::make_unique<LauncherProcess>(QLF_DBUS_RUN_SESSION, arguments, errors)
                 : std::make_unique<LauncherProcess>(install_.executable(),
                                                     std::vector<std::string>{}, errors);
    };
    auto first = onItsOwnBus(true, install_.root() / "first.stderr");
    const auto run = firstRun(*first);
    ASSERT_NE(run.pid, -1) << first->description();
    ASSERT_TRUE(waitFor([] { return testing::mappedWindowsTitled("Quillfen") == 1; }))
        << first->description();
    auto second = onItsOwnBus(c.secondOnABus, install_.root() / "second.stderr");
    ASSERT_TRUE(waitFor([] { return testing::mappedWindowsTitled("Quillfen") == 2; }))
        << second->description();
    // The second one's start has been decided by the time its window shows (before it, with a
    // bus; right after it without one); ending the first one's game would take it some 100 ms
    // more. A slow machine can only let that slip through these 2 s, never fail a sound
    // launcher.
    EXPECT_FALSE(waitFor(
        [&] { return run.terminated() || testing::entryNames(install_.records()).size() > 1; },
        std::chrono::seconds(2)))
        << "the second launcher ended the first one's game\n"
        << first->description() << "\n"
        << second->description();
    EXPECT_FALSE(testing::processGone(run.pid));
    ASSERT_TRUE(testing::closeWindowsTitled("Quillfen"));
    for (auto* launcher : {first.get(), second.get()}) {
      ASSERT_TRUE(waitFor([&] { return launcher->exitStatus().has_value(); }))
          << launcher->description();
      EXPECT_EQ(launcher->exitStatus(), 0) << launcher->description();
    }
    EXPECT_TRUE(waitFor([&] { return testing::processGone(run.pid); }));
  }
}

TEST_F(LauncherEndToEnd, TheEmulatorsEndLeavesTheLauncherRunning) {
  install_.environment().set("QLF_STANDIN_MODE", "exit");
  auto launcher = start();
  const auto run = firstRun(*launcher);
  ASSERT_TRUE(waitFor([&] { return testing::processGone(run.pid); })) << launcher->description();
  // Gone means reaped, and a launcher that ended with its emulator would do so from the handler
  // that its main loop runs right after the reap: within microseconds, so 300 ms is plenty even
  // on a loaded machine, where a fault could only slip through, never show where there is none.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_FALSE(launcher->exitStatus().has_value()) << launcher->description();
  EXPECT_EQ(testing::mappedWindowsTitled("Quillfen"), 1) << launcher->description();
  testing::closeWindowAndExpectExit(*launcher);
}

// --help and --version print and end, and anything else given is refused: never a window or an
// emulator, and none of GTK's own options.
TEST_F(LauncherEndToEnd, TheCommandLineHelpsAndRefusesWithoutAWindow) {
  struct Case {
    std::vector<std::string> arguments;
    int status;
    std::string printed;  // the start of its standard output, or of its errors when it fails
  };
  const Case cases[] = {
      {{"--help"}, 0, "Usage: quillfen [OPTION]\n"},
      {{"-h"}, 0, "Usage: quillfen [OPTION]\n"},
      {{"--version"}, 0, "quillfen " QLF_VERSION "\nEngine: "},
      {{"--gapplication-service"}, 2, "quillfen: unknown option '--gapplication-service'\n"},
      {{"some-file.txt"}, 2, "quillfen: takes no arguments, but was given 'some-file.txt'\n"},
      {{"--help", "--version"}, 2, "quillfen: takes one option at most\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments.front());
    const auto [status, printed] = runToTheEnd(c.arguments);
    EXPECT_EQ(status, c.status);
    EXPECT_EQ(printed.rfind(c.printed, 0), 0u) << printed;
    EXPECT_TRUE(standInRuns(install_.records()).empty());
    EXPECT_EQ(testing::mappedWindowsTitled("Quillfen"), 0);
  }
}

// --version names the engine that a start would run now, with the engine's own version line,
// and the launcher's licence: the install's engine, else one on PATH, else none.
TEST_F(LauncherEndToEnd, TheVersionNamesTheEngineAStartWouldRun) {
  const std::string about =
      "Copyright (C) 2026 Quillfen\n"
      "License GPL-2.0-or-later: GNU GPL version 2 or later "
      "<https://www.gnu.org/licenses/old-licenses/gpl-2.0.html>.\n"
      "This is free software: you are free to change and redistribute it.\n"
      "There is NO WARRANTY, to the extent permitted by law.\n";
  const std::string standInLine = "DOSBox-X version stand-in, the launcher tests' own emulator.\n";
  const fs::path onPath = install_.systemPrograms() / "dosbox";
  install_.environment().set("PATH", install_.systemPrograms().string());
  struct Case {
    const char* name;
    std::function<void()> change;
    std::string printed;
  };
  const Case cases[] = {
      {"the install's own", [] {},
       "quillfen " QLF_VERSION "\nEngine: " + install_.engine().string() + "\n" + standInLine +
           about},
      {"one on PATH",
       [&] {
         fs::remove(install_.engine());
         fs::create_symlink(testing::standInEmulator(), onPath);
       },
       "quillfen " QLF_VERSION "\nEngine: " + onPath.string() + "\n" + standInLine + about},
      {"one that prints no version",
       [&] {
         fs::remove(onPath);  // the link, not the stand-in it leads to
         testing::writeFile(onPath, "#!/bin/sh\nexit 0\n");
         testing::makeExecutable(onPath);
       },
       "quillfen " QLF_VERSION "\nEngine: " + onPath.string() + "\n(it printed no version line)\n" +
           about},
      {"none", [&] { fs::remove(onPath); },
       "quillfen " QLF_VERSION
       "\nEngine: none (no Engine/dosbox-x in the install, no dosbox-x or dosbox on PATH)\n" +
           about},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.change();
    const auto [status, printed] = runToTheEnd({"--version"});
    EXPECT_EQ(status, 0);
    EXPECT_EQ(printed, c.printed);
  }
  EXPECT_TRUE(standInRuns(install_.records()).empty());
}

// With its catalogues installed beside it, the launcher answers in the user's language; without
// a display it says so in that language too.
TEST_F(LauncherEndToEnd, TheCommandLineSpeaksTheUsersLanguage) {
  install_.installCatalogues();
  struct Case {
    const char* language;
    std::vector<std::string> arguments;
    int status;
    std::string printed;  // the start of its standard output, or of its errors when it fails
  };
  const Case cases[] = {
      {"de", {"--help"}, 0, "Aufruf: quillfen [OPTION]\nSpielt das DOS-Spiel Quillfen"},
      {"de",
       {"--bogus"},
       2,
       "quillfen: unbekannte Option \u201e--bogus\u201c\n\u201equillfen --help\u201c zeigt "
       "weitere Informationen.\n"},
      {"fr", {"--help", "-h"}, 2, "quillfen\u00a0: accepte au plus une option\n"},
      {"he",
       {"x"},
       2,
       "quillfen: \u05d0\u05d9\u05e0\u05d5 \u05de\u05e7\u05d1\u05dc "
       "\u05d0\u05e8\u05d2\u05d5\u05de\u05e0\u05d8\u05d9\u05dd, \u05d0\u05da "
       "\u05e7\u05d9\u05d1\u05dc \u201ex\u201d\n"},
      {"de", {}, 1, "quillfen: Anzeige kann nicht ge\u00f6ffnet werden."},
      {"en", {"--help"}, 0, "Usage: quillfen [OPTION]\n"},
      {"es", {"--bogus"}, 2, "quillfen: unknown option '--bogus'\n"},
  };
  install_.environment().set("LANG", "C.UTF-8");
  install_.environment().unset("LC_ALL");
  install_.environment().unset("LC_MESSAGES");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.language + (c.arguments.empty() ? std::string() : " " + c.arguments.front()));
    install_.environment().set("LANGUAGE", c.language);
    testing::ScopedEnvironment noDisplay;
    if (c.arguments.empty()) {
      noDisplay.unset("DISPLAY");
      noDisplay.unset("WAYLAND_DISPLAY");
    }
    const auto [status, printed] = runToTheEnd(c.arguments);
    EXPECT_EQ(status, c.status);
    EXPECT_EQ(printed.rfind(c.printed, 0), 0u) << printed;
    EXPECT_TRUE(standInRuns(install_.records()).empty());
  }
}

// A terminal in a Latin-1 locale gets the texts in Latin-1, a letter that it lacks as "?".
TEST_F(LauncherEndToEnd, TheCommandLineWritesInTheTerminalsCharset) {
  install_.installCatalogues();
  testing::TempFolder locales;
  if (!testing::makeLatin1FrenchLocale(locales.path())) {
    GTEST_SKIP() << "skipped: localedef cannot make fr_FR.ISO-8859-1 (the locales package)";
  }
  install_.environment().set("LOCPATH", locales.path().string());
  install_.environment().set("LANG", "fr_FR.ISO-8859-1");
  install_.environment().set("LANGUAGE", "fr");
  install_.environment().unset("LC_ALL");
  install_.environment().unset("LC_MESSAGES");
  const auto [status, printed] = runToTheEnd({"--bogus"});
  EXPECT_EQ(status, 2);
  // The no-break space before the colon is 0xA0 in Latin-1, the guillemets 0xAB and 0xBB.
  EXPECT_EQ(printed.rfind("quillfen\xA0: option inconnue \xAB\xA0--bogus\xA0\xBB", 0), 0u)
      << printed;
}

// Ctrl+Q and Ctrl+W, typed into the window, close it as its close button does.
TEST_F(LauncherEndToEnd, ControlQAndControlWCloseTheWindowAndStopTheEmulator) {
  for (const char* keys : {"ctrl+q", "ctrl+w"}) {
    SCOPED_TRACE(keys);
    fs::remove_all(install_.records());
    auto launcher = start();
    const auto run = firstRun(*launcher);
    ASSERT_TRUE(waitFor([] { return testing::mappedWindowsTitled("Quillfen") == 1; }));
    LauncherProcess typing(
        "/usr/bin/xdotool",
        {"search", "--onlyvisible", "--name", "^Quillfen$", "windowfocus", "--sync", "key", keys},
        install_.root() / "xdotool.stderr");
    // (xdotool may fail on the key's release: by then the window it typed into has gone.)
    ASSERT_TRUE(waitFor([&] { return typing.exitStatus().has_value(); })) << typing.description();
    ASSERT_TRUE(waitFor([&] { return launcher->exitStatus().has_value(); }))
        << launcher->description() << "\nxdotool: " << typing.description();
    EXPECT_EQ(launcher->exitStatus(), 0) << launcher->description();
    EXPECT_TRUE(waitFor([&] { return run.terminated() && testing::processGone(run.pid); }))
        << launcher->description();
  }
}

TEST_F(LauncherEndToEnd, WithoutADisplayItSaysSoAndFails) {
  install_.environment().unset("DISPLAY");
  install_.environment().unset("WAYLAND_DISPLAY");
  auto launcher = start();
  ASSERT_TRUE(waitFor([&] { return launcher->exitStatus().has_value(); }))
      << launcher->description();
  EXPECT_EQ(launcher->exitStatus(), 1) << launcher->description();
  EXPECT_NE(readFile(errors()).find("quillfen: cannot open a display"), std::string::npos)
      << launcher->description();
  EXPECT_TRUE(standInRuns(install_.records()).empty());
}

// The stand-in reaches drive C only as DOSBox-X does: through the mount paths' bytes re-read in
// code page 437. Every install and home folder must still get the game started, and the game's
// writes into the player's drive-c.
TEST(LauncherDriveC, TheGameIsReachedFromAnyInstallAndItsWritesLandInDriveC) {
  for (const auto& c : testing::unusualInstallPlaces()) {
    SCOPED_TRACE(c.name);
    testing::LauncherInstall install(c.install, c.data);
    install.environment().set("QLF_STANDIN_SAVE", "SAVED.TXT");
    install.installLauncher(QLF_LAUNCHER);
    const fs::path game = install.resources() / "dos";
    const auto shipped = testing::entryNames(game);

    LauncherProcess launcher(install.executable(), {}, install.root() / "launcher.stderr");
    ASSERT_TRUE(waitFor([&] { return !standInRuns(install.records()).empty(); }))
        << launcher.description();
    const auto run = standInRuns(install.records()).front();
    EXPECT_TRUE(run.mounted());
    ASSERT_TRUE(run.reachedGame().has_value()) << *run.config();
    EXPECT_TRUE(fs::equivalent(*run.reachedGame(), game / "QLF.BAT"));
    ASSERT_TRUE(run.reachedOverlay().has_value()) << *run.config();
    EXPECT_TRUE(fs::equivalent(*run.reachedOverlay(), install.driveC()));
    EXPECT_EQ(readFile(install.driveC() / "SAVED.TXT"), "saved by the game\r\n");
    EXPECT_EQ(testing::entryNames(game), shipped);
    if (c.name == std::string_view("ASCII") || c.name == std::string_view("blanks")) {
      // An ASCII install is mounted as it is, by its own path.
      const std::string autoexec = "[autoexec]\n@echo off\nmount c \"" + game.string() +
                                   "\" >NUL\nmount -t overlay c \"" + install.driveC().string() +
                                   "\" >NUL\nc:\nQLF.BAT";
      EXPECT_EQ(run.config()->substr(run.config()->size() - autoexec.size()), autoexec);
    }
    testing::closeWindowAndExpectExit(launcher);
  }
}

// Files in a folder and below it.
std::size_t filesBelow(const fs::path& folder) {
  std::size_t count = 0;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(folder, ec);
       !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    count += it->is_regular_file() ? 1 : 0;
  }
  return count;
}

// Whether a process has an OpenGL library or driver mapped.
bool mapsOpenGl(pid_t pid) {
  const std::string maps = testing::readFile("/proc/" + std::to_string(pid) + "/maps");
  for (const char* library : {"/libGL", "/libEGL", "_dri.so"}) {
    if (maps.find(library) != std::string::npos) {
      return true;
    }
  }
  return false;
}

// The launcher draws its own window with GTK's software renderer unless the user chose another,
// and then lets GDK set up no OpenGL at all: nothing is mapped of it. GTK's GL renderer compiles
// its shaders at the first frame, which fills a fresh shader cache; the software renderer compiles
// none. Either way the emulator gets exactly the environment that the launcher was started with,
// plus the variables for its own window, never the launcher's choices for itself.
TEST_F(LauncherEndToEnd, TheRendererChoiceStaysTheLaunchersOwn) {
  std::map<std::string, std::size_t> shaderCacheFiles;
  for (const std::string userChoice : {"", "gl"}) {
    SCOPED_TRACE(userChoice.empty() ? "none" : userChoice);
    if (userChoice.empty()) {
      install_.environment().unset("GSK_RENDERER");
    } else {
      install_.environment().set("GSK_RENDERER", userChoice);
    }
    install_.environment().unset("GDK_DEBUG");
    install_.environment().unset("GDK_DISABLE");
    const fs::path cache = install_.root() / ("cache-" + userChoice);
    install_.environment().set("XDG_CACHE_HOME", cache.string());
    install_.environment().set("QLF_TEST_MARK", "a value with blanks = and \xC3\xA9");
    std::vector<std::string> expected = processEnvironment();
    // The first start is windowed here, by OpenGL: no framebuffer setting.
    expected.insert(expected.end(), {"SDL_VIDEO_X11_WMCLASS=org.quillfen.Launcher",
                                     "SDL_VIDEO_WAYLAND_WMCLASS=org.quillfen.Launcher"});
    fs::remove_all(install_.records());
    auto launcher = start();
    const auto run = firstRun(*launcher);
    EXPECT_EQ(run.environment(), expected);
    EXPECT_EQ(mapsOpenGl(launcher->pid()), !userChoice.empty()) << launcher->description();
    testing::closeWindowAndExpectExit(*launcher);
    shaderCacheFiles[userChoice] = filesBelow(cache);
  }
  EXPECT_LT(shaderCacheFiles[""] + 10, shaderCacheFiles["gl"]);
}

// Reading the saved choice must not wait on, or read without bound, whatever is at its place.
TEST_F(LauncherEndToEnd, APreferenceThatIsNotASmallFileStartsTheFirstSizeWithoutWaiting) {
  struct Case {
    const char* name;
    std::function<void(const fs::path&)> make;
  };
  std::vector<int> sockets;
  const Case cases[] = {
      {"pipe", [](const fs::path& at) { ASSERT_EQ(::mkfifo(at.c_str(), 0600), 0); }},
      {"socket",
       [&sockets](const fs::path& at) {
         sockets.push_back(testing::listeningSocketAt(at));
         ASSERT_GE(sockets.back(), 0) << at;
       }},
      {"link to /dev/zero", [](const fs::path& at) { fs::create_symlink("/dev/zero", at); }},
      {"oversized file",
       [](const fs::path& at) {
         testing::writeFile(at, "[Preferences]\nqlf.game.screenScaleIndex=1\n# " +
                                    std::string(1 << 20, 'x') + "\n");
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(install_.records());
    fs::remove_all(install_.preferencesFile().parent_path());
    fs::create_directories(install_.preferencesFile().parent_path());
    c.make(install_.preferencesFile());
    auto launcher = start();
    EXPECT_EQ(firstRun(*launcher).arguments(), install_.windowedArguments(kFirstFactor));
    testing::closeWindowAndExpectExit(*launcher);
  }
  for (const int fd : sockets) {
    ::close(fd);
  }
}

TEST_F(LauncherEndToEnd, StartedWithItsStandardStreamsClosedItPutsNullDevicesThere) {
  auto launcher =
      std::make_unique<LauncherProcess>(install_.executable(), std::vector<std::string>{}, errors(),
                                        LauncherProcess::Streams::closed);
  const auto run = firstRun(*launcher);
  EXPECT_EQ(run.arguments(), install_.windowedArguments(kFirstFactor));
  const auto target = [](pid_t process, int stream) {
    std::error_code ec;
    return fs::read_symlink(
        fs::path("/proc") / std::to_string(process) / "fd" / std::to_string(stream), ec);
  };
  for (const int stream : {0, 1, 2}) {
    EXPECT_EQ(target(launcher->pid(), stream), "/dev/null") << "launcher, descriptor " << stream;
  }
  // The emulator's standard error and output pass through the launcher (which keeps its last
  // error line) into its log.
  EXPECT_EQ(target(run.pid, 0), "/dev/null");
  EXPECT_EQ(target(run.pid, 1).string().rfind("pipe:", 0), 0u) << target(run.pid, 1);
  EXPECT_EQ(target(run.pid, 2), target(run.pid, 1));
  testing::closeWindowAndExpectExit(*launcher);
}

std::optional<fs::path> installedDosbox() {
  for (const char* name : {"dosbox-x", "dosbox"}) {
    for (const char* folder : {"/usr/local/bin", "/usr/bin", "/bin"}) {
      const fs::path candidate = fs::path(folder) / name;
      if (::access(candidate.c_str(), X_OK) == 0) {
        return candidate;
      }
    }
  }
  return std::nullopt;
}

TEST_F(LauncherEndToEnd, ARealDosboxRunsTheGamesBatchFile) {
  const auto dosbox = installedDosbox();
  if (!dosbox) {
    GTEST_SKIP() << "neither dosbox-x nor dosbox is installed";
  }
  fs::remove(install_.engine());
  fs::create_symlink(*dosbox, install_.engine());
  const fs::path marker = install_.resources() / "dos" / "MARKER.TXT";
  testing::writeFile(install_.resources() / "dos" / "QLF.BAT",
                     "@echo off\r\necho launched > MARKER.TXT\r\nexit\r\n");
  auto launcher = start();
  ASSERT_TRUE(waitFor([&] { return fs::exists(marker); }, std::chrono::seconds(60)))
      << launcher->description();
  // The batch file's exit ends the emulator (the launcher reaps it); the launcher stays.
  EXPECT_TRUE(
      waitFor([&] { return childrenOf(launcher->pid()).empty(); }, std::chrono::seconds(60)))
      << "the emulator did not end after the batch file's exit; " << launcher->description();
  EXPECT_FALSE(launcher->exitStatus().has_value()) << launcher->description();
  testing::closeWindowAndExpectExit(*launcher);
}

}  // namespace
}  // namespace quillfen
