// The real emulator as the engine, when QLF_TEST_DOSBOX_X names a DOSBox-X executable: what the
// stand-in models is checked against the program that it stands in for.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <set>
#include <thread>

#include "core/screen_size.h"
#include "tests/e2e/launcher_process.h"
#include "tests/e2e/png_file.h"
#include "tests/e2e/x11_windows.h"
#include "tests/support/controller_harness.h"
#include "tests/support/fault_install.h"

namespace quillfen {
namespace {

namespace fs = std::filesystem;
using testing::readFile;
using testing::waitFor;
using testing::writeFile;

const std::string kStopped = "DOSBox stopped. Click Play to launch again.";
const std::string kGameWindow = "Quillfen - DOSBox-X";
constexpr std::chrono::seconds kEmulatorStart{60};

std::optional<fs::path> realDosboxX() {
  const char* named = std::getenv("QLF_TEST_DOSBOX_X");
  if (named == nullptr || named[0] == '\0') {
    return std::nullopt;
  }
  return fs::absolute(named);
}

// A batch file that leaves a mark on drive C and then keeps a DOS program running, the case in
// which DOSBox-X would ask before it quits.
constexpr std::string_view kWaitingGame =
    "@echo off\r\necho running > RUN.TXT\r\nchoice /c:yn Waiting\r\n";

// Waits for the game's mark on drive C. An emulator that ends first (one that cannot reach the
// display, say) fails at once, not after the whole wait; what it printed is in the log above.
::testing::AssertionResult gameStarted(const fs::path& mark) {
  waitFor([&] { return fs::exists(mark) || testing::liveChildren().empty(); }, kEmulatorStart);
  if (fs::exists(mark)) {
    return ::testing::AssertionSuccess();
  }
  if (testing::liveChildren().empty()) {
    return ::testing::AssertionFailure()
           << "the emulator ended before the game wrote " << mark << " (its output is above)";
  }
  return ::testing::AssertionFailure()
         << "the game wrote no " << mark << " within " << kEmulatorStart.count() << " s";
}

class RealDosboxX : public ::testing::Test {
 protected:
  void SetUp() override {
    dosbox_ = realDosboxX();
    if (!dosbox_) {
      GTEST_SKIP() << "skipped: set QLF_TEST_DOSBOX_X to a DOSBox-X executable to run the "
                      "real-emulator tests (scripts/test does when ../shared/dosbox-x is there)";
    }
    ASSERT_EQ(::access(dosbox_->c_str(), X_OK), 0) << *dosbox_ << " is not executable";
  }
  void TearDown() override {
    // A failed test must not leave an emulator behind.
    for (const pid_t child : testing::liveChildren()) {
      ::kill(-child, SIGKILL);  // each emulator leads a group of its own
      ::kill(child, SIGKILL);
    }
    waitFor([] { return testing::zombieChildren().empty(); });
  }
  void useRealEngine(testing::LauncherInstall& install) const {
    fs::remove(install.engine());
    fs::create_symlink(*dosbox_, install.engine());
  }
  // For a launcher run by another user, who may not reach the engine where it lies (inside a
  // private folder, say): a copy of its own in the install.
  void copyRealEngine(testing::LauncherInstall& install) const {
    fs::remove(install.engine());
    fs::copy_file(*dosbox_, install.engine());
    fs::permissions(install.engine(), fs::perms(0755));
  }

