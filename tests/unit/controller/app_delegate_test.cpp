#include "core/controller/app_delegate.h"
#include "core/emulator/emulator_log.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <thread>

#include "platform/linux/key_file_preferences.h"
#include "tests/support/controller_harness.h"
#include "tests/support/status_texts.h"
#include "tests/support/test_support.h"
#include "tests/support/value_controls.h"

namespace quillfen {
namespace {

namespace fs = std::filesystem;
using testing::readFile;
using testing::StandInRun;
using testing::standInRuns;
using testing::waitFor;

using testing::kStopped;

std::string running(const std::string& label) {
  return "Running at " + label + " \xE2\x80\x94 play in the game window.";
}
std::string applying(const std::string& label) {
  return "Applying " + label + " \xE2\x80\x94 restarting DOSBox\xE2\x80\xA6";
}
std::string sizeSet(const std::string& label) {
  return "Screen size set to " + label + ". Click Play when ready.";
}
const std::string k4x = "4\xC3\x97 \xE2\x80\x94 2560 \xC3\x97 1920";
const std::string k3x = "3\xC3\x97 \xE2\x80\x94 1920 \xC3\x97 1440";
const std::string k1x = "1\xC3\x97 \xE2\x80\x94 640 \xC3\x97 480";

// The window as a shell hands it in, minus the widgets: on a screen at 0, 0 as the test sets it,
// and recording what the controller does with it.
class RecordingWindow final : public WindowView {
 public:
  void show() override {
    ++shows;
    recordTheFirstShow();
  }
  void showWithoutFocus() override {
    ++quietShows;
    recordTheFirstShow();
  }
  std::optional<PixelSize> workArea() override { return workAreaSize; }
  void showEngineNote(std::string_view text) override { notes.emplace_back(text); }
  std::optional<PixelPoint> workAreaOrigin() override {
    return workAreaSize ? std::optional<PixelPoint>(PixelPoint{0, 0}) : std::nullopt;
  }
  std::optional<PixelSize> screenSize() override { return screen; }
  ReadingDirection readingDirection() override { return direction; }
  std::optional<PixelRect> frame() override {
    return place && shows + quietShows > 0 ? std::optional<PixelRect>(PixelRect{*place, size})
                                           : std::nullopt;
  }
  std::optional<PixelSize> frameSize() override { return size; }
  void moveTo(PixelPoint frameOrigin) override {
    moves.push_back(frameOrigin);
    place = frameOrigin;
  }
  void showSizeNote(std::string_view text) override { sizeNotes.emplace_back(text); }

  // The work area of the screen that the window is on once shown; absent: not known.
  std::optional<PixelSize> workAreaSize;
  // The whole screen's size; absent: not known.
  std::optional<PixelSize> screen;
  int shows = 0;
  // Shown without taking the focus.
  int quietShows = 0;
  // Every engine note the window was given, in order.
  std::vector<std::string> notes;
  ReadingDirection direction = ReadingDirection::leftToRight;
  // Its size with its frame, and where it is once shown (where the window manager put it until
  // the controller moves it).
  PixelSize size{496, 268};
  std::optional<PixelPoint> place = PixelPoint{700, 400};
  std::vector<PixelPoint> moves;
  std::vector<std::string> sizeNotes;
  // The status line and the chooser, when given, as they were when the window was first shown.
  const std::vector<std::string>* texts = nullptr;
  std::string statusAtShow;
  const testing::ChooserState* chooser = nullptr;
  std::size_t chooserItemsAtShow = 0;

 private:
  void recordTheFirstShow() {
    if (shows + quietShows == 1) {
      statusAtShow = texts ? texts->back() : "";
      chooserItemsAtShow = chooser ? chooser->items.size() : 0;
    }
  }
};

class AppDelegateTest : public ::testing::Test {
 protected:
  const fs::path& root() const { return install_.root(); }
  fs::path resources() const { return install_.resources(); }
  fs::path engine() const { return install_.engine(); }
  fs::path records() const { return install_.records(); }
  fs::path configFile() const { return install_.configFile(); }
  fs::path preferencesFile() const { return install_.preferencesFile(); }
  void savePreference(std::int64_t index) { install_.savePreference(index); }
  std::string status() const { return harness_.status(); }
  void choose(std::int64_t index) { harness_.choose(index); }
  StandInRun runOf(const Task* task) {
    EXPECT_NE(task, nullptr);
    const StandInRun run = harness_.runOf(task);
    EXPECT_NE(run.pid, -1);
    return run;
  }
  const Task* process() const { return harness_.process(); }
  void runExitBlock() { EXPECT_GE(harness_.runExitBlock(), 1); }
  // A restart waits, off the main thread, until the emulator that it replaces has gone.
  void finishRestart() { EXPECT_TRUE(harness_.finishPendingStart()) << status(); }
  std::vector<std::string> windowedArguments(std::int64_t factor) const {
    return install_.windowedArguments(factor);
  }

