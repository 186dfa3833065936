// What a start does with a gamepad: the pad seen last is bound before the spawn, the look for
// pads comes after it, and without a pad the emulator gets what it got before there were pads.
#include "core/controller/gamepad_start.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>

#include "core/emulator/mapper_file.h"
#include "tests/support/controller_harness.h"
#include "tests/support/status_texts.h"

namespace quillfen {
namespace {

namespace fs = std::filesystem;
using testing::readFile;
using testing::waitFor;
using testing::writeFile;

// The first field is the pad's identifier and has to stay equal to the one in kPad. After the
// name, each pair ties a control to a button (b) or an axis (a). The map test's literal binds
// follow from these numbers: a:b0 becomes "stick_0 button 0" and dpup:b11 becomes "stick_0 button
// 11".
constexpr std::string_view kHidapiMapping =
    "ff009e205669727475616c2074007601,Virtual test pad (HIDAPI layout),a:b0,b:b1,x:b2,y:b3,"
    "back:b4,guide:b5,start:b6,leftstick:b7,rightstick:b8,leftshoulder:b9,rightshoulder:b10,"
    "dpup:b11,dpdown:b12,dpleft:b13,dpright:b14,leftx:a0,lefty:a1,rightx:a2,righty:a3,"
    "lefttrigger:a4,righttrigger:a5,";
const ConnectedPad kPad{0, "ff009e205669727475616c2074007601", "Virtual test pad",
                        std::string(kHidapiMapping)};
// The status after a look that found a pad the running start had not bound: the plain running text
// with the hint added to it.
const std::string kPlayAgain = testing::kRunning4x + " Play again to use the gamepad";

// The connected pads, as the test sets them; the real look (SDL) is the real-emulator test's.
class SetPads final : public GamepadScanner {
 public:
  // The count rises and the list is copied under one lock, so once looks() shows a look, a later
  // set() can no longer change what that look returns.
  std::vector<ConnectedPad> connectedPads() override {
    std::lock_guard<std::mutex> held(lock_);
    ++looks_;
    return pads_;
  }
  void set(std::vector<ConnectedPad> pads) {
    std::lock_guard<std::mutex> held(lock_);
    pads_ = std::move(pads);
  }
  int looks() {
    std::lock_guard<std::mutex> held(lock_);
    return looks_;
  }

 private:
  std::mutex lock_;
  std::vector<ConnectedPad> pads_;
  int looks_ = 0;
};

// Compares whole NAME=value entries: the same name with another value counts as absent.
bool hasVariable(const std::vector<std::string>& environment, const std::string& entry) {
  return std::find(environment.begin(), environment.end(), entry) != environment.end();
}

class GamepadStartTest : public ::testing::Test {
 protected:
  // The body runs after the members are built, so harness_ exists before the preference is saved.
  GamepadStartTest() { install_.savePreference(3); }
  fs::path mapperFile() const { return install_.supportFolder() / "mapper-qlf.map"; }
  // Plays, then lets the look after the spawn end and its outcome show.
  testing::StandInRun play(int looksBefore) {
    harness_.controller().playGame();
    // A start can be left pending, and then there is no process to look at until it has been
    // finished here.
    if (harness_.startPending()) {
      EXPECT_TRUE(harness_.finishPendingStart()) << harness_.status();
    }
    // looksBefore has to be the count from before this play. With a lower number an earlier look
    // would satisfy the wait at once, and the checks could run before this start's own look.
    EXPECT_TRUE(waitFor([&] { return pads_->looks() > looksBefore; })) << "a look for pads";
    // The count rises inside the look, before its result is returned, so the wait above does not
    // show that the outcome has reached the status. Draining the queue comes second for that
    // reason.
    harness_.queue().waitAndDrain();
    // An ASSERT_ macro cannot stand here, because it returns without a value and this method has
    // to return a run.
    EXPECT_NE(harness_.process(), nullptr) << harness_.status();
    return harness_.runOf(harness_.process());
  }

