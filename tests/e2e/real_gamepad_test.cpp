// A gamepad with the real DOSBox-X (QLF_TEST_DOSBOX_X): an SDL virtual pad, attached by the
// test-only library in both the launcher's look (this process) and the emulator, presses its
// buttons on a script, and a DOS program records the keys that the game reads.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <set>
#include <sstream>
#include <thread>

#include "core/emulator/dosbox_x_mapper_defaults.h"
#include "core/emulator/mapper_file.h"
#include "platform/linux/sdl_gamepads.h"
#include "tests/support/controller_harness.h"
#include "tests/support/status_texts.h"

namespace quillfen {
namespace {

namespace fs = std::filesystem;
using testing::readFile;
using testing::waitFor;
using testing::writeFile;

constexpr std::chrono::seconds kEmulatorStart{60};

std::optional<fs::path> realDosboxX() {
  const char* named = std::getenv("QLF_TEST_DOSBOX_X");
  if (named == nullptr || named[0] == '\0') {
    return std::nullopt;
  }
  return fs::absolute(named);
}

// The keys that KEYREC.COM records, as it writes them: "K <scan code><character>" for a key read
// from the buffer, "S <flags>" for the Ctrl, Alt and Shift keys held.
const std::string kEnter = "K 1C0D";
const std::string kEsc = "K 011B";
const std::string kSpace = "K 3920";
const std::string kUp = "K 4800";
const std::string kDown = "K 5000";
const std::string kLeft = "K 4B00";
const std::string kRight = "K 4D00";
const std::string kLeftCtrl = "S 0104";
const std::string kLeftAlt = "S 0208";
const std::string kLeftShift = "S 0002";
const std::string kNoShift = "S 0000";

// A pad's layout: its raw numbers for the script, and what the default map gives for them.
struct Layout {
  const char* name;
  std::string script;
  friend void PrintTo(const Layout& layout, std::ostream* out) { *out << layout.name; }
};

// A, B, X, Y, left and right shoulder, Start, Back, the D-pad up, down, left and right, the left
// stick left, right, up and down, in the layout's own numbers.
Layout hidapi() {
  return {"hidapi",
          "button 0\nbutton 1\nbutton 2\nbutton 3\nbutton 9\nbutton 10\nbutton 6\nbutton 4\n"
          "button 11\nbutton 12\nbutton 13\nbutton 14\n"
          "axis 0 -32767\naxis 0 32767\naxis 1 -32767\naxis 1 32767\n"};
}
Layout evdev() {
  return {"evdev",
          "button 0\nbutton 1\nbutton 2\nbutton 3\nbutton 4\nbutton 5\nbutton 7\nbutton 6\n"
          "hat 1\nhat 4\nhat 8\nhat 2\n"
          "axis 0 -32767\naxis 0 32767\naxis 1 -32767\naxis 1 32767\n"};
}
const std::vector<std::string> kDefaultKeys = {
    kEnter, kEsc, kSpace, kLeftCtrl, kNoShift, kLeftAlt, kNoShift, kLeftShift, kNoShift, kEnter,
    kEsc,   kUp,  kDown,  kLeft,     kRight,   kLeft,    kRight,   kUp,        kDown};

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> all;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') {
      line.pop_back();
    }
    if (!line.empty()) {
      all.push_back(line);
    }
  }
  return all;
}

std::string joined(const std::vector<std::string>& keys) {
  std::string text;
  for (const auto& key : keys) {
    text += key + " ";
  }
  return text;
}

class RealGamepad : public ::testing::TestWithParam<Layout> {
 protected:
  void SetUp() override {
    dosbox_ = realDosboxX();
    if (!dosbox_) {
      GTEST_SKIP() << "skipped: set QLF_TEST_DOSBOX_X to a DOSBox-X executable to run the "
                      "real-emulator tests (scripts/test does when ../shared/dosbox-x is there)";
    }
    fs::remove(install_.engine());
    fs::create_symlink(*dosbox_, install_.engine());
    install_.savePreference(0);
    fs::copy_file(QLF_KEY_RECORDER, install_.resources() / "dos" / "KEYREC.COM");
    fs::copy_file(QLF_JOYSTICK_PROBE, install_.resources() / "dos" / "JOYPROBE.COM");
    writeFile(install_.resources() / "dos" / "QLF.BAT", "@echo off\r\nKEYREC.COM\r\n");
    // The look in this process: its SDL finds the library's definitions first, as a preloaded
    // library's; the emulator gets the library preloaded.
    pad_ = ::dlopen(QLF_VIRTUAL_PAD, RTLD_NOW | RTLD_GLOBAL);
    ASSERT_NE(pad_, nullptr) << ::dlerror();
    install_.environment().set("LD_PRELOAD", QLF_VIRTUAL_PAD);
    install_.environment().set("QLF_TEST_PAD", GetParam().name);
    install_.environment().set("QLF_TEST_PAD_SCRIPT", script().string());
    install_.environment().unset("SDL_JOYSTICK_ALLOW_BACKGROUND_EVENTS");
    harness_.emplace(install_, nullptr, nullptr, std::make_shared<linux_platform::SdlGamepads>());
  }
  void TearDown() override {
    for (const pid_t child : testing::liveChildren()) {
      ::kill(-child, SIGKILL);
    }
    harness_.reset();
  }