  std::optional<fs::path> dosbox_;
};

// From a non-ASCII install whose game folder the player may not write to, as a player (an
// unprivileged user when the test runs as root) with a non-ASCII home.
TEST_F(RealDosboxX, TheGamesWritesLandInDriveCFromAReadOnlyNonAsciiInstall) {
  testing::FaultInstall install("pr\xC3\xA9 fix \xC3\xBCn\xC3\xAF", "h\xC3\xB6me/.local/share");
  copyRealEngine(install);
  const fs::path game = install.resources() / "dos";
  writeFile(game / "QLF.BAT",
            "@echo off\r\necho saved > SAVED.TXT\r\ntype QLF.BAT > COPY.TXT\r\nexit\r\n");
  fs::permissions(game, fs::perms(0555));
  // The player's own process must reach the X server of the test too.
  if (const char* authority = std::getenv("XAUTHORITY"); authority != nullptr && ::geteuid() == 0) {
    fs::copy_file(authority, install.root() / ".Xauthority");
    install.environment().set("XAUTHORITY", (install.root() / ".Xauthority").string());
  }

  const auto output =
      install.runProbe({"play", "await=" + (install.driveC() / "COPY.TXT").string()});
  EXPECT_TRUE(output.awaited()) << "the probe ended with exit status " << output.exitStatus
                                << "; what it printed:\n"
                                << output.text;
  EXPECT_EQ(readFile(install.driveC() / "SAVED.TXT"), "saved\r\n");
  // Read through the overlay from the game folder beneath it (the copy may still be in writing
  // when it first shows).
  EXPECT_TRUE(waitFor([&] {
    return readFile(install.driveC() / "COPY.TXT") == readFile(game / "QLF.BAT");
  })) << readFile(install.driveC() / "COPY.TXT");
  EXPECT_EQ(testing::entryNames(game), std::vector<std::string>{"QLF.BAT"});
  fs::permissions(game, fs::perms::owner_all);
}

// The installs and homes of the end-to-end tests, with the real emulator: each reaches the game,
// and the game's writes land in the player's drive-c, never in the install.
TEST_F(RealDosboxX, TheGameIsReachedFromEveryInstallAndItsWritesLandInDriveC) {
  for (const auto& c : testing::unusualInstallPlaces()) {
    SCOPED_TRACE(c.name);
    testing::LauncherInstall install(c.install, c.data);
    useRealEngine(install);
    const fs::path game = install.resources() / "dos";
    writeFile(game / "QLF.BAT", "@echo off\r\necho saved > SAVED.TXT\r\nexit\r\n");
    testing::ControllerHarness harness(install);
    harness.controller().playGame();
    ASSERT_NE(harness.controller().process(), nullptr) << harness.status();
    ASSERT_TRUE(gameStarted(install.driveC() / "SAVED.TXT"));
    // The game's exit ends the emulator, as a normal stop; its file is complete by then.
    EXPECT_EQ(harness.runExitBlock(), 1);
    EXPECT_EQ(harness.status(), kStopped);
    EXPECT_EQ(readFile(install.driveC() / "SAVED.TXT"), "saved\r\n");
    EXPECT_EQ(testing::entryNames(game), std::vector<std::string>{"QLF.BAT"});
  }
}

std::string hexByte(char byte) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%02X", static_cast<unsigned char>(byte));
  return text;
}

// Control bytes in a mount path, which DOSBox-X reads wrong: with some the overlay is not mounted
// and the game writes into the install, with others its writes fail, and in the game folder's
// path it finds no QLF.BAT. Each must still reach the game, with its writes in drive-c.
TEST_F(RealDosboxX, AControlByteInAFolderPathStillLeadsTheGamesWritesToDriveC) {
  struct Case {
    std::string name;
    std::string install;
    std::string data;
  };
  std::vector<Case> cases;
  for (const char byte : {'\x01', '\x07', '\x08', '\x09', '\x0B', '\x0C', '\x1B', '\x1F', '\x7F'}) {
    const std::string hex = hexByte(byte);
    cases.push_back({"data folder " + hex, "app", std::string("da") + byte + "ta"});
  }
  for (const char byte : {'\x01', '\x09'}) {
    cases.push_back({"install " + hexByte(byte), std::string("ap") + byte + "p", "data"});
  }
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing::LauncherInstall install(c.install, c.data);
    useRealEngine(install);
    const fs::path game = install.resources() / "dos";
    writeFile(game / "QLF.BAT", "@echo off\r\necho saved > SAVED.TXT\r\nexit\r\n");
    testing::ControllerHarness harness(install);
    harness.controller().playGame();
    ASSERT_NE(harness.controller().process(), nullptr) << harness.status();
    // Where the game's write went, or that the emulator is still waiting at its prompt (a game it
    // cannot find) or ended without one (a write that failed).
    const bool ended = waitFor(
        [&] {
          return fs::exists(install.driveC() / "SAVED.TXT") || fs::exists(game / "SAVED.TXT") ||
                 testing::liveChildren().empty();
        },
        std::chrono::seconds(30));
    EXPECT_TRUE(fs::exists(install.driveC() / "SAVED.TXT"))
        << (fs::exists(game / "SAVED.TXT") ? "the write landed in the install"
            : ended                        ? "the write was lost"
                                           : "the game was not reached");
    EXPECT_EQ(testing::entryNames(game), std::vector<std::string>{"QLF.BAT"});
    harness.controller().stopGame();
    harness.runExitBlock();
  }
}