  testing::LauncherInstall install_;
  testing::ScopedEnvironment& environment_ = install_.environment();
  testing::ControllerHarness harness_{install_};
  std::shared_ptr<AppDelegate>& controller_ = harness_.controllerPointer();
  const std::vector<std::string>* texts_ = &harness_.texts();
  testing::ChooserState* chooser_ = &harness_.chooser();
  testing::ManualMainQueue* queue_ = &harness_.queue();
};

TEST_F(AppDelegateTest, StartsWithTheStartingMessageAnEmptyChooserAndNoProcess) {
  EXPECT_EQ(*texts_, std::vector<std::string>{"Starting Quillfen\xE2\x80\xA6"});
  EXPECT_TRUE(chooser_->items.empty());
  EXPECT_EQ(process(), nullptr);
}

TEST_F(AppDelegateTest, FinishedLaunchingFillsShowsAndStartsTheSavedRow) {
  RecordingWindow window;
  window.texts = texts_;
  window.chooser = chooser_;
  // The controller fills the chooser itself, once the window is there.
  EXPECT_TRUE(chooser_->items.empty());
  controller_->applicationDidFinishLaunching(window);

  EXPECT_EQ(window.shows, 1);
  // Filled before the window shows; started after.
  EXPECT_EQ(window.chooserItemsAtShow, 6u);
  EXPECT_EQ(window.statusAtShow, "Starting Quillfen\xE2\x80\xA6");
  ASSERT_EQ(chooser_->items.size(), 6u);
  for (std::size_t i = 0; i < 6; ++i) {
    EXPECT_EQ(chooser_->items[i], sizeOptions()[i].title);
  }
  EXPECT_EQ(chooser_->selected, 3);
  EXPECT_FALSE(fs::exists(preferencesFile())) << "filling and selecting must write no preference";

  ASSERT_NE(process(), nullptr);
  EXPECT_EQ(status(), running(k4x));
  const auto run = runOf(process());
  EXPECT_EQ(run.arguments(), windowedArguments(4));
  EXPECT_EQ(run.config(), readFile(configFile()));
}

// The emulator is found at every start: the install's own, else the system's DOSBox-X, else its
// DOSBox, with a line in the window saying what the player then misses. The status texts stay.
TEST_F(AppDelegateTest, TheEngineIsFoundAtEveryStartAndAPlainDosboxIsTold) {
  const std::string note =
      "With this DOSBox the game saves into its install folder, or nowhere if you may not write "
      "there, and 4\xC3\x97 and 5\xC3\x97 show at 1\xC3\x97: both need DOSBox-X.";
  const fs::path systemDosbox = install_.systemPrograms() / "dosbox";
  const fs::path systemDosboxX = install_.systemPrograms() / "dosbox-x";
  fs::remove(engine());
  fs::copy_file(testing::standInEmulator(), systemDosbox);
  RecordingWindow window;
  controller_->applicationDidFinishLaunching(window);
  ASSERT_NE(process(), nullptr) << status();
  EXPECT_EQ(runOf(process()).program(), systemDosbox.string());
  EXPECT_EQ(status(), running(k4x));
  EXPECT_EQ(window.notes, std::vector<std::string>{note});

  struct Step {
    const char* name;
    std::function<void()> change;
    fs::path started;
    std::string note;
  };
  const Step steps[] = {
      {"a DOSBox-X installed meanwhile",
       [&] { fs::create_symlink(testing::standInEmulator(), systemDosboxX); }, systemDosboxX, ""},
      {"the install's own engine",
       [&] { fs::create_symlink(testing::standInEmulator(), engine()); }, engine(), ""},
      {"the install's engine a link to a DOSBox",
       [&] {
         fs::remove(engine());
         fs::create_symlink(systemDosbox, engine());
       },
       engine(), note},
  };
  for (const auto& step : steps) {
    step.change();
    controller_->playGame();
    finishRestart();
    ASSERT_NE(process(), nullptr) << step.name << ": " << status();
    EXPECT_EQ(runOf(process()).program(), step.started.string()) << step.name;
    EXPECT_EQ(status(), running(k4x)) << step.name;
    EXPECT_EQ(window.notes.back(), step.note) << step.name;
  }
}

// The music: DOSBox-X's own synthesiser with the system's General MIDI SoundFont, resolved, where
// one can be read; its default MIDI device and a note that says what to install where none can;
// nothing changed where the platform has no such place. DOSBox has no synthesiser of its own.
TEST_F(AppDelegateTest, TheMusicPlaysWithTheSystemsSoundFontAndItsAbsenceIsTold) {
  const std::string musicNote =
      "The game plays without music: it needs a General MIDI SoundFont, such as the package "
      "timgm6mb-soundfont.";
  const fs::path sounds = root() / "sounds sf2";
  const fs::path soundFont = sounds / "Tim GM.sf2";
  const fs::path location = sounds / "default-GM.sf2";
  testing::writeFile(soundFont, "sfbk");
  fs::create_symlink(soundFont.filename(), location);
  const fs::path systemDosbox = install_.systemPrograms() / "dosbox";
  fs::copy_file(testing::standInEmulator(), systemDosbox);
  struct Case {
    const char* name;
    std::optional<fs::path> location;
    std::function<void()> arrange;
    std::string midi;
    std::string note;
  };
  const std::string synth =
      "\nmididevice=synth\nmidiconfig=" + fs::canonical(soundFont).string() + "\n";
  const std::string byDefault = "\nmididevice=default\nmidiconfig=\n";
  const Case cases[] = {
      {"a SoundFont installed", location, [] {}, synth, ""},
      {"none installed", sounds / "none.sf2", [] {}, byDefault, musicNote},
      {"the alternative leads nowhere", location, [&] { fs::remove(soundFont); }, byDefault,
       musicNote},
      {"a folder where the file should be", location,
       [&] {
         fs::remove(soundFont);
         fs::create_directories(soundFont);
       },
       byDefault, musicNote},
      {"no such place on the platform", std::nullopt, [] {}, byDefault, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.arrange();
    install_.setSoundFontLocation(c.location);
    testing::ControllerHarness harness(install_);
    RecordingWindow window;
    harness.controller().applicationDidFinishLaunching(window);
    ASSERT_NE(harness.process(), nullptr) << harness.status();
    const auto run = harness.runOf(harness.process());
    ASSERT_TRUE(run.config());
    EXPECT_NE(run.config()->find(c.midi), std::string::npos) << *run.config();
    EXPECT_EQ(window.notes, std::vector<std::string>{c.note});
    // DOSBox plays with its default device, whatever is installed, and tells its own note.
    fs::remove(engine());
    fs::create_symlink(systemDosbox, engine());
    harness.controller().playGame();
    // A restart waits, off the main thread, until the emulator that it replaces has gone.
    EXPECT_TRUE(harness.finishPendingStart()) << harness.status();
    ASSERT_NE(harness.process(), nullptr) << harness.status();
    const auto plain = harness.runOf(harness.process());
    ASSERT_TRUE(plain.config());
    EXPECT_NE(plain.config()->find(byDefault), std::string::npos) << *plain.config();
    ASSERT_EQ(window.notes.size(), 2u);
    EXPECT_EQ(window.notes.back().rfind("With this DOSBox", 0), 0u) << window.notes.back();
    harness.controller().stopGame();
    harness.runExitBlock();
    fs::remove(engine());
    fs::create_symlink(testing::standInEmulator(), engine());
    fs::remove_all(soundFont);
    testing::writeFile(soundFont, "sfbk");
  }
}

// Save states go to the support folder's "save", made before the start: DOSBox-X makes none and
// would otherwise write into whatever folder the launcher was started from. DOSBox knows no
// such option and gets none.
TEST_F(AppDelegateTest, SaveStatesGoToTheSupportFolderAndOnlyDosboxXIsToldSo) {
  controller_->playGame();
  ASSERT_NE(process(), nullptr) << status();
  const auto arguments = runOf(process()).arguments();
  ASSERT_GE(arguments.size(), 2u);
  EXPECT_EQ(std::vector<std::string>(arguments.end() - 2, arguments.end()),
            (std::vector<std::string>{"-savedir", install_.saveFolder().string()}));
  EXPECT_TRUE(fs::is_directory(install_.saveFolder()));
  const auto config = runOf(process()).config();
  ASSERT_TRUE(config);
  EXPECT_NE(config->find("\nsaveremark=false\n"), std::string::npos) << *config;

  const fs::path systemDosbox = install_.systemPrograms() / "dosbox";
  fs::copy_file(testing::standInEmulator(), systemDosbox);
  fs::remove(engine());
  controller_->playGame();
  finishRestart();
  ASSERT_NE(process(), nullptr) << status();
  // DOSBox 0.74: its surface output by the row's scaler, as ever, and no save folder.
  const auto plain = runOf(process()).arguments();
  EXPECT_EQ(plain, install_.dosboxWindowedArguments(
                       sizeOptions()[static_cast<std::size_t>(
                                         AppDelegateTestPeer::selectedSizeIndex(*controller_))]
                           .scaler));
  controller_->stopGame();
  runExitBlock();
}

// What DOSBox-X says of a save state in its log (the stand-in takes SIGUSR1 for host key + S and
// SIGUSR2 for host key + L) is told with the slot and the keys, until the next outcome replaces
// it: here the emulator's end.
TEST_F(AppDelegateTest, WhatDosboxXSaysOfASaveStateIsToldUntilTheNextOutcome) {
  environment_.set("QLF_STANDIN_SLOT", "100");
  controller_->playGame();
  const pid_t pid = runOf(process()).pid;
  const struct {
    const char* name;
    int signal;
    std::function<void()> before;
    std::string told;
  } presses[] = {
      {"a load from an empty slot", SIGUSR2, [] {},
       "Slot 100 holds no saved game state. DOSBox's host key (normally F12) + S saves one."},
      {"a save", SIGUSR1, [] {},
       "Game state saved in slot 100. DOSBox's host key (normally F12) + L loads it."},
      {"a load", SIGUSR2, [] {},
       "Game state loaded from slot 100. DOSBox's host key (normally F12) + L loads it again."},
      {"a save without its folder", SIGUSR1, [&] { fs::remove_all(install_.saveFolder()); },
       "DOSBox could not save the game state in " + install_.saveFolder().string() + "."},
  };
  for (const auto& press : presses) {
    SCOPED_TRACE(press.name);
    press.before();
    ASSERT_EQ(::kill(pid, press.signal), 0);
    EXPECT_TRUE(waitFor([&] {
      queue_->drain();
      return status() == press.told;
    })) << status()
        << "\n"
        << readFile(install_.emulatorLog());
  }
  EXPECT_NE(readFile(install_.emulatorLog()).find("LOG: No saved slot - 100 ("), std::string::npos);
  controller_->stopGame();
  runExitBlock();
  EXPECT_EQ(status(), kStopped);
}

// Only the emulator that plays now is told of: not a line of one that a restart replaced, nor
// one that comes after the end was told (from a program that the emulator left running with its
// output), nor one of DOSBox 0.74, nor a look-alike.
TEST_F(AppDelegateTest, ASaveStateOfAnEmulatorThatNoLongerPlaysChangesNothing) {
  const auto toldOfAState = [&](std::size_t from) {
    for (std::size_t i = from; i < texts_->size(); ++i) {
      if ((*texts_)[i].find("slot") != std::string::npos ||
          (*texts_)[i].find("game state") != std::string::npos) {
        return (*texts_)[i];
      }
    }
    return std::string();
  };
  const auto logged = [&](const std::string& line) {
    return waitFor(
        [&] { return readFile(install_.emulatorLog()).find(line) != std::string::npos; });
  };
  environment_.set("QLF_STANDIN_SAY",
                   "LOG: DOS CON: [12:00:00]: Saved. (Slot 1)\nLOG: [12:00:00]: Saved. (Slot 0)");
  controller_->playGame();
  const pid_t first = runOf(process()).pid;
  ASSERT_EQ(::kill(first, SIGUSR1), 0);
  // In its log before the restart, told on the main queue only after it.
  ASSERT_TRUE(logged("Saved. (Slot 1)\n"));
  std::size_t from = texts_->size();
  controller_->playGame();
  finishRestart();
  queue_->drain();
  EXPECT_EQ(status(), running(k4x));
  EXPECT_EQ(toldOfAState(0), "");

  // The emulator ends and leaves a child running with its output (not with its lock, so the next
  // start goes on beside it), which saves after the end was told, and again while the next
  // emulator plays.
  environment_.set("QLF_STANDIN_MODE", "fork-streams-exit");
  controller_->playGame();
  finishRestart();
  const auto run = runOf(process());
  runExitBlock();
  EXPECT_EQ(status(), kStopped);
  ASSERT_TRUE(waitFor([&] { return fs::exists(run.folder / "grandchild"); }));
  const pid_t grandchild = std::stoi(readFile(run.folder / "grandchild"));
  const auto saveIn = [&](const fs::path& log, int saves) {
    ASSERT_EQ(::kill(grandchild, SIGUSR1), 0);
    ASSERT_TRUE(waitFor([&] {
      const std::string text = readFile(log);
      std::size_t found = 0;
      for (auto at = text.find("Saved. (Slot 1)\n"); at != std::string::npos;
           at = text.find("Saved. (Slot 1)\n", at + 1)) {
        ++found;
      }
      return found == static_cast<std::size_t>(saves);
    })) << readFile(log);
    EXPECT_GE(queue_->waitAndDrain(), 1);
  };
  from = texts_->size();
  saveIn(install_.emulatorLog(), 1);
  EXPECT_EQ(status(), kStopped);
  environment_.unset("QLF_STANDIN_MODE");
  controller_->playGame();
  ASSERT_NE(process(), nullptr) << status();
  // The new start moved the earlier one's log down.
  saveIn(install_.logFolder() / "dosbox.1.log", 2);
  EXPECT_EQ(status(), running(k4x));
  EXPECT_EQ(toldOfAState(from), "");
  ::kill(grandchild, SIGKILL);
  controller_->stopGame();
  runExitBlock();

  // DOSBox 0.74 has no save states: what it writes is never looked at.
  environment_.unset("QLF_STANDIN_MODE");
  environment_.set("QLF_STANDIN_SAY", "LOG: [12:00:00]: Saved. (Slot 1)");
  fs::copy_file(testing::standInEmulator(), install_.systemPrograms() / "dosbox");
  fs::remove(engine());
  controller_->playGame();
  ASSERT_NE(process(), nullptr) << status();
  ASSERT_TRUE(logged("Saved. (Slot 1)"));
  controller_->stopGame();
  runExitBlock();
  EXPECT_EQ(status(), kStopped);
  EXPECT_EQ(toldOfAState(0), "");
}

// The start before the window finds the engine; the window, once built, tells what it misses.
TEST_F(AppDelegateTest, TheEngineNoteOfAStartBeforeTheWindowShowsWithTheWindow) {
  fs::remove(engine());
  fs::copy_file(testing::standInEmulator(), install_.systemPrograms() / "dosbox");
  controller_->start(
      LauncherScreen{.workAreaOrigin = PixelPoint{0, 0}, .workArea = PixelSize{1920, 1080}});
  ASSERT_NE(process(), nullptr) << status();
  RecordingWindow window;
  controller_->applicationDidFinishLaunching(window);
  ASSERT_EQ(window.notes.size(), 1u);
  EXPECT_EQ(window.notes.front().rfind("With this DOSBox", 0), 0u) << window.notes.front();
  controller_->stopGame();
  runExitBlock();
}

// With nothing stored, the first start is the largest window that fits the window's screen; the
// chooser shows it, and nothing is saved until the player picks.
TEST_F(AppDelegateTest, FirstStartFitsTheScreenAndSavesNothing) {
  RecordingWindow window;
  window.workAreaSize = PixelSize{2560, 1440};
  controller_->applicationDidFinishLaunching(window);

  EXPECT_EQ(chooser_->selected, 1);
  const std::string k2x = sizeOptions()[1].title;
  EXPECT_EQ(status(), running(k2x));
  EXPECT_EQ(runOf(process()).arguments(), windowedArguments(2));
  EXPECT_FALSE(fs::exists(preferencesFile()));

  // Play again: the same size, still unsaved.
  controller_->playGame();
  finishRestart();
  EXPECT_EQ(status(), running(k2x));
  EXPECT_FALSE(fs::exists(preferencesFile()));
  // A pick is saved as it is, also the one that the screen gave.
  choose(1);
  EXPECT_NE(readFile(preferencesFile()).find("qlf.game.screenScaleIndex=1"), std::string::npos);
}

// The emulator started before the window, for the screen that the shell knows by then: the one
// start, at the first size for that screen or the stored choice, its window placed on it; the
// window that follows shows the same texts in the same order as after a start of its own, the
// size that runs, and leaves the focus to the game.
TEST_F(AppDelegateTest, AStartBeforeTheWindowIsTheOnlyStart) {
  struct Case {
    std::optional<std::int64_t> stored;
    std::int64_t row;
    std::string position;
  };
  for (const Case& c : {Case{std::nullopt, 1, "568,36"}, Case{0, 0, "888,276"}, Case{5, 5, "-"}}) {
    SCOPED_TRACE("row " + std::to_string(c.row));
    fs::remove(preferencesFile());
    if (c.stored) {
      savePreference(*c.stored);
    }
    fs::remove_all(records());
    testing::ControllerHarness harness(install_);
    auto& controller = harness.controller();
    controller.start(
        LauncherScreen{.workAreaOrigin = PixelPoint{0, 0}, .workArea = PixelSize{1920, 1080}});
    ASSERT_NE(harness.process(), nullptr) << harness.status();
    const pid_t started = harness.process()->processIdentifier();
    const auto& option = sizeOptions()[static_cast<std::size_t>(c.row)];
    const std::string running =
        "Running at " + testing::statusTitle(option) + " \xE2\x80\x94 play in the game window.";
    EXPECT_EQ(harness.status(), running);
    EXPECT_TRUE(harness.chooser().items.empty());
    const auto run = harness.runOf(harness.process());
    ASSERT_TRUE(run.config());
    EXPECT_NE(run.config()->find("\nwindowposition=" + c.position + "\n"), std::string::npos)
        << *run.config();

    // On another screen now: the chooser shows what runs all the same.
    RecordingWindow window;
    window.texts = &harness.texts();
    window.workAreaSize = PixelSize{1366, 768};
    controller.applicationDidFinishLaunching(window);
    EXPECT_EQ(window.quietShows, 1);
    EXPECT_EQ(window.statusAtShow, running);
    // Beside the game's window, before it is shown; where the window manager puts it beside a
    // fullscreen game.
    const std::vector<PixelPoint> besideTheGame[] = {{{376, 276}}, {{56, 36}}, {}};
    EXPECT_EQ(window.moves, besideTheGame[std::min<std::int64_t>(c.row, 2)]);
    EXPECT_EQ(window.shows, 0);
    EXPECT_EQ(harness.chooser().items.size(), 6u);
    EXPECT_EQ(harness.chooser().selected, c.row);
    ASSERT_NE(harness.process(), nullptr);
    EXPECT_EQ(harness.process()->processIdentifier(), started);
    EXPECT_EQ(harness.texts(),
              (std::vector<std::string>{"Starting Quillfen\xE2\x80\xA6", running}));
    EXPECT_EQ(standInRuns(records()).size(), 1u);
    if (!c.stored) {
      EXPECT_FALSE(fs::exists(preferencesFile())) << "nothing saved";
    }
    controller.stopGame();
    harness.runExitBlock();
  }
}

// Both windows in view: the first start puts them side by side, the launcher on the side read
// first, moving it before the game starts; later starts leave the launcher where it is and put the
// game beside it. A size whose window is larger than the screen is said in the note, before Play
// too, and the game starts at it all the same.
TEST_F(AppDelegateTest, BothWindowsInViewAndASizeThatDoesNotFitIsSaid) {
  const auto placeOf = [](const StandInRun& run) {
    // A copy: config() gives its text by value.
    const std::string config = run.config().value_or("");
    const auto at = config.find("\nwindowposition=");
    return config.substr(at + 16, config.find('\n', at + 1) - at - 16);
  };
  const std::string tooLarge =
      "At 2\u00d7 the game window is larger than this screen (1366 \u00d7 768), so part of the "
      "game is off the screen.";
  for (const auto direction : {ReadingDirection::leftToRight, ReadingDirection::rightToLeft}) {
    const bool rightToLeft = direction == ReadingDirection::rightToLeft;
    SCOPED_TRACE(rightToLeft ? "right to left" : "left to right");
    fs::remove(preferencesFile());
    testing::ControllerHarness harness(install_);
    auto& controller = harness.controller();
    RecordingWindow window;
    window.direction = direction;
    window.workAreaSize = PixelSize{1366, 768};
    window.screen = PixelSize{1366, 768};
    controller.applicationDidFinishLaunching(window);
    ASSERT_NE(harness.process(), nullptr) << harness.status();
    // 1×: 656 × 528 beside 496 × 268, the two in the middle.
    EXPECT_EQ(window.moves, (std::vector<PixelPoint>{{rightToLeft ? 771 : 99, 120}}));
    EXPECT_EQ(placeOf(harness.runOf(harness.process())), rightToLeft ? "99,120" : "611,120");
    EXPECT_EQ(window.sizeNotes, std::vector<std::string>{""});

    // The player moves the launcher; the next start goes beside it, and leaves it there.
    window.place = PixelPoint{800, 300};
    controller.playGame();
    EXPECT_TRUE(harness.finishPendingStart()) << harness.status();
    EXPECT_EQ(placeOf(harness.runOf(harness.process())), "128,240");
    EXPECT_EQ(window.moves.size(), 1u);

    // 2× is larger than the screen: said at once, and again when it starts, which it does.
    harness.choose(1);
    harness.finishPendingStart();
    ASSERT_NE(harness.process(), nullptr) << harness.status();
    EXPECT_EQ(harness.status(), running(sizeOptions()[1].title));
    EXPECT_EQ(placeOf(harness.runOf(harness.process())), "35,0");
    EXPECT_EQ(window.sizeNotes.back(), tooLarge);
    controller.stopGame();
    harness.runExitBlock();
    harness.choose(4);
    EXPECT_EQ(window.sizeNotes.back(),
              "At 5\u00d7 the game window is larger than this screen (1366 \u00d7 768), so part "
              "of the game is off the screen.");
    // Back to one that fits, and to fullscreen, which always does: the note's own text again.
    harness.choose(0);
    EXPECT_EQ(window.sizeNotes.back(), "");
    harness.choose(4);
    harness.choose(5);
    EXPECT_EQ(window.sizeNotes.back(), "");
    EXPECT_EQ(window.moves.size(), 1u);
  }
}

TEST_F(AppDelegateTest, AStoredChoiceIsUsedWhateverTheScreen) {
  savePreference(4);
  RecordingWindow window;
  window.workAreaSize = PixelSize{1366, 768};
  controller_->applicationDidFinishLaunching(window);
  EXPECT_EQ(chooser_->selected, 4);
  EXPECT_EQ(runOf(process()).arguments(), windowedArguments(5));
}

TEST_F(AppDelegateTest, CommandLineForEveryRow) {
  for (std::int64_t row = 0; row < 6; ++row) {
    savePreference(row);
    controller_->playGame();
    finishRestart();
    const auto& option = sizeOptions()[static_cast<std::size_t>(row)];
    const std::vector<std::string> expected =
        option.fullscreen ? install_.fullscreenArguments() : windowedArguments(option.factor);
    EXPECT_EQ(runOf(process()).arguments(), expected) << "row " << row;
    EXPECT_EQ(status(), running(row == 5 ? "fullscreen (desktop)" : option.title));
  }
}

// DOSBox-X's fullscreen draws by OpenGL on every screen: a whole-number scaler that fills the
// height with a 640 × 480 picture fills a third of it with a 320 × 200 one. DOSBox 0.74, which has
// no sharp shader, takes the surface output where a whole-number scaler fills the screen's height,
// OpenGL where none does or the screen is not known. Before the window as after it.
TEST_F(AppDelegateTest, FullscreenScalesByAWholeNumberOnlyForDosbox) {
  savePreference(5);
  struct Case {
    std::optional<PixelSize> screen;
    std::string dosboxScaler;  // none: OpenGL
  };
  const fs::path systemDosbox = install_.systemPrograms() / "dosbox";
  for (const bool dosboxX : {true, false}) {
    SCOPED_TRACE(dosboxX ? "DOSBox-X" : "DOSBox 0.74");
    if (!dosboxX) {
      fs::remove(engine());
      fs::copy_file(testing::standInEmulator(), systemDosbox);
    }
    for (const Case& c : {Case{PixelSize{2560, 1440}, "normal3x forced"},
                          Case{PixelSize{1280, 960}, "normal2x forced"},
                          Case{PixelSize{1920, 1080}, "none"}, Case{std::nullopt, "none"}}) {
      SCOPED_TRACE(c.screen
                       ? std::to_string(c.screen->width) + "x" + std::to_string(c.screen->height)
                       : "unknown");
      for (const bool early : {false, true}) {
        SCOPED_TRACE(early ? "before the window" : "with the window");
        testing::ControllerHarness harness(install_);
        RecordingWindow window;
        window.workAreaSize = c.screen;
        window.screen = c.screen;
        if (early) {
          harness.controller().start(
              LauncherScreen{.workAreaOrigin = PixelPoint{0, 0},
                             .workArea = c.screen.value_or(PixelSize{800, 600}),
                             .size = c.screen});
        } else {
          harness.controller().applicationDidFinishLaunching(window);
        }
        const auto run = harness.runOf(harness.process());
        const std::string scaler = dosboxX ? "none" : c.dosboxScaler;
        EXPECT_EQ(run.arguments(), dosboxX ? install_.fullscreenArguments()
                                           : install_.dosboxFullscreenArguments(scaler));
        ASSERT_TRUE(run.config());
        EXPECT_NE(run.config()->find("\nscaler=" + scaler + "\n"), std::string::npos)
            << *run.config();
        harness.controller().stopGame();
        harness.runExitBlock();
      }
    }
  }
}

TEST_F(AppDelegateTest, PlayWhileRunningTerminatesTheOldOneAndStartsANewOneOnceItHasGone) {
  controller_->playGame();
  const Task* first = process();
  const auto firstRun = runOf(first);
  const pid_t firstPid = first->processIdentifier();

  controller_->playGame();
  EXPECT_EQ(process(), nullptr);
  finishRestart();
  const Task* second = process();
  ASSERT_NE(second, nullptr);
  EXPECT_NE(second->processIdentifier(), firstPid);
  EXPECT_TRUE(second->isRunning());
  EXPECT_EQ(status(), running(k4x));
  EXPECT_TRUE(firstRun.terminated());
  EXPECT_TRUE(testing::processGone(firstPid));
}

TEST_F(AppDelegateTest, TheEndOfAReplacedProcessChangesNothing) {
  controller_->playGame();
  const auto firstRun = runOf(process());
  controller_->playGame();  // the first gets SIGTERM and is replaced
  finishRestart();
  const Task* second = process();
  ASSERT_NE(second, nullptr);
  // Its end was told while the restart waited for it.
  EXPECT_TRUE(testing::processGone(firstRun.pid));
  queue_->drain();
  EXPECT_EQ(process(), second);
  EXPECT_TRUE(second->isRunning());
  EXPECT_EQ(status(), running(k4x));

  // Nor after a restart that failed: the failure message stays.
  fs::remove(engine());
  const pid_t secondPid = second->processIdentifier();
  controller_->playGame();
  EXPECT_EQ(status(), "Launch failed: " + install_.missingEngineText());
  ASSERT_TRUE(waitFor([&] { return testing::processGone(secondPid); }));
  runExitBlock();
  EXPECT_EQ(status(), "Launch failed: " + install_.missingEngineText());
  EXPECT_EQ(process(), nullptr);
}

TEST_F(AppDelegateTest, StopWritesNothingUntilTheEndIsNoticed) {
  controller_->playGame();
  const auto run = runOf(process());
  const auto textsBefore = texts_->size();
  controller_->stopGame();
  EXPECT_EQ(process(), nullptr);
  EXPECT_EQ(texts_->size(), textsBefore);
  EXPECT_TRUE(waitFor([&] { return run.terminated(); }));
  runExitBlock();
  EXPECT_EQ(status(), kStopped);
  EXPECT_EQ(process(), nullptr);
}

TEST_F(AppDelegateTest, StopWithNothingHeldChangesNothing) {
  controller_->stopGame();
  EXPECT_EQ(texts_->size(), 1u);
  EXPECT_EQ(process(), nullptr);
}

// An emulator that ends by itself says how: a normal end as a stop, a failure with its status or
// signal and the last line that it wrote that reports an error (as DOSBox-X writes them, after
// its log lines and the sound library's complaints), else where its log is.
TEST_F(AppDelegateTest, AnEmulatorThatEndsByItselfIsNoticedAndAFailureTold) {
  struct Case {
    const char* mode;
    std::string says;
    std::string expected;
  };
  const std::string log = install_.emulatorLog().string();
  const std::string chatter =
      "ALSA lib confmisc.c:855:(parse_card) cannot find card '0'\n"
      "LOG: DOS keyboard layout loaded with main language code US for layout us\n"
      "LOG: SDL2 unable to determine desktop display mode, error x";
  const Case cases[] = {
      {"exit", "", kStopped},
      {"exit", "LOG: quitting", kStopped},
      {"exit-code=7", "",
       "DOSBox stopped with an error (exit status 7). Its full log is in " + log +
           ". Click Play to launch again."},
      {"exit-code=1", "E_Exit: Can't init SDL x11 not available",
       "DOSBox stopped with an error (exit status 1): E_Exit: Can't init SDL x11 not available. "
       "Click Play to launch again."},
      {"exit-code=1",
       "LOG: E_Exit: Can't init SDL x11 not available\n\nE_Exit: Can't init SDL x11 not "
       "available\n\n" +
           chatter,
       "DOSBox stopped with an error (exit status 1): E_Exit: Can't init SDL x11 not available. "
       "Click Play to launch again."},
      {"crash", "Starting the game.",
       "DOSBox stopped with an error (signal 11, Segmentation fault). Its full log is in " + log +
           ". Click Play to launch again."},
      {"crash", chatter,
       "DOSBox stopped with an error (signal 11, Segmentation fault). Its full log is in " + log +
           ". Click Play to launch again."},
      // Bytes that are not UTF-8, as in a Latin-1 file name: safe to show.
      {"exit-code=1", "E_Exit: Cannot open file /home/ren\xE9/x\xFF",
       "DOSBox stopped with an error (exit status 1): E_Exit: Cannot open file "
       "/home/ren\uFFFD/x\uFFFD. Click Play to launch again."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode + std::string(" ") + c.says);
    environment_.set("QLF_STANDIN_MODE", c.mode);
    environment_.set("QLF_STANDIN_SAY", c.says);
    controller_->playGame();
    ASSERT_NE(process(), nullptr);
    EXPECT_EQ(status(), running(k4x));
    runExitBlock();
    EXPECT_EQ(status(), c.expected);
    EXPECT_EQ(process(), nullptr);
  }
}

// What the emulator writes goes to a log in the user's state folder, kept for the last three
// starts and for the player's eyes only, never to the launcher's own standard error.
TEST_F(AppDelegateTest, TheEmulatorsOutputGoesToALogOfTheLastThreeStarts) {
  const fs::path launcherErrors = root() / "launcher-stderr";
  {
    testing::StandardErrorToFile redirect(launcherErrors);
    environment_.set("QLF_STANDIN_MODE", "exit");
    for (int start = 1; start <= 4; ++start) {
      environment_.set("QLF_STANDIN_SAY", "LOG: start " + std::to_string(start));
      controller_->playGame();
      ASSERT_NE(process(), nullptr);
      runExitBlock();
      EXPECT_EQ(status(), kStopped);
    }
  }
  const fs::path folder = install_.logFolder();
  EXPECT_EQ(testing::readFile(folder / "dosbox.log"), "LOG: start 4\n");
  EXPECT_EQ(testing::readFile(folder / "dosbox.1.log"), "LOG: start 3\n");
  EXPECT_EQ(testing::readFile(folder / "dosbox.2.log"), "LOG: start 2\n");
  std::size_t files = 0;
  for (const auto& entry : fs::directory_iterator(folder)) {
    EXPECT_EQ(entry.status().permissions(), fs::perms::owner_read | fs::perms::owner_write)
        << entry.path();
    ++files;
  }
  EXPECT_EQ(files, 3u);
  EXPECT_EQ(fs::status(folder).permissions(), fs::perms::owner_all);
  EXPECT_EQ(testing::readFile(launcherErrors).find("LOG: start"), std::string::npos)
      << testing::readFile(launcherErrors);

  // Its standard output goes there too, after what it wrote before to standard error, and the
  // reason in it is told.
  {
    testing::StandardErrorToFile redirect(launcherErrors);
    environment_.set("QLF_STANDIN_MODE", "exit-code=1");
    environment_.set("QLF_STANDIN_PRINT", "Exit to error: no such thing");
    controller_->playGame();
    ASSERT_NE(process(), nullptr);
    runExitBlock();
  }
  EXPECT_EQ(testing::readFile(folder / "dosbox.log"),
            "LOG: start 4\nExit to error: no such thing\n");
  EXPECT_NE(status().find("no such thing"), std::string::npos) << status();
}

// An emulator that never stops writing fills one megabyte of log, not the disk, and still runs
// and stops as it should.
TEST_F(AppDelegateTest, AFloodOfOutputIsCutAtTheLogsBound) {
  environment_.set("QLF_STANDIN_MODE", "flood-errors");
  controller_->playGame();
  ASSERT_NE(process(), nullptr);
  const std::string cut = "\n[The rest of this start's output is left out.]\n";
  const fs::path log = install_.emulatorLog();
  std::error_code ec;
  EXPECT_TRUE(waitFor([&] { return fs::file_size(log, ec) == kLogBytesPerStart + cut.size(); }))
      << log << " holds " << fs::file_size(log, ec) << " bytes";
  // What the stand-in writes after the bound (15 MiB more) reaches no file: the size stays.
  const auto run = runOf(process());
  EXPECT_TRUE(waitFor([&] { return fs::exists(run.folder / "flooded"); }))
      << "the stand-in never wrote its 16 MiB";
  EXPECT_EQ(fs::file_size(log, ec), kLogBytesPerStart + cut.size());
  const std::string written = testing::readFile(log);
  EXPECT_TRUE(written.ends_with(cut));
  controller_->stopGame();
  runExitBlock();
  EXPECT_EQ(status(), kStopped);
}

// A log that cannot be made keeps no game from starting: the output then goes where the
// launcher's own goes, and a failure says why there is no log, naming the folder. A link where
// the log goes is moved aside as a link; what it leads to is never written.
TEST_F(AppDelegateTest, ALogThatCannotBeMadeOrIsALinkTouchesNothingElse) {
  const fs::path launcherErrors = root() / "launcher-stderr";
  fs::create_directories(install_.logFolder().parent_path());
  testing::writeFile(install_.logFolder(), "a file where the folder goes");
  environment_.set("QLF_STANDIN_MODE", "exit-code=3");
  environment_.set("QLF_STANDIN_SAY", "LOG: no log folder");
  {
    testing::StandardErrorToFile redirect(launcherErrors);
    controller_->playGame();
    ASSERT_NE(process(), nullptr);
    runExitBlock();
  }
  const std::string folder = install_.logFolder().string();
  EXPECT_EQ(status(),
            "DOSBox stopped with an error (exit status 3). No log was kept: Cannot "
            "write " +
                folder + ": Not a directory. Click Play to launch again.");
  EXPECT_NE(testing::readFile(launcherErrors).find("LOG: no log folder\n"), std::string::npos);
  EXPECT_EQ(testing::readFile(install_.logFolder()), "a file where the folder goes");

  // A folder that others may write to is not written to either.
  fs::remove(install_.logFolder());
  fs::create_directory(install_.logFolder());
  fs::permissions(install_.logFolder(), fs::perms(0777));
  environment_.set("QLF_STANDIN_SAY", "LOG: an open folder");
  {
    testing::StandardErrorToFile redirect(launcherErrors);
    controller_->playGame();
    ASSERT_NE(process(), nullptr);
    runExitBlock();
  }
  EXPECT_EQ(status(),
            "DOSBox stopped with an error (exit status 3). No log was kept: The log "
            "folder " +
                folder +
                " belongs to another user or others may write to it. Click Play to "
                "launch again.");
  EXPECT_NE(testing::readFile(launcherErrors).find("LOG: an open folder\n"), std::string::npos);
  EXPECT_EQ(testing::entryNames(install_.logFolder()), std::vector<std::string>{});

  fs::remove(install_.logFolder());
  fs::create_directory(install_.logFolder());
  fs::permissions(install_.logFolder(), fs::perms::owner_all);
  const fs::path victim = root() / "victim";
  testing::writeFile(victim, "the player's own file");
  fs::create_symlink(victim, install_.emulatorLog());
  environment_.set("QLF_STANDIN_SAY", "LOG: beside a link");
  controller_->playGame();
  ASSERT_NE(process(), nullptr);
  runExitBlock();
  EXPECT_EQ(testing::readFile(victim), "the player's own file");
  EXPECT_TRUE(fs::is_symlink(install_.logFolder() / "dosbox.1.log"));
  EXPECT_FALSE(fs::is_symlink(install_.emulatorLog()));
  EXPECT_EQ(testing::readFile(install_.emulatorLog()), "LOG: beside a link\n");
  // With a log again, a failure names it, not the folder refused before.
  EXPECT_EQ(status(), "DOSBox stopped with an error (exit status 3). Its full log is in " +
                          install_.emulatorLog().string() + ". Click Play to launch again.");
}

// A lock file lives exactly as long as its emulator, or what the emulator started, holds it: none
// stays after an end, a stop, a failed start or the controller's own end.
TEST_F(AppDelegateTest, NoLockFileOutlivesWhatHoldsIt) {
  const fs::path folder = install_.supportFolder();
  environment_.set("QLF_STANDIN_MODE", "exit");
  controller_->playGame();
  runExitBlock();
  EXPECT_EQ(testing::lockFiles(folder), std::vector<std::string>{}) << "after an end";

  environment_.unset("QLF_STANDIN_MODE");
  controller_->playGame();
  EXPECT_EQ(testing::lockFiles(folder).size(), 1u) << "while it runs";
  controller_->stopGame();
  runExitBlock();
  EXPECT_EQ(testing::lockFiles(folder), std::vector<std::string>{}) << "after Stop";

  fs::remove(engine());
  testing::writeFile(engine(), "not a program");
  fs::permissions(engine(), fs::perms(0755));
  controller_->playGame();
  EXPECT_EQ(status().rfind("Launch failed: Cannot start ", 0), 0u) << status();
  EXPECT_EQ(testing::lockFiles(folder), std::vector<std::string>{}) << "after a failed start";
  fs::remove(engine());
  fs::create_symlink(testing::standInEmulator(), engine());

  // What the emulator started holds the lock after it: the file goes once that has ended too.
  environment_.set("QLF_STANDIN_MODE", "fork-exit");
  controller_->playGame();
  const auto run = runOf(process());
  runExitBlock();
  ASSERT_TRUE(waitFor([&] { return fs::exists(run.folder / "grandchild"); }));
  const pid_t grandchild = std::stoi(testing::readFile(run.folder / "grandchild"));
  EXPECT_EQ(testing::lockFiles(folder).size(), 1u) << "while its child runs";
  ::kill(grandchild, SIGKILL);
  EXPECT_TRUE(waitFor([&] { return testing::lockFiles(folder).empty(); }))
      << testing::lockFiles(folder).size();

  // A quit with the emulator running: gone once the controller has gone.
  environment_.unset("QLF_STANDIN_MODE");
  controller_->playGame();
  ASSERT_NE(process(), nullptr);
  controller_->applicationShouldTerminateAfterLastWindowClosed();
  controller_.reset();
  EXPECT_EQ(testing::lockFiles(folder), std::vector<std::string>{}) << "after a quit";
}

TEST_F(AppDelegateTest, PlayAfterAnUnnoticedEndForgetsTheEndedProcess) {
  environment_.set("QLF_STANDIN_MODE", "exit");
  controller_->playGame();
  ASSERT_TRUE(waitFor([&] { return !process()->isRunning(); }));
  environment_.unset("QLF_STANDIN_MODE");
  controller_->playGame();
  ASSERT_NE(process(), nullptr);
  EXPECT_TRUE(process()->isRunning());
  runExitBlock();  // the first one's, which a later start has replaced
  EXPECT_EQ(status(), running(k4x));
  EXPECT_NE(process(), nullptr);
}

// Stop stops, also an emulator that ignores SIGTERM (DOSBox-X with its mapper open): it is let
// go at once, as before, and killed at the end of its grace period; that end reads as a stop.
TEST_F(AppDelegateTest, AnEmulatorThatIgnoresSigtermIsKilledAfterTheGracePeriod) {
  environment_.set("QLF_STANDIN_MODE", "ignore-term");
  controller_->playGame();
  const pid_t pid = runOf(process()).pid;
  const auto textsBefore = texts_->size();
  controller_->stopGame();
  EXPECT_EQ(process(), nullptr);
  EXPECT_EQ(texts_->size(), textsBefore);
  EXPECT_FALSE(testing::processGone(pid));
  runExitBlock();
  EXPECT_EQ(status(), kStopped);
  EXPECT_TRUE(testing::processGone(pid));

  // Replaced by Play, it is killed all the same, and its end changes nothing of the new start.
  controller_->playGame();
  const pid_t replaced = runOf(process()).pid;
  controller_->playGame();
  finishRestart();
  EXPECT_EQ(status(), running(k4x));
  EXPECT_TRUE(testing::processGone(replaced));
  queue_->drain();
  EXPECT_EQ(status(), running(k4x));
  EXPECT_NE(process(), nullptr);
}

// Closing the launcher waits for an emulator that was asked to end: none outlives the launcher.
TEST_F(AppDelegateTest, QuittingWaitsUntilTheStoppedEmulatorHasEnded) {
  environment_.set("QLF_STANDIN_MODE", "ignore-term");
  controller_->playGame();
  const pid_t pid = runOf(process()).pid;
  EXPECT_TRUE(controller_->applicationShouldTerminateAfterLastWindowClosed());
  EXPECT_FALSE(testing::processGone(pid));
  controller_->finishStopping();
  EXPECT_TRUE(testing::processGone(pid));
}

// A size choice that cannot be saved still holds for this run, and the status says so with the
// system's reason. (A file where the preference folder belongs stops root too.)
TEST_F(AppDelegateTest, ASizeThatCannotBeSavedIsToldAndStillUsed) {
  const fs::path folder = preferencesFile().parent_path();
  fs::create_directories(folder.parent_path());
  testing::writeFile(folder, "not a folder");
  const std::string because =
      " for this run; it could not be saved: Cannot create folder " + folder.string() + ": ";
  choose(3);
  const std::string idle = status();
  EXPECT_EQ(idle.rfind("Screen size set to " + k4x + because, 0), 0u) << idle;
  EXPECT_TRUE(idle.ends_with(". Click Play when ready.")) << idle;
  controller_->playGame();
  EXPECT_EQ(runOf(process()).arguments(), windowedArguments(4));

  choose(0);
  finishRestart();
  const std::string restarted = status();
  EXPECT_EQ(restarted.rfind(running(k1x) + " The size could not be saved: Cannot create folder " +
                                folder.string() + ": ",
                            0),
            0u)
      << restarted;
  EXPECT_EQ(runOf(process()).arguments(), windowedArguments(1));
  EXPECT_EQ(testing::readFile(folder), "not a folder");
}

// A size picked after Stop, before the stopped emulator has ended: the notice about the player's
// choice (saved, or not) stays when that emulator's end is noticed.
TEST_F(AppDelegateTest, TheEndOfAStoppedEmulatorLeavesTheNoticeOfALaterChoice) {
  for (const bool saveable : {true, false}) {
    SCOPED_TRACE(saveable ? "saved" : "not saved");
    const fs::path folder = preferencesFile().parent_path();
    if (!saveable) {
      fs::remove_all(folder);
      fs::create_directories(folder.parent_path());
      testing::writeFile(folder, "not a folder");
    }
    controller_->playGame();
    const auto run = runOf(process());
    controller_->stopGame();
    choose(2);
    const std::string notice = status();
    EXPECT_EQ(notice.rfind("Screen size set to " + k3x, 0), 0u) << notice;
    ASSERT_TRUE(waitFor([&] { return testing::processGone(run.pid); }));
    runExitBlock();
    EXPECT_EQ(status(), notice);
    EXPECT_EQ(process(), nullptr);
  }
}

TEST_F(AppDelegateTest, ChoosingWithNoSelectionDoesNothing) {
  savePreference(1);
  const std::string before = readFile(preferencesFile());
  choose(-1);
  EXPECT_EQ(readFile(preferencesFile()), before);
  EXPECT_EQ(texts_->size(), 1u);
}

TEST_F(AppDelegateTest, ChoosingWhileIdleSavesAndAsksForPlay) {
  choose(2);
  EXPECT_EQ(status(), sizeSet(k3x));
  EXPECT_EQ(process(), nullptr);
  EXPECT_TRUE(standInRuns(records()).empty());
  EXPECT_EQ(savedSizeIndex(linux_platform::KeyFilePreferences()), 2);

  choose(5);
  EXPECT_EQ(status(), sizeSet("fullscreen (desktop)"));
}

TEST_F(AppDelegateTest, ChoosingWhileRunningSavesAndRestartsAtTheNewSize) {
  controller_->playGame();
  const auto firstRun = runOf(process());
  const auto textsBefore = texts_->size();
  choose(0);
  finishRestart();
  ASSERT_EQ(texts_->size(), textsBefore + 2);
  EXPECT_EQ((*texts_)[textsBefore], applying(k1x));
  EXPECT_EQ(status(), running(k1x));
  EXPECT_EQ(runOf(process()).arguments(), windowedArguments(1));
  EXPECT_TRUE(firstRun.terminated());

  // The same index again still saves and restarts.
  const pid_t secondPid = process()->processIdentifier();
  choose(0);
  finishRestart();
  EXPECT_EQ((*texts_)[texts_->size() - 2], applying(k1x));
  EXPECT_NE(process()->processIdentifier(), secondPid);
  EXPECT_EQ(savedSizeIndex(linux_platform::KeyFilePreferences()), 0);
}

TEST_F(AppDelegateTest, ChoosingAfterAnUnnoticedEndOnlySaves) {
  environment_.set("QLF_STANDIN_MODE", "exit");
  controller_->playGame();
  ASSERT_TRUE(waitFor([&] { return !process()->isRunning(); }));
  choose(4);
  EXPECT_EQ(status(), sizeSet("5\xC3\x97 \xE2\x80\x94 3200 \xC3\x97 2400"));
  EXPECT_EQ(standInRuns(records()).size(), 1u);
  runExitBlock();
  EXPECT_EQ(status(), kStopped);
  EXPECT_EQ(process(), nullptr);
}

TEST_F(AppDelegateTest, LaunchFailuresAreShownAndHoldNoProcess) {
  const fs::path textFile = root() / "not-a-program";
  testing::writeFile(textFile, "plain text\n");
  testing::makeExecutable(textFile);
  const fs::path nonExecutable = root() / "not-executable";
  testing::writeFile(nonExecutable, "#!/bin/sh\n");
  struct Case {
    const char* name;
    std::function<void()> arrange;
    std::string expected;
  };
  const Case cases[] = {
      {"no engine", [] {}, "Launch failed: " + install_.missingEngineText()},
      {"engine not executable", [&] { fs::create_symlink(nonExecutable, engine()); },
       "Launch failed: " + engine().string() + " is not executable"},
      {"engine not a program", [&] { fs::create_symlink(textFile, engine()); },
       "Launch failed: Cannot start " + engine().string() + ": Exec format error"},
      {"a folder as the engine", [&] { fs::create_directories(engine()); },
       "Launch failed: Cannot start " + engine().string() + ": Permission denied"},
  };
  for (const auto& c : cases) {
    fs::remove_all(engine());
    fs::remove_all(configFile());
    c.arrange();
    controller_->playGame();
    EXPECT_EQ(status(), c.expected) << c.name;
    EXPECT_EQ(process(), nullptr) << c.name;
    EXPECT_TRUE(fs::exists(configFile())) << c.name << ": the file is written first";
  }
  EXPECT_TRUE(standInRuns(records()).empty());
}

TEST_F(AppDelegateTest, AMissingStartFileIsReportedBeforeAMissingEngine) {
  fs::remove(resources() / "dos" / "QLF.BAT");
  fs::remove(engine());
  controller_->playGame();
  EXPECT_EQ(status(), "Launch failed: " + install_.missingStartFileText());
  EXPECT_FALSE(fs::exists(root() / "data home"));
  EXPECT_EQ(process(), nullptr);
}

TEST_F(AppDelegateTest, AFailedRestartHasAlreadyStoppedTheOldEmulator) {
  controller_->playGame();
  const auto run = runOf(process());
  fs::remove(engine());
  controller_->playGame();
  EXPECT_EQ(status(), "Launch failed: " + install_.missingEngineText());
  EXPECT_TRUE(waitFor([&] { return run.terminated(); }));
}

TEST_F(AppDelegateTest, QuitPolicyStopsARunningEmulatorWithoutWaiting) {
  controller_->playGame();
  const auto run = runOf(process());
  const auto textsBefore = texts_->size();
  EXPECT_TRUE(controller_->applicationShouldTerminateAfterLastWindowClosed());
  EXPECT_EQ(process(), nullptr);
  EXPECT_EQ(texts_->size(), textsBefore);
  EXPECT_TRUE(waitFor([&] { return run.terminated(); }));

  // After an end by itself there is nothing to send.
  environment_.set("QLF_STANDIN_MODE", "exit");
  controller_->playGame();
  runExitBlock();
  EXPECT_TRUE(controller_->applicationShouldTerminateAfterLastWindowClosed());
  EXPECT_EQ(process(), nullptr);
}

TEST_F(AppDelegateTest, AnExitBlockAfterTheControllerHasGoneChangesNothing) {
  controller_->playGame();
  const pid_t pid = runOf(process()).pid;
  controller_.reset();  // teardown sends nothing to the emulator
  EXPECT_FALSE(testing::processGone(pid));
  const auto textsBefore = texts_->size();
  ::kill(pid, SIGTERM);
  runExitBlock();
  EXPECT_EQ(texts_->size(), textsBefore);
}

TEST_F(AppDelegateTest, FiveHundredClicksLeaveOneEmulatorAndNothingElse) {
  controller_->playGame();
  runOf(process());
  const int threadsBefore = testing::threadCountBeforeTheTest();
  const int descriptorsBefore = testing::openDescriptorCount();

  for (int i = 0; i < 500; ++i) {
    switch (i % 4) {
      case 0:
      case 1:
        controller_->playGame();
        break;
      case 2:
        choose(i % 6);
        break;
      case 3:
        if (i % 8 == 3) {
          controller_->stopGame();
        }
        queue_->drain();
        break;
    }
  }
  finishRestart();
  if (process() == nullptr) {
    controller_->playGame();
    finishRestart();
  }
  const pid_t last = process()->processIdentifier();

  const auto liveStandIns = [&] {
    std::size_t live = 0;
    for (const auto& run : standInRuns(records())) {
      live += !testing::processGone(run.pid) && !testing::isZombie(run.pid);
    }
    return live;
  };
  EXPECT_TRUE(waitFor([&] { return liveStandIns() == 1; })) << liveStandIns();
  EXPECT_TRUE(waitFor([&] { return testing::threadCount() == threadsBefore; }))
      << testing::threadCount() << " threads, " << threadsBefore << " before";
  EXPECT_TRUE(waitFor([] { return testing::zombieChildren().empty(); }));
  EXPECT_EQ(testing::openDescriptorCount(), descriptorsBefore);
  queue_->drain();
  ASSERT_NE(process(), nullptr);
  EXPECT_EQ(process()->processIdentifier(), last);
  EXPECT_TRUE(process()->isRunning());
  EXPECT_EQ(status(), running(testing::statusTitle(sizeOptions()[static_cast<std::size_t>(
                          AppDelegateTestPeer::selectedSizeIndex(*controller_))])));
}

}  // namespace
}  // namespace quillfen