  fs::path script() const { return install_.root() / "pad-script.txt"; }
  fs::path go() const { return install_.root() / "go"; }
  fs::path keys() const { return install_.driveC() / "KEYS.TXT"; }
  fs::path mapperFile() const { return install_.supportFolder() / "mapper-qlf.map"; }
  // The script waits for the test's word, once the recorder reads keys.
  void writeScript(const std::string& steps) {
    writeFile(script(), "wait " + go().string() + "\n" + steps + "mark " +
                            (install_.root() / "pressed").string() + "\n");
  }

  // Plays and waits for the recorder; the look for pads has ended too.
  void play() {
    fs::remove(keys());
    fs::remove(go());
    fs::remove(install_.root() / "pressed");
    const auto before = harness_->texts().size();
    harness_->controller().playGame();
    if (harness_->startPending()) {
      ASSERT_TRUE(harness_->finishPendingStart()) << harness_->status();
    }
    ASSERT_NE(harness_->process(), nullptr) << harness_->status();
    ASSERT_TRUE(waitFor([&] { return fs::exists(keys()); }, kEmulatorStart))
        << "the recorder's KEYS.TXT; " << harness_->status();
    // The look's outcome, told after the start's own status where it has something to say.
    waitFor(
        [&] {
          harness_->queue().drain();
          return harness_->texts().size() > before + 1;
        },
        std::chrono::seconds(3));
  }
  // Lets the pad press its script and answers the keys that the game read.
  std::vector<std::string> pressed() {
    writeFile(go(), "");
    EXPECT_TRUE(waitFor([&] { return fs::exists(install_.root() / "pressed"); }, kEmulatorStart));
    // The last key's line: the recorder writes each as it reads it, within a timer tick.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    return lines(readFile(keys()));
  }
  void stop() {
    harness_->controller().stopGame();
    EXPECT_GE(harness_->runExitBlock(), 1);
  }

  std::optional<fs::path> dosbox_;
  testing::LauncherInstall install_;
  void* pad_ = nullptr;
  std::optional<testing::ControllerHarness> harness_;
};

TEST_P(RealGamepad, TheDefaultMapsButtonsDPadAndStickGiveTheirKeysFromTheFirstPress) {
  writeScript(GetParam().script);
  // The first start knows no pad yet: it looks after the spawn and says so.
  play();
  EXPECT_EQ(harness_->status(), testing::kRunning1x + " Play again to use the gamepad");
  EXPECT_FALSE(fs::exists(mapperFile()));
  EXPECT_EQ(joined(pressed()), "");
  stop();

  play();
  EXPECT_EQ(harness_->status(), testing::kRunning1x);
  const auto keys = pressed();
  std::cout << "[keys] " << GetParam().name << ": " << joined(keys) << "\n";
  EXPECT_EQ(joined(keys), joined(kDefaultKeys)) << readFile(mapperFile());
  stop();
}

TEST_P(RealGamepad, AProductsOwnMapGivesItsKeys) {
  writeFile(install_.resources() / "gamepad.ini",
            "[Gamepad]\nA=a\nB=b\nX=f1\nY=lshift\nLeftShoulder=none\nRightShoulder=none\n"
            "Start=p\nBack=q\nDPad=none\nLeftStick=none\n");
  writeScript(GetParam().script);
  play();
  stop();
  play();
  // A, B, X, Y, Start, Back; the shoulders, the D-pad and the stick give nothing.
  EXPECT_EQ(joined(pressed()),
            joined({"K 1E61", "K 3062", "K 3B00", kLeftShift, kNoShift, "K 1970", "K 1071"}));
  stop();
}