TEST_F(RealDosboxX, StopEndsAnEmulatorInWhichADosProgramRuns) {
  testing::LauncherInstall install("\xD0\xB8\xD0\xB3\xD1\x80\xD1\x8B");
  useRealEngine(install);
  writeFile(install.resources() / "dos" / "QLF.BAT", std::string(kWaitingGame));
  testing::ControllerHarness harness(install);
  harness.controller().playGame();
  ASSERT_NE(harness.controller().process(), nullptr) << harness.status();
  ASSERT_TRUE(gameStarted(install.driveC() / "RUN.TXT"));

  const pid_t emulator = harness.controller().process()->processIdentifier();
  harness.controller().stopGame();
  EXPECT_EQ(harness.runExitBlock(), 1);
  EXPECT_EQ(harness.status(), kStopped);
  EXPECT_TRUE(testing::processGone(emulator));
}

// A real failure is told with DOSBox-X's own reason, never one of the log lines it writes before
// it; a crash that leaves no reason names the log, which holds everything it wrote.
TEST_F(RealDosboxX, AFailureIsToldWithItsOwnReasonAndACrashNamesTheLog) {
  testing::LauncherInstall install;
  useRealEngine(install);
  writeFile(install.resources() / "dos" / "QLF.BAT", std::string(kWaitingGame));
  {
    // Without a display its SDL cannot start.
    testing::ScopedEnvironment noDisplay;
    noDisplay.unset("DISPLAY");
    noDisplay.unset("WAYLAND_DISPLAY");
    testing::ControllerHarness harness(install);
    harness.controller().playGame();
    ASSERT_NE(harness.controller().process(), nullptr) << harness.status();
    EXPECT_EQ(harness.runExitBlock(), 1);
    EXPECT_EQ(harness.status(),
              "DOSBox stopped with an error (exit status 1): E_Exit: Can't init SDL x11 not "
              "available. Click Play to launch again.");
    const std::string log = testing::readFile(install.emulatorLog());
    EXPECT_NE(log.find("\nLOG: "), std::string::npos) << log;
    EXPECT_NE(log.find("\nE_Exit: Can't init SDL x11 not available"), std::string::npos) << log;
  }
  testing::ControllerHarness harness(install);
  harness.controller().playGame();
  ASSERT_NE(harness.controller().process(), nullptr) << harness.status();
  ASSERT_TRUE(gameStarted(install.driveC() / "RUN.TXT"));
  ::kill(harness.controller().process()->processIdentifier(), SIGSEGV);
  EXPECT_EQ(harness.runExitBlock(), 1);
  EXPECT_EQ(harness.status(),
            "DOSBox stopped with an error (signal 11, Segmentation fault). Its "
            "full log is in " +
                install.emulatorLog().string() + ". Click Play to launch again.");
  EXPECT_NE(testing::readFile(install.emulatorLog()).find("LOG: "), std::string::npos);
  EXPECT_NE(testing::readFile(install.logFolder() / "dosbox.1.log").find("E_Exit: "),
            std::string::npos);
}

// DOSBox-X ignores SIGTERM while its key mapper is open (F12+M): Stop must still end it, within
// the grace period, and Play must not start a second one beside it.
TEST_F(RealDosboxX, StopEndsAnEmulatorWhoseKeyMapperIsOpen) {
  testing::LauncherInstall install;
  useRealEngine(install);
  install.savePreference(0);
  writeFile(install.resources() / "dos" / "QLF.BAT", std::string(kWaitingGame));
  testing::ControllerHarness harness(install);
  harness.controller().playGame();
  ASSERT_NE(harness.controller().process(), nullptr) << harness.status();
  ASSERT_TRUE(gameStarted(install.driveC() / "RUN.TXT"));
  // The game's window once it has settled (the emulator sizes it as it starts).
  std::optional<testing::WindowPlace> game;
  ASSERT_TRUE(waitFor([&] {
    const auto before = testing::placeOfWindowTitled(kGameWindow);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    game = testing::placeOfWindowTitled(kGameWindow);
    return before && game && before->width == game->width && before->height == game->height;
  }));

  // The player presses F12+M in the game window: the mapper takes the window over.
  testing::LauncherProcess keys(
      "/usr/bin/xdotool",
      {"search", "--onlyvisible", "--name", kGameWindow, "windowfocus", "--sync", "key", "F12+m"},
      install.root() / "xdotool.stderr");
  ASSERT_TRUE(waitFor([&] { return keys.exitStatus().has_value(); }));
  ASSERT_EQ(keys.exitStatus(), 0) << keys.description();
  ASSERT_TRUE(waitFor([&] {
    const auto now = testing::placeOfWindowTitled(kGameWindow);
    return now && (now->width != game->width || now->height != game->height);
  })) << "the key mapper did not open";

  const pid_t emulator = harness.controller().process()->processIdentifier();
  const auto asked = std::chrono::steady_clock::now();
  harness.controller().stopGame();
  EXPECT_EQ(harness.runExitBlock(), 1);
  EXPECT_EQ(harness.status(), kStopped);
  EXPECT_TRUE(testing::processGone(emulator));
  // It did ignore SIGTERM: only the kill at the end of the grace period ended it.
  EXPECT_GE(std::chrono::steady_clock::now() - asked, kTerminationGrace);
}

