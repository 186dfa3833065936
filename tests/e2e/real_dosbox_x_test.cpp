// The real emulator as the engine, when QLF_TEST_DOSBOX_X names a DOSBox-X executable: what the
// stand-in models is checked against the program that it stands in for.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <set>
#include <thread>

#include "core/emulator/emulator_command_line.h"
#include "core/emulator/emulator_config.h"
#include "core/emulator/emulator_task.h"
#include "core/emulator/sound_font.h"
#include "core/sizes/screen_size.h"
#include "tests/e2e/launcher_process.h"
#include "tests/e2e/png_file.h"
#include "tests/e2e/x11_windows.h"
#include "tests/support/controller_harness.h"
#include "tests/support/fault_install.h"
#include "tests/support/status_texts.h"

namespace quillfen {
namespace {

namespace fs = std::filesystem;
using testing::readFile;
using testing::waitFor;
using testing::writeFile;

using testing::kStopped;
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
    ASSERT_NE(harness.process(), nullptr) << harness.status();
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
    ASSERT_NE(harness.process(), nullptr) << harness.status();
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

// The game's QLF.BAT, run through the real emulator, overwrites itself with a copy of another
// file or deletes itself (DOSBox-X then writes its own record of the deletion): the next Play
// runs the game's own again, which leaves its mark once more, with the player's copy kept aside
// and named in the log.
TEST_F(RealDosboxX, TheGamesOwnQlfBatStartsAgainAfterItWasOverwrittenOrDeleted) {
  struct Case {
    const char* name;
    // What the game's second batch file does to QLF.BAT.
    std::string change;
    // What drive-c holds for QLF.BAT afterwards, and what the next start's log begins with.
    std::string entry;
    std::string entryBytes;
    bool keepsACopy;
  };
  const std::string mine = "@echo off\r\necho mine> MINE.TXT\r\nexit\r\n";
  const Case cases[] = {
      {"overwritten", "copy MINE.TXT QLF.BAT >NUL", "QLF.BAT", mine, true},
      {"deleted", "del QLF.BAT", ".DBOVERLAY_DEL_QLF.BAT", "empty", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing::LauncherInstall install;
    useRealEngine(install);
    const fs::path game = install.resources() / "dos";
    writeFile(game / "QLF.BAT", "@echo off\r\necho game>> RUNS.TXT\r\nCHANGE.BAT\r\n");
    writeFile(game / "CHANGE.BAT", c.change + "\r\necho done> DONE.TXT\r\nexit\r\n");
    writeFile(game / "MINE.TXT", mine);
    const fs::path done = install.driveC() / "DONE.TXT";
    testing::ControllerHarness harness(install);
    for (int start = 1; start <= 2; ++start) {
      SCOPED_TRACE(start);
      fs::remove(done);
      harness.controller().playGame();
      ASSERT_TRUE(harness.finishPendingStart()) << harness.status();
      ASSERT_NE(harness.process(), nullptr) << harness.status();
      ASSERT_TRUE(gameStarted(done)) << readFile(install.emulatorLog());
      EXPECT_EQ(harness.runExitBlock(), 1);
      EXPECT_EQ(harness.status(), kStopped);
      // The game's own ran each time (the player's copy would have left MINE.TXT instead), and
      // changed QLF.BAT again.
      std::string runs;
      for (int i = 0; i < start; ++i) {
        runs += "game\r\n";
      }
      EXPECT_EQ(readFile(install.driveC() / "RUNS.TXT"), runs);
      EXPECT_FALSE(fs::exists(install.driveC() / "MINE.TXT"));
      EXPECT_EQ(readFile(install.driveC() / c.entry), c.entryBytes);
    }
    const fs::path aside = install.supportFolder() / "drive-c-aside";
    const std::string log = readFile(install.emulatorLog());
    if (c.keepsACopy) {
      const auto kept = testing::entryNames(aside);
      ASSERT_EQ(kept.size(), 1u);
      EXPECT_EQ(readFile(aside / kept.front()), mine);
      EXPECT_EQ(
          log.rfind("[Quillfen] Your own QLF.BAT on drive C was moved to " +
                        (aside / kept.front()).string() + ", so that the game's own starts.\n",
                    0),
          0u)
          << log;
    } else {
      EXPECT_FALSE(fs::exists(aside));
      EXPECT_EQ(log.rfind("[Quillfen] The game's QLF.BAT had been deleted from drive C; it is back "
                          "and starts.\n",
                          0),
                0u)
          << log;
    }
    EXPECT_EQ(testing::entryNames(game),
              (std::vector<std::string>{"CHANGE.BAT", "MINE.TXT", "QLF.BAT"}));
  }
}

TEST_F(RealDosboxX, StopEndsAnEmulatorInWhichADosProgramRuns) {
  testing::LauncherInstall install("\xD0\xB8\xD0\xB3\xD1\x80\xD1\x8B");
  useRealEngine(install);
  writeFile(install.resources() / "dos" / "QLF.BAT", std::string(kWaitingGame));
  testing::ControllerHarness harness(install);
  harness.controller().playGame();
  ASSERT_NE(harness.process(), nullptr) << harness.status();
  ASSERT_TRUE(gameStarted(install.driveC() / "RUN.TXT"));

  const pid_t emulator = harness.process()->processIdentifier();
  harness.controller().stopGame();
  EXPECT_EQ(harness.runExitBlock(), 1);
  EXPECT_EQ(harness.status(), kStopped);
  EXPECT_TRUE(testing::processGone(emulator));
}

// A game that sends one note to the MPU-401 and then waits for a key: UART mode, a program
// change to the piano (DOSBox-X's synthesiser sets no instrument by itself: without one a note is
// silent), then middle C at full velocity.
constexpr char kNoteProgram[] =
    "\xBA\x31\x03\xEC\xA8\x40\x75\xFB\xB0\x3F\xEE"  // wait until it takes a command; UART mode
    "\xB0\xC0\xE8\x19\x00\xB0\x00\xE8\x14\x00"      // program change, channel 1: piano
    "\xB0\x90\xE8\x0F\x00\xB0\x3C\xE8\x0A\x00\xB0\x7F\xE8\x05\x00"  // note on, C4, velocity 127
    "\x31\xC0\xCD\x16\xC3"                                          // wait for a key
    "\x88\xC4\xBA\x31\x03\xEC\xA8\x40\x75\xFB\x88\xE0\xBA\x30\x03\xEE\xC3";  // send AL

// The loudest sample of 16-bit audio, as DOSBox-X's disk audio writes it.
int audioPeak(const fs::path& file) {
  const std::string audio = readFile(file);
  int peak = 0;
  for (std::size_t i = 0; i + 1 < audio.size(); i += 2) {
    const auto sample = static_cast<std::int16_t>(static_cast<std::uint8_t>(audio[i]) |
                                                  (static_cast<std::uint8_t>(audio[i + 1]) << 8));
    peak = std::max(peak, std::abs(static_cast<int>(sample)));
  }
  return peak;
}

// The game's General MIDI music is heard: the system's SoundFont played by DOSBox-X's own
// synthesiser and mixed into its audio, here sent to a file.
TEST_F(RealDosboxX, TheGamesMidiMusicIsHeardWithTheSystemsSoundFont) {
  const fs::path location = "/usr/share/sounds/sf2/default-GM.sf2";
  if (!usableSoundFont(location)) {
    GTEST_SKIP() << "skipped: no General MIDI SoundFont at " << location
                 << " (scripts/setup installs timgm6mb-soundfont)";
  }
  testing::LauncherInstall install;
  useRealEngine(install);
  install.setSoundFontLocation(location);
  const fs::path game = install.resources() / "dos";
  writeFile(game / "NOTE.COM", std::string(kNoteProgram, sizeof kNoteProgram - 1));
  writeFile(game / "QLF.BAT", "@echo off\r\necho running > RUN.TXT\r\nNOTE.COM\r\n");
  const fs::path audio = install.root() / "audio.raw";
  install.environment().set("SDL_AUDIODRIVER", "disk");
  install.environment().set("SDL_DISKAUDIOFILE", audio.string());
  testing::ControllerHarness harness(install);
  harness.controller().playGame();
  ASSERT_NE(harness.process(), nullptr) << harness.status();
  ASSERT_TRUE(gameStarted(install.driveC() / "RUN.TXT"));
  // Measured: silent without the SoundFont (a peak of 0), 1360 with Debian's TimGM6mb.
  int peak = 0;
  EXPECT_TRUE(waitFor(
      [&] {
        peak = audioPeak(audio);
        return peak > 256;
      },
      kEmulatorStart))
      << "the loudest sample: " << peak << " in " << readFile(audio).size() << " bytes";
  harness.controller().stopGame();
  EXPECT_EQ(harness.runExitBlock(), 1);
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
    ASSERT_NE(harness.process(), nullptr) << harness.status();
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
  ASSERT_NE(harness.process(), nullptr) << harness.status();
  ASSERT_TRUE(gameStarted(install.driveC() / "RUN.TXT"));
  ::kill(harness.process()->processIdentifier(), SIGSEGV);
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
  ASSERT_NE(harness.process(), nullptr) << harness.status();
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

  const pid_t emulator = harness.process()->processIdentifier();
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
  ASSERT_NE(harness.process(), nullptr) << harness.status();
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
  const pid_t first = harness.process()->processIdentifier();
  fs::remove(install.driveC() / "RUN.TXT");

  harness.choose(1);
  // The new one starts once the old one has gone, and its end, told meanwhile, changes nothing.
  ASSERT_TRUE(harness.finishPendingStart()) << harness.status();
  ASSERT_NE(harness.process(), nullptr) << harness.status();
  const pid_t second = harness.process()->processIdentifier();
  EXPECT_NE(second, first);
  EXPECT_EQ(testing::liveChildren(), std::vector<pid_t>{second});
  ASSERT_TRUE(gameStarted(install.driveC() / "RUN.TXT"));
  harness.queue().drain();
  EXPECT_EQ(harness.process()->processIdentifier(), second);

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

// A window's rectangle with its frame, as the screen shows it.
struct FramedWindow {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
};
std::optional<FramedWindow> framedWindowTitled(const std::string& title) {
  const auto place = testing::placeOfWindowTitled(title);
  if (!place) {
    return std::nullopt;
  }
  return FramedWindow{place->x - place->frameLeft, place->y - place->frameTop,
                      place->x + place->width + place->frameRight,
                      place->y + place->height + place->frameBottom};
}

std::string placesOfBoth() {
  std::string text;
  for (const std::string& title : {kGameWindow, std::string("Quillfen")}) {
    const auto framed = framedWindowTitled(title);
    text += "\n" + title + ": " +
            (framed ? std::to_string(framed->left) + "," + std::to_string(framed->top) + " to " +
                          std::to_string(framed->right) + "," + std::to_string(framed->bottom)
                    : std::string("not shown"));
  }
  return text;
}

// Both windows wholly on the screen, frames included, side by side and apart: the launcher on the
// left, or on the right for a language read from right to left.
bool besideEachOther(const testing::ScreenSize& screen, bool rightToLeft = false) {
  const auto game = framedWindowTitled(kGameWindow);
  const auto launcher = framedWindowTitled("Quillfen");
  if (!game || !launcher) {
    return false;
  }
  const auto onTheScreen = [&](const FramedWindow& window) {
    return window.left >= 0 && window.top >= 0 && window.right <= screen.width &&
           window.bottom <= screen.height;
  };
  return onTheScreen(*game) && onTheScreen(*launcher) &&
         (rightToLeft ? game->right <= launcher->left : launcher->right <= game->left);
}

// The first size for the screen, with the text mode of the shipped demo and games in 640 × 480 and
// 320 × 200 graphics alike: one window size in all of them, the largest that fits. On 1920 × 1080
// that is 2×. The suite runs on 1920 × 1080; run by hand under run-under-xvfb --screen
// 1366x768, 2560x1440 or 3840x2160 --window-manager it checks those screens too. Each window's
// rectangle is printed, and with QLF_TEST_SCREENSHOT_FOLDER set the whole screen is kept there.
TEST_F(RealDosboxXOnADesktop, TheGameWindowIsTitledQuillfenAndLiesInsideTheScreen) {
  const auto screen = testing::screenSize();
  struct Screen {
    int width;
    int height;
    int factor;  // of the first size
  };
  const Screen screens[] = {{1366, 768, 1}, {1920, 1080, 2}, {2560, 1440, 2}, {3840, 2160, 4}};
  const auto known = std::find_if(std::begin(screens), std::end(screens), [&](const Screen& s) {
    return s.width == screen.width && s.height == screen.height;
  });
  ASSERT_NE(known, std::end(screens)) << screen.width << " × " << screen.height;
  // The picture at the first size, which is the whole window: its sharp shader hides DOSBox-X's
  // menu bar.
  const PixelSize window{640 * known->factor, 480 * known->factor};
  struct Case {
    const char* name;
    const char* file;
    std::function<void()> install;
  };
  const fs::path game = install_.resources() / "dos";
  const Case cases[] = {
      {"the shipped demo, in text mode", "text",
       [&] {
         fs::copy_file(QLF_DEMO_GAME, game / "QLF.BAT", fs::copy_options::overwrite_existing);
       }},
      {"a game in 640 × 480 graphics", "graphics",
       [&] {
         writeFile(game / "VGA.COM", std::string(kVgaProgram, sizeof kVgaProgram - 1));
         writeFile(game / "QLF.BAT", "@echo off\r\nVGA.COM\r\n");
       }},
      {"a game in 320 × 200 graphics", "graphics-320x200",
       [&] {
         fs::copy_file(QLF_PATTERN_PROGRAM, game / "PATTERN.COM",
                       fs::copy_options::overwrite_existing);
         writeFile(game / "QLF.BAT", "@echo off\r\nPATTERN v\r\n");
       }},
  };
  const auto rectangle = [](const testing::WindowPlace& place) {
    return std::to_string(place.width) + " × " + std::to_string(place.height) + " at " +
           std::to_string(place.x) + "," + std::to_string(place.y) + " (frame " +
           std::to_string(place.frameLeft) + "/" + std::to_string(place.frameRight) + "/" +
           std::to_string(place.frameTop) + "/" + std::to_string(place.frameBottom) + ")";
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.install();
    testing::LauncherProcess launcher(install_.executable(), {}, errors());
    ASSERT_TRUE(waitFor(
        [&] {
          const auto place = testing::placeOfWindowTitled(kGameWindow);
          return place && place->width == window.width && place->height == window.height &&
                 testing::placeOfWindowTitled("Quillfen");
        },
        kEmulatorStart))
        << launcher.description() << "\nthe game window: " << [&] {
             const auto place = testing::placeOfWindowTitled(kGameWindow);
             return place ? rectangle(*place) : std::string("none");
           }();
    const auto place = *testing::placeOfWindowTitled(kGameWindow);
    EXPECT_GE(place.x - place.frameLeft, 0);
    EXPECT_GE(place.y - place.frameTop, 0);
    EXPECT_LE(place.x + place.width + place.frameRight, screen.width);
    EXPECT_LE(place.y + place.height + place.frameBottom, screen.height);
    // Beside the launcher's window, which is on the screen too.
    EXPECT_TRUE(besideEachOther(screen)) << placesOfBoth();
    // The game's window belongs to the launcher: the class of its menu entry, for instance and
    // class alike.
    const std::string windowClass = testing::startupWindowClass(QLF_DESKTOP_ENTRY);
    ASSERT_EQ(windowClass, "org.quillfen.Launcher");
    EXPECT_EQ(outputOf("xprop -name '" + kGameWindow + "' WM_CLASS"),
              "WM_CLASS(STRING) = \"" + windowClass + "\", \"" + windowClass + "\"\n");
    const auto launcherPlace = testing::placeOfWindowTitled("Quillfen");
    std::printf("measured on %d × %d, %s: the game window %s; the launcher's %s\n", screen.width,
                screen.height, c.file, rectangle(place).c_str(),
                launcherPlace ? rectangle(*launcherPlace).c_str() : "not shown");
    if (const char* folder = std::getenv("QLF_TEST_SCREENSHOT_FOLDER");
        folder != nullptr && folder[0] != '\0') {
      // Drawn in full a moment after it has its size.
      std::this_thread::sleep_for(std::chrono::seconds(2));
      const auto shot = testing::imageOfScreen();
      const fs::path file =
          fs::path(folder) / ("screen-" + std::to_string(screen.width) + "x" +
                              std::to_string(screen.height) + "-" + c.file + ".png");
      EXPECT_TRUE(shot && testing::savePng(*shot, file)) << file;
    }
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

// GTK starts, and the launcher's window comes, once the game's window has its size: DOSBox-X maps
// an empty 640 × 400 window early and sizes it as the game starts, and the two do not share the
// cores before then. Looked at every few milliseconds: the launcher's window follows the game's
// sizing by the whole of GTK's start, tens of milliseconds.
TEST_F(RealDosboxXInASession, TheLaunchersWindowComesOnceTheGamesWindowHasItsSize) {
  writeFile(install_.resources() / "dos" / "QLF.BAT", std::string(kWaitingGame));
  testing::LauncherProcess launcher(install_.executable(), {}, errors());
  std::optional<testing::WindowPlace> game;
  ASSERT_TRUE(waitFor(
      [&] {
        if (testing::mappedWindowsTitled("Quillfen") == 0) {
          return false;
        }
        game = testing::placeOfWindowTitled(kGameWindow);
        return true;
      },
      kEmulatorStart))
      << launcher.description();
  ASSERT_TRUE(game) << "the launcher's window came before the game's\n" << launcher.description();
  EXPECT_FALSE(game->width == 640 && game->height == 400)
      << "the launcher's window came while the game's had its first size, 640 x 400\n"
      << launcher.description();
  ASSERT_TRUE(gameStarted(install_.driveC() / "RUN.TXT")) << launcher.description();
  testing::closeWindowAndExpectExit(launcher);
}

// On each common screen (ctest's 1366x768/, 1920x1080/, 2560x1440/ and 3840x2160/ entries, each
// with a session and the accessibility bus, as a desktop has them), the first start's two windows
// lie on the screen side by side, mirrored for Hebrew; a size larger than the screen starts all the
// same, and the note says so with the screen's size, as a screen reader reads it. With
// QLF_TEST_SCREENSHOT_FOLDER set, the screen of the first start is kept there.
TEST_F(RealDosboxXInASession, BothWindowsAreOnTheScreenAndATooLargeSizeIsSaid) {
  const auto screen = testing::screenSize();
  const std::string size = std::to_string(screen.width) + "x" + std::to_string(screen.height);
  // The first size's factor on each: its window is the largest that fits.
  const std::map<std::string, int> firstFactors{
      {"1366x768", 1}, {"1920x1080", 2}, {"2560x1440", 2}, {"3840x2160", 4}};
  ASSERT_TRUE(firstFactors.contains(size)) << size;
  const int factor = firstFactors.at(size);
  // Its picture, which is the whole window (the sharp shader hides DOSBox-X's menu bar).
  const auto atTheFirstSize = [factor] {
    const auto place = testing::placeOfWindowTitled(kGameWindow);
    return place && place->width == 640 * factor && place->height == 480 * factor;
  };
  struct Case {
    const char* name;
    const char* language;
    std::optional<std::int64_t> stored;
  };
  const Case cases[] = {
      {"the first size", nullptr, std::nullopt},
      {"the first size, in Hebrew", "he", std::nullopt},
      {"5\u00d7, larger than every common screen", nullptr, 4},
  };
  install_.installCatalogues();
  fs::copy_file(QLF_DEMO_GAME, install_.resources() / "dos" / "QLF.BAT",
                fs::copy_options::overwrite_existing);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(install_.preferencesFile());
    if (c.stored) {
      install_.savePreference(*c.stored);
    }
    if (c.language != nullptr) {
      install_.environment().set("LANG", "C.UTF-8");
      install_.environment().set("LANGUAGE", c.language);
    } else {
      install_.environment().unset("LANGUAGE");
    }
    testing::LauncherProcess launcher(install_.executable(), {}, errors());
    if (!c.stored) {
      const bool rightToLeft = c.language != nullptr;
      EXPECT_TRUE(waitFor([&] { return atTheFirstSize() && besideEachOther(screen, rightToLeft); },
                          kEmulatorStart))
          << "on " << size << placesOfBoth() << "\n"
          << launcher.description();
      std::printf("measured on %s%s:%s\n", size.c_str(), rightToLeft ? ", right to left" : "",
                  placesOfBoth().c_str());
      if (const char* folder = std::getenv("QLF_TEST_SCREENSHOT_FOLDER");
          folder != nullptr && folder[0] != '\0') {
        // Drawn in full a moment after it has its place.
        std::this_thread::sleep_for(std::chrono::seconds(2));
        const auto shot = testing::imageOfScreen();
        const fs::path file =
            fs::path(folder) / ("both-windows-" + size + (rightToLeft ? "-rtl" : "") + ".png");
        EXPECT_TRUE(shot && testing::savePng(*shot, file)) << file;
      }
    } else {
      // "At 5× the game window is larger than this screen (1920 × 1080), …"
      const std::string note = "At 5\u00d7 the game window is larger than this screen (" +
                               std::to_string(screen.width) + " \u00d7 " +
                               std::to_string(screen.height) + ")";
      const fs::path heard = install_.root() / "tree";
      EXPECT_TRUE(waitFor(
                      [&] {
                        testing::LauncherProcess reader(QLF_READ_ACCESSIBLE_NAMES,
                                                        {"--tree", heard.string()},
                                                        install_.root() / "reader.stderr");
                        waitFor([&] { return reader.exitStatus().has_value(); }, kEmulatorStart);
                        return readFile(heard).find(note) != std::string::npos ||
                               launcher.exitStatus().has_value();
                      },
                      kEmulatorStart) &&
                  readFile(heard).find(note) != std::string::npos)
          << "awaited \"" << note << "\" in what a screen reader hears:\n"
          << readFile(heard) << readFile(install_.root() / "reader.stderr")
          << launcher.description();
      EXPECT_TRUE(
          waitFor([] { return testing::mappedWindowsTitled(kGameWindow) == 1; }, kEmulatorStart))
          << "the game window at 5\u00d7" << launcher.description();
    }
    testing::closeWindowAndExpectExit(launcher);
  }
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

// The game's window once it is drawn in full: two pictures a moment apart hold the same lines (the
// cursor blinks). In front, as after a click on it: the launcher's window may open over it.
std::optional<testing::WindowImage> settledPictureOfTheGame() {
  // Fullscreen, it holds the mouse and says so in its title.
  const std::string holdingTheMouse = kGameWindow + " [Ctrl+F10 releases mouse]";
  std::optional<testing::WindowImage> shown;
  const bool settled = waitFor(
      [&] {
        const std::string title =
            testing::mappedWindowsTitled(holdingTheMouse) > 0 ? holdingTheMouse : kGameWindow;
        testing::activateWindowTitled(title);
        const auto before = testing::imageOfWindowTitled(title);
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        shown = testing::imageOfWindowTitled(title);
        return before && shown && textLinesIn(*shown) > 0 &&
               textLinesIn(*before) == textLinesIn(*shown);
      },
      kEmulatorStart);
  return settled ? shown : std::nullopt;
}

// What the player sees before the game: only what QLF.BAT prints, then DOS's prompt; no banner,
// no commands, no mount reports with the player's folders. QLF_TEST_SCREENSHOT names a PNG file
// to keep the picture in (scripts/screenshot does, for the README).
TEST_F(RealDosboxXOnADesktop, TheGameWindowShowsOnlyWhatTheGamePrints) {
  fs::copy_file(QLF_DEMO_GAME, install_.resources() / "dos" / "QLF.BAT",
                fs::copy_options::overwrite_existing);
  install_.savePreference(0);
  testing::LauncherProcess launcher(install_.executable(), {}, errors());
  const auto shown = settledPictureOfTheGame();
  ASSERT_TRUE(shown) << launcher.description();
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

// The launcher started from a folder of the player's, as a terminal or a file manager does.
class ScopedWorkingFolder {
 public:
  explicit ScopedWorkingFolder(const fs::path& folder) : previous_(fs::current_path()) {
    fs::current_path(folder);
  }
  ScopedWorkingFolder(const ScopedWorkingFolder&) = delete;
  ScopedWorkingFolder& operator=(const ScopedWorkingFolder&) = delete;
  ~ScopedWorkingFolder() { fs::current_path(previous_); }

 private:
  fs::path previous_;
};

// Keys typed into the game window, in front as after a click on it.
void typeIntoGameWindow(const std::string& keys) {
  testing::activateWindowTitled(kGameWindow);
  outputOf("xdotool search --name '^" + kGameWindow + "$' windowfocus --sync " + keys + " 2>&1");
}

// The game on a desktop with a screen reader: a session bus and GTK's accessibility bus
// (run-test's session,desktop,atspi), over which the test hears the launcher's status as a
// reader does.
class RealDosboxXWithAScreenReader : public RealDosboxXOnADesktop {
 protected:
  void SetUp() override {
    RealDosboxXOnADesktop::SetUp();
    if (IsSkipped()) {
      return;
    }
    const char* a11y = std::getenv("GTK_A11Y");
    if ((a11y != nullptr && std::string_view(a11y) == "none") || std::getenv("NO_AT_BRIDGE") ||
        !std::getenv("DBUS_SESSION_BUS_ADDRESS")) {
      GTEST_SKIP() << "skipped: needs a session bus and GTK's accessibility bus (ctest -R "
                      "RealDosboxXWithAScreenReader)";
    }
  }
  // Whether a screen reader, walking the accessibility bus afresh each round, hears `status`
  // before the launcher ends or the deadline passes.
  bool heard(const std::string& status, testing::LauncherProcess& launcher) const {
    const fs::path names = install_.root() / "heard";
    return waitFor(
               [&] {
                 testing::LauncherProcess reader(QLF_READ_ACCESSIBLE_NAMES, {names.string()},
                                                 install_.root() / "reader.stderr");
                 waitFor([&] { return reader.exitStatus().has_value(); }, std::chrono::seconds(60));
                 return readFile(names).find(status) != std::string::npos ||
                        launcher.exitStatus().has_value();
               },
               kEmulatorStart) &&
           readFile(names).find(status) != std::string::npos;
  }
  std::string heardLast() const {
    return readFile(install_.root() / "heard") + readFile(install_.root() / "reader.stderr");
  }
};

// A save state (host key + S) lands in the support folder's "save" at once, with no dialog in
// front of the game and nothing in the folder that the launcher was started from; host key + L
// loads it: the game's screen is back as it was saved. (Only the emulated machine is saved: the
// batch file goes on where it is, as DOSBox-X runs batch files itself.) The launcher's status
// says each, with the slot and the keys that load it.
TEST_F(RealDosboxXWithAScreenReader, ASaveStateLandsInTheSupportFolderLoadsFromThereAndIsTold) {
  writeFile(install_.resources() / "dos" / "QLF.BAT",
            "@echo off\r\necho running > RUN.TXT\r\nchoice /c:yn First\r\necho first > "
            "FIRST.TXT\r\nchoice /c:yn Second\r\nchoice /c:yn Third\r\n");
  const fs::path startedFrom = install_.root() / "started from here";
  fs::create_directories(startedFrom);
  std::optional<testing::LauncherProcess> launcher;
  {
    ScopedWorkingFolder working(startedFrom);
    launcher.emplace(install_.executable(), std::vector<std::string>{}, errors());
  }
  ASSERT_TRUE(gameStarted(install_.driveC() / "RUN.TXT")) << launcher->description();
  // The lines of text that the game window shows, once two pictures a moment apart agree (the
  // cursor blinks); 0 while it shows none.
  const auto linesShown = [] {
    const auto before = testing::imageOfWindowTitled(kGameWindow);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const auto after = testing::imageOfWindowTitled(kGameWindow);
    return before && after && textLinesIn(*before) == textLinesIn(*after) ? textLinesIn(*after) : 0;
  };
  // The first question and the cursor after it.
  ASSERT_TRUE(waitFor([&] { return linesShown() == 1; }, kEmulatorStart))
      << launcher->description();
  const fs::path state = install_.saveFolder() / "1.sav";
  const auto logged = [&](const std::string& line) {
    return readFile(install_.emulatorLog()).find(line) != std::string::npos;
  };
  // DOSBox-X's host key is F12 here. Typed again only if the keys were lost (a window manager
  // may not have given the window the focus yet); a dialog in front of the game would hold the
  // save back.
  ASSERT_TRUE(waitFor(
      [&] {
        if (!logged("Saved. (Slot 1)")) {
          typeIntoGameWindow("keydown F12 key s keyup F12");
          std::this_thread::sleep_for(std::chrono::milliseconds(500));
        }
        return logged("Saved. (Slot 1)");
      },
      kEmulatorStart))
      << "no " << state << "; " << launcher->description();
  EXPECT_GT(fs::file_size(state), 0u);
  EXPECT_TRUE(testing::entryNames(startedFrom).empty());
  EXPECT_TRUE(heard("Game state saved in slot 1. DOSBox's host key (normally F12) + L loads it.",
                    *launcher))
      << heardLast() << launcher->description();

  typeIntoGameWindow("key y");
  ASSERT_TRUE(waitFor([&] { return linesShown() == 2; }, kEmulatorStart))
      << launcher->description();
  EXPECT_TRUE(fs::exists(install_.driveC() / "FIRST.TXT"));
  typeIntoGameWindow("keydown F12 key l keyup F12");
  EXPECT_TRUE(waitFor([&] { return logged("Loaded. (Slot 1)"); }, kEmulatorStart))
      << launcher->description();
  EXPECT_TRUE(waitFor([&] { return linesShown() == 1; }, kEmulatorStart))
      << "the screen of the saved state is not back";
  EXPECT_TRUE(
      heard("Game state loaded from slot 1. DOSBox's host key (normally F12) + L loads it again.",
            *launcher))
      << heardLast() << launcher->description();
  EXPECT_EQ(testing::entryNames(install_.saveFolder()), std::vector<std::string>{"1.sav"});
  testing::closeWindowAndExpectExit(*launcher);
}

// Where QLF_TEST_SCREENSHOTS names a folder, the picture is kept there as `name`.png.
void keepPicture(const testing::WindowImage& image, const std::string& name) {
  if (const char* folder = std::getenv("QLF_TEST_SCREENSHOTS"); folder != nullptr && folder[0]) {
    EXPECT_TRUE(testing::savePng(image, fs::path(folder) / (name + ".png"))) << folder;
  }
}

// Fullscreen on a screen whose height a 640 × 480 game fills by a whole number (2560 × 1440: 3×)
// draws through the sharp shader as on any other, and by that whole factor it shows what
// DOSBox-X's nearest-neighbour OpenGL output shows there: the picture filling the height, centred,
// pixel for pixel. (The surface output's whole-number scaler, which fullscreen took here before,
// filled a third of the screen with a 320 × 200 game; text mode, 400 lines, is 3.6× here.)
TEST_F(RealDosboxXOnADesktop, FullscreenByAWholeNumberShowsWhatNearestNeighbourShows) {
  const auto screen = testing::screenSize();
  ASSERT_TRUE(fullscreenScaler({screen.width, screen.height}))
      << "no whole number fills " << screen.width << " × " << screen.height;
  const int factor = static_cast<int>(screen.height / kGamePicture.height);
  const fs::path game = install_.resources() / "dos";
  fs::copy_file(QLF_PATTERN_PROGRAM, game / "PATTERN.COM");
  writeFile(game / "QLF.BAT", "@echo off\r\nPATTERN g\r\n");
  install_.savePreference(5);
  std::optional<testing::WindowImage> sharp;
  {
    testing::LauncherProcess launcher(install_.executable(), {}, errors());
    sharp = settledPictureOfTheGame();
    ASSERT_TRUE(sharp) << launcher.description();
    EXPECT_NE(readFile(install_.configFile()).find("\nscaler=none\n"), std::string::npos)
        << readFile(install_.configFile());
    testing::closeWindowAndExpectExit(launcher);
  }
  keepPicture(*sharp, "fullscreen-sharp-" + std::to_string(factor) + "x");

  // The same file through OpenGL's nearest-neighbour output.
  std::vector<std::string> arguments{dosbox_->string(), "-conf", install_.configFile().string(),
                                     "-noconsole", "-nopromptfolder"};
  for (const char* set :
       {"sdl fullscreen=true", "sdl fullresolution=desktop", "sdl output=openglnb"}) {
    arguments.insert(arguments.end(), {"-set", set});
  }
  std::vector<char*> argv;
  for (auto& argument : arguments) {
    argv.push_back(argument.data());
  }
  argv.push_back(nullptr);
  pid_t emulator = -1;
  ASSERT_EQ(::posix_spawn(&emulator, argv[0], nullptr, nullptr, argv.data(), environ), 0);
  const auto gl = settledPictureOfTheGame();
  ::kill(emulator, SIGTERM);
  int status = 0;
  ::waitpid(emulator, &status, 0);
  ASSERT_TRUE(gl) << "DOSBox-X with output=openglnb showed no settled picture";
  keepPicture(*gl, "fullscreen-openglnb");

  ASSERT_EQ(sharp->width, screen.width);
  ASSERT_EQ(sharp->height, screen.height);
  ASSERT_EQ(gl->width, sharp->width);
  ASSERT_EQ(gl->height, sharp->height);
  // The lit part of each picture, and the pixels in which the two differ.
  struct Box {
    int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
  };
  const auto litBox = [](const testing::WindowImage& image) {
    Box box;
    for (int y = 0; y < image.height; ++y) {
      for (int x = 0; x < image.width; ++x) {
        const auto* pixel = &image.rgb[static_cast<std::size_t>(y * image.width + x) * 3];
        if (std::max({pixel[0], pixel[1], pixel[2]}) > 0x10) {
          box = {std::min(box.left, x), std::min(box.top, y), std::max(box.right, x),
                 std::max(box.bottom, y)};
        }
      }
    }
    return box;
  };
  const Box sharpBox = litBox(*sharp);
  const Box glBox = litBox(*gl);
  EXPECT_EQ(sharpBox.left, glBox.left);
  EXPECT_EQ(sharpBox.right, glBox.right);
  EXPECT_EQ(sharpBox.top, glBox.top);
  const auto at = [](const testing::WindowImage& image, int x, int y) {
    const auto* pixel = &image.rgb[static_cast<std::size_t>(y * image.width + x) * 3];
    return std::array<std::uint8_t, 3>{pixel[0], pixel[1], pixel[2]};
  };
  std::size_t differing = 0;
  for (int y = 0; y < sharp->height; ++y) {
    for (int x = 0; x < sharp->width; ++x) {
      const auto shown = at(*sharp, x, y);
      differing += shown == at(*gl, x, y) ? 0 : 1;
    }
  }
  EXPECT_EQ(differing, 0u) << "the two pictures differ in " << differing << " pixels";
}

// A game picture of 1-pixel strokes in the 640 × 480 mode: alternate white and black columns in
// its top half, alternate rows in its bottom half. It leaves a mark first, then waits for a key.
constexpr char kStrokesProgram[] =
    "\xB8\x12\x00\xCD\x10\xB8\x00\xA0\x8E\xC0\x31\xFF\xFC"  // mode 12h; ES:DI at the picture
    "\xB9\x80\x25\xB8\xAA\xAA\xF3\xAB"                      // 240 rows of 0xAA: the columns
    "\xBB\x78\x00"                                          // 120 times:
    "\xB8\xFF\xFF\xB9\x28\x00\xF3\xAB"                      //   a white row
    "\x31\xC0\xB9\x28\x00\xF3\xAB\x4B\x75\xEE"              //   a black row
    "\x31\xC0\xCD\x16\xC3";                                 // wait for a key

// The strokes along a line of the stroke picture, each screen pixel given as its share of white:
// white, black, or a blend of the two in between.
struct Strokes {
  // Of each stroke but the two at the ends (which the picture's edge may cut): its pixels of its
  // own colour alone, and its width with each blended pixel beside it shared by its light.
  std::vector<int> solid;
  std::vector<double> width;
  // The most blended pixels side by side.
  int blendedInARow = 0;
};

Strokes strokesAlong(const std::vector<double>& line) {
  enum class Kind { white, black, blended };
  const auto kindOf = [](double white) {
    return white >= 0.88 ? Kind::white : white <= 0.12 ? Kind::black : Kind::blended;
  };
  struct Run {
    Kind kind;
    std::size_t start;
    std::size_t length;
  };
  std::vector<Run> runs;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const Kind kind = kindOf(line[i]);
    if (!runs.empty() && runs.back().kind == kind) {
      ++runs.back().length;
    } else {
      runs.push_back({kind, i, 1});
    }
  }
  Strokes strokes;
  std::vector<Run> solid;
  for (const Run& run : runs) {
    if (run.kind == Kind::blended) {
      strokes.blendedInARow = std::max(strokes.blendedInARow, static_cast<int>(run.length));
    } else {
      solid.push_back(run);
    }
  }
  for (std::size_t i = 1; i + 1 < solid.size(); ++i) {
    const Run& run = solid[i];
    double width = static_cast<double>(run.length);
    for (const std::size_t beside : {run.start - 1, run.start + run.length}) {
      if (kindOf(line[beside]) == Kind::blended) {
        width += run.kind == Kind::white ? line[beside] : 1.0 - line[beside];
      }
    }
    strokes.solid.push_back(static_cast<int>(run.length));
    strokes.width.push_back(width);
  }
  return strokes;
}

// "2.00–3.00": the least and the most of them.
template <typename Number>
std::string rangeOf(const std::vector<Number>& values) {
  if (values.empty()) {
    return "none";
  }
  const auto [least, most] = std::minmax_element(values.begin(), values.end());
  char text[64];
  std::snprintf(text, sizeof text, "%.2f–%.2f", static_cast<double>(*least),
                static_cast<double>(*most));
  return text;
}

// Fullscreen on a screen whose height the 640 × 480 picture fills by no whole number (1920 × 1080:
// 2.25×) draws every game pixel equally wide: nearest-neighbour made equal 1-pixel strokes 2 or 3
// pixels wide. No picture can give each game pixel the same whole number of pixels at 2.25×; with
// the sharp shader each keeps its own colour inside, at most one blended pixel lies between two,
// and its width, a blended pixel counted by its share, is the factor give or take a quarter of a
// pixel. The suite runs it on 1920 × 1080 and on 3840 × 2160 (4.5×).
TEST_F(RealDosboxXOnADesktop, FullscreenDrawsEqualStrokesEquallyWide) {
  const auto screen = testing::screenSize();
  const double factor = static_cast<double>(screen.height) / kGamePicture.height;
  const fs::path game = install_.resources() / "dos";
  writeFile(game / "STROKES.COM", std::string(kStrokesProgram, sizeof kStrokesProgram - 1));
  writeFile(game / "QLF.BAT", "@echo off\r\necho running > RUN.TXT\r\nSTROKES.COM\r\n");
  install_.savePreference(5);
  testing::LauncherProcess launcher(install_.executable(), {}, errors());
  ASSERT_TRUE(gameStarted(install_.driveC() / "RUN.TXT")) << launcher.description();

  // The picture fills the screen's height, 4:3, centred.
  const int width = screen.height * 4 / 3;
  const int left = (screen.width - width) / 2;
  const auto whiteAt = [](const testing::WindowImage& image, int x, int y) {
    return image.rgb[static_cast<std::size_t>(y * image.width + x) * 3] / 255.0;
  };
  // Drawn in full: its first pixel white (the top half's first column), its middle row white (the
  // bottom half's first), and the same a moment later.
  const std::string holdingTheMouse = kGameWindow + " [Ctrl+F10 releases mouse]";
  std::optional<testing::WindowImage> shown;
  ASSERT_TRUE(waitFor(
      [&] {
        testing::activateWindowTitled(
            testing::mappedWindowsTitled(holdingTheMouse) > 0 ? holdingTheMouse : kGameWindow);
        const auto before = testing::imageOfScreen();
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        shown = testing::imageOfScreen();
        return before && shown && *before == *shown && shown->width == screen.width &&
               whiteAt(*shown, left + 1, 1) > 0.5 &&
               whiteAt(*shown, screen.width / 2, screen.height / 2 + 1) > 0.5;
      },
      kEmulatorStart))
      << "the stroke picture did not settle; " << launcher.description();
  keepPicture(*shown, "fullscreen-strokes-" + std::to_string(screen.width) + "x" +
                          std::to_string(screen.height));
  EXPECT_LT(whiteAt(*shown, left - 1, screen.height / 4), 0.12) << "lit left of the picture";

  // Along a row through the columns, and down a column through the rows.
  std::vector<double> row;
  for (int x = left - 2; x < left + width + 2; ++x) {
    row.push_back(whiteAt(*shown, x, screen.height / 4));
  }
  std::vector<double> column;
  for (int y = screen.height * 9 / 16; y < screen.height; ++y) {
    column.push_back(whiteAt(*shown, screen.width / 2, y));
  }
  struct Line {
    const char* name;
    const std::vector<double>& pixels;
    std::size_t gamePixels;  // that it crosses whole, but for the ones at its ends
  };
  for (const Line& line :
       {Line{"along a row", row, static_cast<std::size_t>(kGamePicture.width - 1)},
        Line{"down a column", column, static_cast<std::size_t>(column.size() / factor) - 1}}) {
    SCOPED_TRACE(line.name);
    const Strokes strokes = strokesAlong(line.pixels);
    std::printf("measured %s on %d × %d: %zu strokes, solid %s, wide %s, blended in a row: %d\n",
                line.name, screen.width, screen.height, strokes.solid.size(),
                rangeOf(strokes.solid).c_str(), rangeOf(strokes.width).c_str(),
                strokes.blendedInARow);
    // Each game pixel its own stroke: none lost, none merged with its neighbour.
    EXPECT_NEAR(static_cast<double>(strokes.solid.size()), static_cast<double>(line.gamePixels),
                1.0);
    EXPECT_LE(strokes.blendedInARow, 1);
    ASSERT_FALSE(strokes.solid.empty());
    const auto [fewest, most] = std::minmax_element(strokes.solid.begin(), strokes.solid.end());
    EXPECT_LE(*most - *fewest, 1) << "solid " << rangeOf(strokes.solid);
    for (const double stroke : strokes.width) {
      EXPECT_NEAR(stroke, factor, 0.25) << "strokes " << rangeOf(strokes.width) << " wide";
      if (std::abs(stroke - factor) > 0.25) {
        break;
      }
    }
  }
  testing::closeWindowAndExpectExit(launcher);
}

// A game in each common video mode, drawn by PATTERN.COM (tests/fixtures/pattern): its width and
// height in game pixels, and the letter that picks it.
struct VideoMode {
  const char* name;
  char letter;
  int width;
  int height;
};
constexpr VideoMode kVideoModes[] = {
    {"320 \u00d7 200 (13h)", 'v', 320, 200},
    {"640 \u00d7 480 (12h)", 'g', 640, 480},
    {"text mode, 640 \u00d7 400", 't', 640, 400},
};

// What a line of the pattern must show at `factor` screen pixels a game pixel, as the sharp
// shader draws it: where the factor is whole, every game pixel exactly that many pixels; where it
// is not, each its own stroke of a whole number of pixels (all within one of each other), at most
// one blended pixel between two, and as wide as the factor give or take a quarter of a pixel.
// Below 2 the shader enlarges by 2 and blends more: a game pixel may have no pixel of its own.
void expectEvenStrokes(const Strokes& strokes, double factor, std::size_t pixels) {
  std::printf("  %zu strokes at %.3f: solid %s, wide %s, blended in a row: %d\n",
              strokes.solid.size(), factor, rangeOf(strokes.solid).c_str(),
              rangeOf(strokes.width).c_str(), strokes.blendedInARow);
  ASSERT_FALSE(strokes.solid.empty());
  const auto [fewest, most] = std::minmax_element(strokes.solid.begin(), strokes.solid.end());
  const bool whole = std::abs(factor - std::round(factor)) < 1e-9;
  if (whole) {
    EXPECT_NEAR(static_cast<double>(strokes.solid.size()), pixels / factor - 2, 2.0);
    EXPECT_EQ(*fewest, static_cast<int>(factor)) << "solid " << rangeOf(strokes.solid);
    EXPECT_EQ(*most, static_cast<int>(factor)) << "solid " << rangeOf(strokes.solid);
    EXPECT_EQ(strokes.blendedInARow, 0);
  } else if (factor >= 2) {
    EXPECT_NEAR(static_cast<double>(strokes.solid.size()), pixels / factor - 2, 2.0);
    EXPECT_LE(*most - *fewest, 1) << "solid " << rangeOf(strokes.solid);
    EXPECT_LE(strokes.blendedInARow, 1);
    for (const double stroke : strokes.width) {
      EXPECT_NEAR(stroke, factor, 0.25) << "strokes " << rangeOf(strokes.width) << " wide";
      if (std::abs(stroke - factor) > 0.25) {
        break;
      }
    }
  } else {
    EXPECT_LE(*most, 2) << "solid " << rangeOf(strokes.solid);
    EXPECT_LE(strokes.blendedInARow, 2);
  }
}

// Where the picture lies in `image` and how its strokes come out, for a game in `mode` shown at
// `picture` in the image's middle (a window's picture fills it).
void expectThePattern(const testing::WindowImage& image, const VideoMode& mode, PixelSize picture) {
  const int width = static_cast<int>(picture.width);
  const int height = static_cast<int>(picture.height);
  const int left = (image.width - width) / 2;
  const int top = (image.height - height) / 2;
  const auto whiteAt = [&](int x, int y) {
    return image.rgb[static_cast<std::size_t>(y * image.width + x) * 3] / 255.0;
  };
  // Its first column and its first row white; dark beside it.
  EXPECT_GT(whiteAt(left, top + height / 4), 0.5) << "the picture's left edge";
  EXPECT_GT(whiteAt(left + width / 2, top + 1), 0.5) << "the picture's top edge";
  if (left > 0) {
    EXPECT_LT(whiteAt(left - 1, top + height / 4), 0.12) << "lit left of the picture";
  }
  if (top > 0) {
    EXPECT_LT(whiteAt(left + width / 2, top - 1), 0.12) << "lit above the picture";
  }
  // Along a row through the columns in the top half, down a column through the rows below.
  std::vector<double> row;
  for (int x = std::max(0, left - 2); x < std::min(image.width, left + width + 2); ++x) {
    row.push_back(whiteAt(x, top + height / 4));
  }
  std::vector<double> column;
  for (int y = top + height * 9 / 16; y < std::min(image.height, top + height + 2); ++y) {
    column.push_back(whiteAt(left + width / 2, y));
  }
  {
    SCOPED_TRACE("along a row");
    expectEvenStrokes(strokesAlong(row), static_cast<double>(width) / mode.width, row.size());
  }
  {
    SCOPED_TRACE("down a column");
    expectEvenStrokes(strokesAlong(column), static_cast<double>(height) / mode.height,
                      column.size());
  }
}

// The batch file that shows each mode in turn, the next one after a key, with a mark on drive C
// before each: RUN.TXT, then MODE.TXT holding the mode's letter.
std::string patternGame() {
  std::string batch = "@echo off\r\necho running > RUN.TXT\r\n";
  for (const auto& mode : kVideoModes) {
    batch += std::string("echo ") + mode.letter + " > MODE.TXT\r\nPATTERN " + mode.letter + "\r\n";
  }
  return batch;
}

// A key for the game, in its window (titled otherwise while fullscreen holds the mouse).
void pressAKeyInTheGame() {
  outputOf("xdotool search --name '^" + kGameWindow +
           "' windowactivate --sync key --clearmodifiers space 2>&1");
}

// The game's window (the screen, in fullscreen) once the pattern is drawn in full: `picture`'s
// first pixel white, in the middle of it, and the same a moment later.
std::optional<testing::WindowImage> settledPattern(bool fullscreen, PixelSize picture) {
  std::optional<testing::WindowImage> shown;
  const std::string holdingTheMouse = kGameWindow + " [Ctrl+F10 releases mouse]";
  const bool settled = waitFor(
      [&] {
        const std::string title =
            testing::mappedWindowsTitled(holdingTheMouse) > 0 ? holdingTheMouse : kGameWindow;
        const auto take = [&] {
          return fullscreen ? testing::imageOfScreen() : testing::imageOfWindowTitled(title);
        };
        const auto before = take();
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        shown = take();
        if (!before || !shown || !(*before == *shown)) {
          return false;
        }
        const int left = (shown->width - static_cast<int>(picture.width)) / 2;
        const int top = (shown->height - static_cast<int>(picture.height)) / 2;
        return left >= 0 && top >= 0 &&
               shown->rgb[static_cast<std::size_t>((top + 1) * shown->width + left) * 3] > 0x80;
      },
      kEmulatorStart);
  return settled ? shown : std::nullopt;
}

// Every mode of a game fills the picture that its row names: a windowed row's window is that size
// whatever the mode, and keeps it as the game switches from text mode to 320 × 200 to 640 × 480
// and back to text; fullscreen fills the screen's height at 4:3. Each game pixel is as item one
// measures it: exact where the factor is whole (640 × 480 at 1× and 2×), else the sharp shader's
// whole pixels with one blended edge (320 × 200 is 2.4 rows a game row at 1×, 4.8 at 2×, 5.4 in
// fullscreen on 1920 × 1080). QLF_TEST_SCREENSHOTS keeps each picture.
TEST_F(RealDosboxXOnADesktop, EveryModeFillsThePictureItsRowNamesWithEvenPixels) {
  const auto screen = testing::screenSize();
  ASSERT_GE(screen.height, 1080) << "the 2× window needs a 1920 × 1080 screen";
  const fs::path game = install_.resources() / "dos";
  fs::copy_file(QLF_PATTERN_PROGRAM, game / "PATTERN.COM");
  writeFile(game / "QLF.BAT", patternGame());
  for (const std::int64_t row : {0, 1, 5}) {
    const ScreenSizeOption& option = sizeOptions()[static_cast<std::size_t>(row)];
    SCOPED_TRACE(option.title);
    install_.savePreference(row);
    fs::remove(install_.driveC() / "RUN.TXT");
    fs::remove(install_.driveC() / "MODE.TXT");
    testing::LauncherProcess launcher(install_.executable(), {}, errors());
    ASSERT_TRUE(gameStarted(install_.driveC() / "RUN.TXT")) << launcher.description();
    // Fullscreen: the screen's height at 4:3, in the middle.
    const PixelSize picture =
        option.fullscreen ? PixelSize{screen.height * 4 / 3, screen.height} : windowPicture(option);
    for (const auto& mode : kVideoModes) {
      SCOPED_TRACE(mode.name);
      if (&mode != &kVideoModes[0]) {
        pressAKeyInTheGame();
      }
      ASSERT_TRUE(
          waitFor([&] { return readFile(install_.driveC() / "MODE.TXT").starts_with(mode.letter); },
                  kEmulatorStart))
          << "the game did not come to " << mode.name << "; " << launcher.description();
      const auto shown = settledPattern(option.fullscreen, picture);
      ASSERT_TRUE(shown) << "no settled picture of " << mode.name << "; " << launcher.description();
      keepPicture(*shown, std::string("pattern-") + mode.letter + "-" +
                              (option.fullscreen ? "fullscreen" : std::to_string(row + 1) + "x"));
      if (!option.fullscreen) {
        const auto place = testing::placeOfWindowTitled(kGameWindow);
        ASSERT_TRUE(place);
        EXPECT_EQ(place->width, picture.width);
        EXPECT_EQ(place->height, picture.height);
      }
      std::printf("measured %s, %s:\n", option.title.c_str(), mode.name);
      expectThePattern(*shown, mode, picture);
    }
    testing::closeWindowAndExpectExit(launcher);
  }
}

// A product that wants square pixels (Aspect=false) gets DOSBox-X's pixel-perfect output: each
// game pixel the same whole number of screen pixels across and down, the largest that fits the
// row's picture, in the middle (320 × 200 at 4× in the 2× window: 1280 × 800 in 1280 × 960, at 5×
// in fullscreen on 1920 × 1080). Started as the launcher starts it for such a product.
TEST_F(RealDosboxXOnADesktop, SquarePixelsAreWholeInEveryMode) {
  const auto screen = testing::screenSize();
  ASSERT_GE(screen.height, 1080) << "the 2× window needs a 1920 × 1080 screen";
  const fs::path game = install_.resources() / "dos";
  fs::copy_file(QLF_PATTERN_PROGRAM, game / "PATTERN.COM");
  writeFile(game / "QLF.BAT", patternGame());
  fs::create_directories(install_.driveC());
  fs::create_directories(install_.saveFolder());
  const fs::path support = install_.supportFolder();
  constexpr PictureSettings kSquare{true, true};
  for (const std::int64_t row : {1, 5}) {
    const ScreenSizeOption& option = sizeOptions()[static_cast<std::size_t>(row)];
    SCOPED_TRACE(option.title);
    const auto text = emulatorConfigText(
        option, {support / "mapper-qlf.map", support / "captures", {game, install_.driveC()}});
    ASSERT_TRUE(text);
    writeFile(install_.configFile(), text.value());
    fs::remove(install_.driveC() / "RUN.TXT");
    fs::remove(install_.driveC() / "MODE.TXT");
    std::vector<std::string> command{dosbox_->string()};
    for (const auto& argument :
         emulatorArguments(option, install_.configFile(), kSquare, install_.saveFolder())) {
      command.push_back(argument);
    }
    testing::LauncherProcess emulator(command.front(),
                                      std::vector<std::string>(command.begin() + 1, command.end()),
                                      install_.root() / "emulator.log");
    ASSERT_TRUE(gameStarted(install_.driveC() / "RUN.TXT")) << emulator.description();
    const PixelSize area =
        option.fullscreen ? PixelSize{screen.width, screen.height} : windowPicture(option);
    for (const auto& mode : kVideoModes) {
      SCOPED_TRACE(mode.name);
      if (&mode != &kVideoModes[0]) {
        pressAKeyInTheGame();
      }
      ASSERT_TRUE(
          waitFor([&] { return readFile(install_.driveC() / "MODE.TXT").starts_with(mode.letter); },
                  kEmulatorStart))
          << "the game did not come to " << mode.name << "; " << emulator.description();
      const std::int64_t factor = std::min(area.width / mode.width, area.height / mode.height);
      const PixelSize picture{mode.width * factor, mode.height * factor};
      const auto shown = settledPattern(option.fullscreen, picture);
      ASSERT_TRUE(shown) << "no settled picture of " << mode.name << "; " << emulator.description();
      keepPicture(*shown, std::string("square-") + mode.letter + "-" +
                              (option.fullscreen ? "fullscreen" : std::to_string(row + 1) + "x"));
      if (!option.fullscreen) {
        const auto place = testing::placeOfWindowTitled(kGameWindow);
        ASSERT_TRUE(place);
        EXPECT_EQ(place->width, area.width);
        EXPECT_EQ(place->height, area.height);
      }
      std::printf("measured square pixels, %s, %s:\n", option.title.c_str(), mode.name);
      expectThePattern(*shown, mode, picture);
    }
    ::kill(emulator.pid(), SIGTERM);
    EXPECT_TRUE(waitFor([&] { return emulator.exitStatus().has_value(); }))
        << emulator.description();
  }
}

}  // namespace
}  // namespace quillfen