TEST_P(RealGamepad, APlayersSavedMapperChangeSurvivesAStartWithAPad) {
  // What DOSBox-X's mapper saved for the player (no pad then): X is F1 to them, and the B key
  // gives an A; everything else is DOSBox-X's own.
  std::string saved = "[SDL2]\n";
  for (const auto& line : lines(std::string(dosboxXDefaultMapperLines()))) {
    if (line.rfind("key_f1 ", 0) == 0) {
      saved += std::string("key_f1 \"key 58\" \"stick_0 button 2\" \n");
    } else if (line.rfind("key_a ", 0) == 0) {
      saved += "key_a \"key 4\" \"key 5\" \n";
    } else if (line.rfind("key_b ", 0) == 0) {
      saved += "key_b \n";
    } else if (line != "[SDL2]") {
      saved += line + " \n";
    }
  }
  writeFile(mapperFile(), saved);
  writeScript(GetParam().script);
  play();
  stop();
  play();
  auto expected = kDefaultKeys;
  expected[2] = "K 3B00";  // X: the player's F1, not the map's Space
  EXPECT_EQ(joined(pressed()), joined(expected));
  stop();
  const std::string text = readFile(mapperFile());
  EXPECT_NE(text.find("\nkey_a \"key 4\" \"key 5\" \n"), std::string::npos) << text;
  EXPECT_NE(text.find("\nkey_b \n"), std::string::npos) << text;
  EXPECT_NE(text.find("\nkey_f1 \"key 58\" \"stick_0 button 2\" \n"), std::string::npos) << text;
}

// Whether `engine` knows the setting of engine/patches/hide-joystick.patch.
bool knowsHideJoystick(const fs::path& engine) {
  std::ifstream in(engine, std::ios::binary);
  const std::string name = "hidejoystick";
  std::string carry;
  std::vector<char> buffer(1 << 20);
  while (in.read(buffer.data(), static_cast<std::streamsize>(buffer.size())) || in.gcount() > 0) {
    const std::string chunk =
        carry + std::string(buffer.data(), static_cast<std::size_t>(in.gcount()));
    if (chunk.find(name) != std::string::npos) {
      return true;
    }
    carry = chunk.substr(chunk.size() > name.size() ? chunk.size() - name.size() : 0);
  }
  return false;
}

// What a DOS game that probes the joystick port (201h) finds in the start that binds the pad,
// while A is held and then the stick pushed right: twenty probes, half a second apart.
std::vector<std::string> probesWithThePad(RealGamepad& test, testing::LauncherInstall& install,
                                          testing::ControllerHarness& harness) {
  static_cast<void>(test);
  const fs::path probes = install.driveC() / "JOY.TXT";
  writeFile(install.resources() / "dos" / "QLF.BAT", "@echo off\r\nJOYPROBE.COM\r\n");
  writeFile(install.root() / "pad-script.txt",
            "wait " + probes.string() + "\nbutton 0 4000\naxis 0 32767 4000\n");
  std::vector<std::string> found;
  for (int start = 0; start < 2; ++start) {
    fs::remove(probes);
    harness.controller().playGame();
    if (harness.startPending()) {
      EXPECT_TRUE(harness.finishPendingStart()) << harness.status();
    }
    EXPECT_TRUE(waitFor([&] { return lines(readFile(probes)).size() == 20; }, kEmulatorStart))
        << readFile(probes);
    harness.queue().drain();
    found = lines(readFile(probes));
    harness.controller().stopGame();
    EXPECT_GE(harness.runExitBlock(), 1);
  }
  std::cout << "[probes] " << joined(found) << "\n";
  return found;
}

// With the shipped engine the game finds a joystick (its timers run out) that never moves and
// whose buttons are never pressed: the pad's buttons and stick give keys only.
TEST_P(RealGamepad, AJoystickProbingGameFindsAStillJoystickWhileThePadGivesKeys) {
  if (knowsHideJoystick(*dosbox_)) {
    GTEST_SKIP() << "skipped: this engine has the hide-joystick patch, so the game finds none";
  }
  const auto probes = probesWithThePad(*this, install_, *harness_);
  ASSERT_EQ(probes.size(), 20u);
  std::set<std::string> ports;
  std::vector<int> counts;
  for (const auto& probe : probes) {
    ports.insert(probe.substr(2, 2));
    counts.push_back(std::stoi(probe.substr(5, 4), nullptr, 16));
  }
  EXPECT_EQ(ports, std::set<std::string>{"FF"}) << joined(probes);
  EXPECT_LT(*std::max_element(counts.begin() + 1, counts.end()), 0x100) << joined(probes);
  EXPECT_LE(*std::max_element(counts.begin() + 1, counts.end()) -
                *std::min_element(counts.begin() + 1, counts.end()),
            0x10)
      << joined(probes);
}

// With the engine patch, a game without a joystick of its own finds the port empty, as without
// a pad, while the pad still gives it keys.
TEST_P(RealGamepad, AJoystickProbingGameFindsNoJoystickWithTheEnginePatch) {
  if (!knowsHideJoystick(*dosbox_)) {
    GTEST_SKIP() << "skipped: this DOSBox-X is built without engine/patches/hide-joystick.patch";
  }
  const auto probes = probesWithThePad(*this, install_, *harness_);
  EXPECT_EQ(joined(probes), joined(std::vector<std::string>(20, "J FF FFFF")));
}

INSTANTIATE_TEST_SUITE_P(Layouts, RealGamepad, ::testing::Values(hidapi(), evdev()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace quillfen