// Started through a wrapper script that does not exec (as a publisher may ship one), Stop still
// ends the emulator: its window goes, and the next Play shows exactly one game window.
TEST_F(RealDosboxX, StopEndsAnEmulatorStartedThroughAWrapperThatDoesNotExec) {
  testing::LauncherInstall install;
  fs::remove(install.engine());
  writeFile(install.engine(), "#!/bin/sh\n\"" + dosbox_->string() + "\" \"$@\"\necho\n");
  testing::makeExecutable(install.engine());
  writeFile(install.resources() / "dos" / "QLF.BAT", std::string(kWaitingGame));
  testing::ControllerHarness harness(install);
  harness.controller().playGame();
  ASSERT_NE(harness.controller().process(), nullptr) << harness.status();
  ASSERT_TRUE(gameStarted(install.driveC() / "RUN.TXT"));
  ASSERT_TRUE(waitFor([] { return testing::mappedWindowsTitled(kGameWindow) == 1; }));

  harness.controller().stopGame();
  EXPECT_GE(harness.runExitBlock(), 1);
  EXPECT_EQ(harness.status(), kStopped);
  EXPECT_TRUE(waitFor([] { return testing::mappedWindowsTitled(kGameWindow) == 0; }))
      << "the game window stayed after Stop";

  fs::remove(install.driveC() / "RUN.TXT");
  harness.controller().playGame();
  ASSERT_TRUE(harness.finishPendingStart()) << harness.status();
  ASSERT_TRUE(gameStarted(install.driveC() / "RUN.TXT"));
  EXPECT_TRUE(waitFor([] { return testing::mappedWindowsTitled(kGameWindow) == 1; }));
  harness.controller().stopGame();
  EXPECT_GE(harness.runExitBlock(), 1);
  EXPECT_TRUE(waitFor([] { return testing::mappedWindowsTitled(kGameWindow) == 0; }));
}

TEST_F(RealDosboxX, ASizeChangeWhileItRunsLeavesExactlyOneEmulator) {
  testing::LauncherInstall install;
  useRealEngine(install);
  writeFile(install.resources() / "dos" / "QLF.BAT", std::string(kWaitingGame));
  testing::ControllerHarness harness(install);
  harness.controller().playGame();
  ASSERT_TRUE(gameStarted(install.driveC() / "RUN.TXT"));
  const pid_t first = harness.controller().process()->processIdentifier();
  fs::remove(install.driveC() / "RUN.TXT");

  harness.choose(1);
  // The new one starts once the old one has gone, and its end, told meanwhile, changes nothing.
  ASSERT_TRUE(harness.finishPendingStart()) << harness.status();
  ASSERT_NE(harness.controller().process(), nullptr) << harness.status();
  const pid_t second = harness.controller().process()->processIdentifier();
  EXPECT_NE(second, first);
  EXPECT_EQ(testing::liveChildren(), std::vector<pid_t>{second});
  ASSERT_TRUE(gameStarted(install.driveC() / "RUN.TXT"));
  harness.queue().drain();
  EXPECT_EQ(harness.controller().process()->processIdentifier(), second);

  harness.controller().stopGame();
  EXPECT_EQ(harness.runExitBlock(), 1);
  EXPECT_EQ(harness.status(), kStopped);
  EXPECT_TRUE(testing::liveChildren().empty());
}