  testing::LauncherInstall install_;
  std::shared_ptr<SetPads> pads_ = std::make_shared<SetPads>();
  testing::ControllerHarness harness_{install_, {}, nullptr, pads_};
};

TEST_F(GamepadStartTest, WithoutAPadTheConfigurationMapperFileAndEnvironmentAreAsBefore) {
  // The same start by a controller that knows no pads, as the launcher was before them.
  std::optional<std::string> configWithout;
  // Both results are copied out of the block, so the controller without pads is stopped and
  // destroyed before harness_ plays on the same install.
  std::vector<std::string> environmentWithout;
  {
    testing::ControllerHarness without(install_);
    without.controller().playGame();
    ASSERT_NE(without.process(), nullptr) << without.status();
    const auto run = without.runOf(without.process());
    configWithout = run.config();
    environmentWithout = run.environment();
    without.controller().stopGame();
    without.runExitBlock();
  }
  // The round without a mapper file has to come first: the file written in the second round stays
  // on disk and would fail the check that none exists.
  for (const bool playerSaved : {false, true}) {
    SCOPED_TRACE(playerSaved ? "a mapper file that the player saved" : "no mapper file");
    if (playerSaved) {
      // The blank before the line feed belongs to the test: the later comparison is of exact
      // bytes, so even a tidied copy of the player's file would fail it.
      writeFile(mapperFile(), "[SDL2]\nkey_a \"key 5\" \n");
    }
    // Read afresh in each round, since the first round has already raised the count.
    const int before = pads_->looks();
    const auto run = play(before);
    EXPECT_EQ(run.config(), configWithout);
    EXPECT_EQ(run.environment(), environmentWithout);
    EXPECT_EQ(harness_.status(), testing::kRunning4x);
    if (playerSaved) {
      EXPECT_EQ(readFile(mapperFile()), "[SDL2]\nkey_a \"key 5\" \n");
    } else {
      EXPECT_FALSE(fs::exists(mapperFile()));
    }
    EXPECT_FALSE(fs::exists(install_.supportFolder() / "last-gamepad.txt"));
    harness_.controller().stopGame();
    harness_.runExitBlock();
  }
}

// Three starts share one install: the first finds the pad, the second binds it, and the third, by
// a new controller, binds it from what was kept on disk.
TEST_F(GamepadStartTest, APadFoundAfterTheStartIsBoundFromTheNextAndTheLastPadIsRemembered) {
  pads_->set({kPad});
  auto run = play(0);
  // The look came after the spawn: this start knew no pad.
  EXPECT_FALSE(fs::exists(mapperFile()));
  EXPECT_FALSE(hasVariable(run.environment(), "SDL_JOYSTICK_ALLOW_BACKGROUND_EVENTS=1"));
  EXPECT_EQ(harness_.status(), kPlayAgain);

  EXPECT_EQ(run.config()->find("[joystick]"), std::string::npos);

  // The first look made the count 1, so this waits for the second. No stopGame comes between the
  // two plays; the second comes over the first game.
  run = play(1);
  EXPECT_EQ(harness_.status(), testing::kRunning4x);
  EXPECT_TRUE(hasVariable(run.environment(), "SDL_JOYSTICK_ALLOW_BACKGROUND_EVENTS=1"));
  // A game without a joystick of its own sees none, where the engine knows how.
  EXPECT_NE(run.config()->find("\n[joystick]\nhidejoystick=true\n\n[autoexec]\n"),
            std::string::npos);
  const auto record = mapperRecord(readFile(mapperFile()));
  ASSERT_TRUE(record);
  EXPECT_EQ(record->pad, kPad.guid);
  // The expected binds come from padBinds as well, so this shows that the start used the default
  // map with this pad's mapping. The literal binds are checked in the test of a product's own map.
  EXPECT_EQ(record->wanted, padBinds(defaultGamepadMap(), kHidapiMapping));
  harness_.controller().stopGame();
  harness_.runExitBlock();

  // A new launcher takes the pad that the last look found before it has looked itself.
  EXPECT_TRUE(fs::exists(install_.supportFolder() / "last-gamepad.txt"));
  // Kept to show that binding the same pad again leaves the mapper file unchanged to the byte.
  const std::string file = readFile(mapperFile());
  testing::ControllerHarness next(install_, {}, nullptr, pads_);
  // Called directly, since play() works on harness_ and would wait for a look. The environment
  // checked here is the one given at the spawn.
  next.controller().playGame();
  ASSERT_NE(next.process(), nullptr) << next.status();
  EXPECT_TRUE(hasVariable(next.runOf(next.process()).environment(),
                          "SDL_JOYSTICK_ALLOW_BACKGROUND_EVENTS=1"));
  EXPECT_EQ(readFile(mapperFile()), file);
  next.controller().stopGame();
  next.runExitBlock();
}

// The first controller only finds the pad and never binds it, so the binds checked in the block
// can come only from the kept record. The second half then takes the pad away.
TEST_F(GamepadStartTest, ALaunchersFirstStartBindsThePadThatTheLastRunFound) {
  pads_->set({kPad});
  play(0);
  EXPECT_EQ(harness_.status(), kPlayAgain);
  harness_.controller().stopGame();
  harness_.runExitBlock();
  {
    testing::ControllerHarness next(install_, {}, nullptr, pads_);
    next.controller().playGame();
    ASSERT_NE(next.process(), nullptr) << next.status();
    EXPECT_TRUE(hasVariable(next.runOf(next.process()).environment(),
                            "SDL_JOYSTICK_ALLOW_BACKGROUND_EVENTS=1"));
    EXPECT_EQ(mapperRecord(readFile(mapperFile()))->pad, kPad.guid);
    next.controller().stopGame();
    next.runExitBlock();
  }
  // The pad gone: what was kept of it goes too, and the mapper file stays as it is.
  pads_->set({});
  const std::string file = readFile(mapperFile());
  // The count is read here rather than written as a number, because the controller in the block
  // above may have looked too.
  play(pads_->looks());
  EXPECT_FALSE(fs::exists(install_.supportFolder() / "last-gamepad.txt"));
  EXPECT_EQ(readFile(mapperFile()), file);
}

TEST_F(GamepadStartTest, AMapperFileThatCannotTakeThePadIsKeptAndTheReasonIsTold) {
  // Unlike the player's file in the first test, this one has a value of 600 letters, and the start
  // refuses to add binds to it.
  const std::string damaged = "[SDL2]\nkey_a \"" + std::string(600, 'a') + "\"\n";
  writeFile(mapperFile(), damaged);
  pads_->set({kPad});
  play(0);
  const std::string reason = "The gamepad is not bound: " + mapperFile().string() +
                             " is not in the form that DOSBox-X writes, so it was left as it is";
  // The reason shows after the first play already, in place of the hint to play again: playing
  // again would not bind the pad while the file stays like this.
  EXPECT_EQ(harness_.status(), testing::kRunning4x + " " + reason);
  const auto run = play(1);
  EXPECT_EQ(harness_.status(), testing::kRunning4x + " " + reason);
  // The pad is known by this second start, yet the variable is left out, because it goes with a
  // pad that was bound.
  EXPECT_FALSE(hasVariable(run.environment(), "SDL_JOYSTICK_ALLOW_BACKGROUND_EVENTS=1"));
  EXPECT_EQ(readFile(mapperFile()), damaged);
}

TEST_F(GamepadStartTest, AProductsOwnMapIsReadFromTheInstallAndADamagedOneIsTold) {
  writeFile(install_.resources() / "gamepad.ini", "[Gamepad]\nA=space\nDPad=none\n");
  pads_->set({kPad});
  play(0);
  // Two plays are needed: the first only finds the pad, the second writes the binds that are read
  // below.
  play(1);
  const auto record = mapperRecord(readFile(mapperFile()));
  ASSERT_TRUE(record);
  // A=space together with a:b0 gives this bind, and it stands first in the record.
  EXPECT_EQ(record->wanted.front(), (PadBind{"key_space", "stick_0 button 0"}));
  // Button 11 is dpup in the mapping, so DPad=none has to leave it without any bind.
  EXPECT_TRUE(std::none_of(record->wanted.begin(), record->wanted.end(),
                           [](const PadBind& bind) { return bind.input == "stick_0 button 11"; }));

  // The map is changed between two starts of the same controller, so the refusal below also shows
  // that it is read again for a later start.
  writeFile(install_.resources() / "gamepad.ini", "[Gamepad]\nA=return\n");
  play(2);
  EXPECT_EQ(harness_.status(), testing::kRunning4x + " The gamepad is not bound: " +
                                   (install_.resources() / "gamepad.ini").string() +
                                   " is not a gamepad map that the launcher can read");
}

}  // namespace
}  // namespace quillfen