// The game as a player meets it: the built launcher, started with nothing stored on a 1920 × 1080
// desktop with a window manager (run-under-xvfb --screen 1920x1080 --window-manager).
class RealDosboxXOnADesktop : public RealDosboxX {
 protected:
  void SetUp() override {
    RealDosboxX::SetUp();
    if (IsSkipped()) {
      return;
    }
    install_.installLauncher(QLF_LAUNCHER);
    useRealEngine(install_);
  }
  fs::path errors() const { return install_.root() / "launcher.stderr"; }

  testing::LauncherInstall install_;
};

// A game in the 640 × 480 mode of the real one: it switches to it, then waits for a key.
constexpr char kVgaProgram[] = "\xB8\x12\x00\xCD\x10\x31\xC0\xCD\x16\xC3";

// What a command prints on its standard output.
std::string outputOf(const std::string& command) {
  std::string output;
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    char buffer[512];
    while (const std::size_t read = std::fread(buffer, 1, sizeof buffer, pipe)) {
      output.append(buffer, read);
    }
    ::pclose(pipe);
  }
  return output;
}

// On 1920 × 1080 the first size is 1×: at 2× the shipped demo's text mode would make a 1440 × 1114
// window, taller than the screen. Both the demo and a game in 640 × 480 graphics lie inside it.
TEST_F(RealDosboxXOnADesktop, TheGameWindowIsTitledQuillfenAndLiesInsideTheScreen) {
  struct Case {
    const char* name;
    std::function<void()> install;
    PixelSize window;  // its size once placed: the picture at 1× and the menu bar
    // Centred in the screen: the window is placed for its text-mode size, so a game that then
    // switches to smaller graphics keeps the corner, not the middle.
    bool centred;
  };
  const fs::path game = install_.resources() / "dos";
  const Case cases[] = {
      {"the shipped demo, in text mode",
       [&] {
         fs::copy_file(QLF_DEMO_GAME, game / "QLF.BAT", fs::copy_options::overwrite_existing);
       },
       {720, 557},
       true},
      {"a game in 640 × 480 graphics",
       [&] {
         writeFile(game / "VGA.COM", std::string(kVgaProgram, sizeof kVgaProgram - 1));
         writeFile(game / "QLF.BAT", "@echo off\r\nVGA.COM\r\n");
       },
       {640, 497},
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.install();
    testing::LauncherProcess launcher(install_.executable(), {}, errors());
    ASSERT_TRUE(waitFor(
        [&] {
          const auto place = testing::placeOfWindowTitled(kGameWindow);
          return place && place->width == c.window.width && place->height == c.window.height;
        },
        kEmulatorStart))
        << launcher.description() << "\nthe game window: " << [] {
             const auto place = testing::placeOfWindowTitled(kGameWindow);
             return place ? std::to_string(place->width) + " × " + std::to_string(place->height)
                          : std::string("none");
           }();
    const auto place = *testing::placeOfWindowTitled(kGameWindow);
    const auto screen = testing::screenSize();
    ASSERT_EQ(screen.width, 1920);
    ASSERT_EQ(screen.height, 1080);
    EXPECT_GE(place.x - place.frameLeft, 0);
    EXPECT_GE(place.y - place.frameTop, 0);
    EXPECT_LE(place.x + place.width + place.frameRight, screen.width);
    EXPECT_LE(place.y + place.height + place.frameBottom, screen.height);
    if (c.centred) {
      // Give or take the frame that the launcher leaves room for before it knows it.
      const int left = place.x - place.frameLeft;
      const int right = screen.width - (place.x + place.width + place.frameRight);
      const int top = place.y - place.frameTop;
      const int bottom = screen.height - (place.y + place.height + place.frameBottom);
      EXPECT_LE(std::abs(left - right), 48) << left << " to the left, " << right << " to the right";
      EXPECT_LE(std::abs(top - bottom), 48) << top << " above, " << bottom << " below";
    }
    // The game's window belongs to the launcher: the class of its menu entry, for instance and
    // class alike.
    const std::string windowClass = testing::startupWindowClass(QLF_DESKTOP_ENTRY);
    ASSERT_EQ(windowClass, "org.quillfen.Launcher");
    EXPECT_EQ(outputOf("xprop -name '" + kGameWindow + "' WM_CLASS"),
              "WM_CLASS(STRING) = \"" + windowClass + "\", \"" + windowClass + "\"\n");
    testing::closeWindowAndExpectExit(launcher);
  }
}

// With a session bus, as on a desktop, the launcher holds its name before GTK starts and starts
// the game first (run-test's session,desktop).
class RealDosboxXInASession : public RealDosboxXOnADesktop {};

// The launcher's window comes after the game has started, and does not take the keyboard from
// it: once both are shown, the game's window is the active one.
TEST_F(RealDosboxXInASession, TheGameWindowKeepsTheFocusWhenTheLaunchersWindowComes) {
  writeFile(install_.resources() / "dos" / "QLF.BAT", std::string(kWaitingGame));
  testing::LauncherProcess launcher(install_.executable(), {}, errors());
  ASSERT_TRUE(gameStarted(install_.driveC() / "RUN.TXT")) << launcher.description();
  std::string active;
  EXPECT_TRUE(waitFor(
      [&] {
        active = outputOf("xdotool getactivewindow getwindowname 2>/dev/null");
        return testing::mappedWindowsTitled("Quillfen") == 1 &&
               testing::mappedWindowsTitled(kGameWindow) == 1 && active == kGameWindow + "\n";
      },
      kEmulatorStart))
      << "the active window: " << active << launcher.description();
  testing::closeWindowAndExpectExit(launcher);
}

// Lines of text in a console picture: of the 25 rows of text cells below the menu bar at its top,
// those with anything lit (the blinking cursor lies in its line's cell).
int textLinesIn(const testing::WindowImage& image) {
  // Whether any pixel of row `y` is brighter than `level`.
  const auto brighter = [&](int y, std::uint8_t level) {
    for (int x = 0; x < image.width; ++x) {
      const auto* pixel = &image.rgb[static_cast<std::size_t>(y * image.width + x) * 3];
      if (std::max({pixel[0], pixel[1], pixel[2]}) > level) {
        return true;
      }
    }
    return false;
  };
  const auto lit = [&](int y) { return brighter(y, 0x60); };
  const auto dark = [&](int y) { return !brighter(y, 0x10); };
  int top = 0;
  while (top < image.height && !dark(top)) {
    ++top;  // the menu bar
  }
  constexpr int kTextRows = 25;
  std::set<int> litRows;
  for (int y = top; y < image.height; ++y) {
    if (lit(y)) {
      litRows.insert((y - top) * kTextRows / (image.height - top));
    }
  }
  return static_cast<int>(litRows.size());
}

// What the player sees before the game: only what QLF.BAT prints, then DOS's prompt; no banner,
// no commands, no mount reports with the player's folders. QLF_TEST_SCREENSHOT names a PNG file
// to keep the picture in (scripts/screenshot does, for the README).
TEST_F(RealDosboxXOnADesktop, TheGameWindowShowsOnlyWhatTheGamePrints) {
  fs::copy_file(QLF_DEMO_GAME, install_.resources() / "dos" / "QLF.BAT",
                fs::copy_options::overwrite_existing);
  install_.savePreference(0);
  testing::LauncherProcess launcher(install_.executable(), {}, errors());
  // Drawn in full once two pictures a moment apart hold the same lines (the cursor blinks). In
  // front, as after a click on it: the launcher's window may open over it.
  std::optional<testing::WindowImage> shown;
  ASSERT_TRUE(waitFor(
      [&] {
        testing::activateWindowTitled(kGameWindow);
        const auto before = testing::imageOfWindowTitled(kGameWindow);
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        shown = testing::imageOfWindowTitled(kGameWindow);
        return before && shown && textLinesIn(*shown) > 0 &&
               textLinesIn(*before) == textLinesIn(*shown);
      },
      kEmulatorStart))
      << launcher.description();
  if (const char* keep = std::getenv("QLF_TEST_SCREENSHOT"); keep != nullptr && keep[0] != '\0') {
    EXPECT_TRUE(testing::savePng(*shown, keep)) << keep;
  }
  // The demo's four lines of text, then the prompt.
  EXPECT_EQ(textLinesIn(*shown), 5) << [&] {
    // Kept for a look at what else showed.
    const fs::path kept = fs::path(::testing::TempDir()) / "quillfen-game-window.png";
    testing::savePng(*shown, kept);
    return "the picture is in " + kept.string();
  }();
  testing::closeWindowAndExpectExit(launcher);
}

}  // namespace
}  // namespace quillfen
