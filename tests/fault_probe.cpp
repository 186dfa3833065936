// One launcher run without a window, for fault tests that need a process of its own (another
// user, another launcher at the same time, a SIGKILL in the middle of a save):
//   fault_probe EXECUTABLE [unadopting] ACTION...
// EXECUTABLE places the resource folder as the launcher's own executable would. Like the
// launcher, it is a child subreaper that ends what its emulators leave behind, unless the first
// action is "unadopting" (as on macOS, where nothing comes back). Actions, in order:
//   launch        the one start of the run, on a 1920 × 1080 screen (start)
//   play          playGame
//   choose=N      the user picks item N in the chooser
//   stop          stopGame, then waits for the end to be noticed
//   ended         waits until the held emulator's end has been noticed
//   quit          the window's close (stopForQuit), then
//                 finishStopping, as before the launcher's exit
//   wait-start    waits until a start that waits for the support folder has its outcome
//   index         prints "index: " and selectedSizeIndex
//   save-loop=N   stores N size choices in a row, as fast as it can
//   await=PATH    waits until PATH exists (at most 60 s); prints "awaited: yes" or "awaited: no"
//   touch=PATH    makes an empty file PATH
//   umask=OCTAL   sets the process's umask, as a desktop session may
//   file-limit=N  sets the largest file that it may write to N bytes, as `ulimit -f` does
// Every status text is printed as "status: TEXT". A held emulator is stopped before the end.
#include <sys/resource.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "core/controller/app_delegate.h"
#include "core/process/inherited_signals.h"
#include "platform/linux/executable_bundle.h"
#include "platform/linux/key_file_preferences.h"
#include "platform/linux/path_programs.h"
#include "platform/linux/xdg_folders.h"
#include "tests/support/app_delegate_test_peer.h"
#include "tests/support/manual_main_queue.h"
#include "tests/support/value_controls.h"

namespace {

class PrintingStatusLine final : public quillfen::StatusLine {
 public:
  void setText(std::string_view text) override {
    std::printf("status: %.*s\n", static_cast<int>(text.size()), text.data());
    std::fflush(stdout);
  }
};

// Where the install of the test that runs the probe keeps the system's programs (none: nowhere).
std::string systemPrograms() {
  const char* folder = std::getenv("QLF_TEST_SYSTEM_PROGRAMS");
  return folder != nullptr ? folder : "";
}

}  // namespace

int main(int argc, char** argv) {
  using namespace quillfen;
  namespace testing = quillfen::testing;
  // As the launcher's own main does.
  resetInheritedSignalState();
  if (argc < 2) {
    std::fprintf(stderr, "usage: fault_probe EXECUTABLE ACTION...\n");
    return 2;
  }
  int first = 2;
  std::shared_ptr<EscapedDescendants> descendants;
  if (argc > 2 && std::string(argv[2]) == "unadopting") {
    first = 3;
  } else {
    descendants = EscapedDescendants::adopt();
  }
  auto queue = std::make_shared<testing::ManualMainQueue>();
  auto chooser = std::make_shared<testing::ChooserState>();
  PrintingStatusLine statusLine;
  testing::ValueSizeChooser sizeChooser(chooser);
  auto controller = AppDelegate::create(
      AppServices{
          .preferences = std::make_unique<linux_platform::KeyFilePreferences>(),
          .bundle = std::make_unique<linux_platform::ExecutableBundle>(argv[1]),
          .userFolders = std::make_unique<linux_platform::XdgUserFolders>(),
          .mainQueue = queue,
          .installedPrograms = std::make_unique<linux_platform::PathPrograms>(systemPrograms()),
          .descendants = descendants,
      },
      statusLine, sizeChooser);
  for (const auto& row : sizeOptions()) {
    chooser->items.push_back(row.title);
  }

  for (int i = first; i < argc; ++i) {
    const std::string action = argv[i];
    if (action == "launch") {
      controller->start(
          LauncherScreen{.workAreaOrigin = PixelPoint{0, 0}, .workArea = PixelSize{1920, 1080}});
    } else if (action == "play") {
      controller->playGame();
    } else if (action.rfind("choose=", 0) == 0) {
      chooser->selected = std::atoll(action.c_str() + 7);
      controller->screenSizeChanged();
    } else if (action == "stop") {
      const bool held = AppDelegateTestPeer::process(*controller) != nullptr;
      controller->stopGame();
      if (held) {
        queue->waitAndDrain();
      }
    } else if (action == "quit") {
      controller->stopForQuit();
      controller->finishStopping();
    } else if (action == "ended") {
      while (AppDelegateTestPeer::process(*controller) != nullptr) {
        queue->waitAndDrain();
      }
    } else if (action == "wait-start") {
      while (AppDelegateTestPeer::startPending(*controller)) {
        queue->waitAndDrain();
      }
    } else if (action == "index") {
      std::printf("index: %lld\n",
                  static_cast<long long>(AppDelegateTestPeer::selectedSizeIndex(*controller)));
    } else if (action.rfind("save-loop=", 0) == 0) {
      linux_platform::KeyFilePreferences preferences;
      const long count = std::atol(action.c_str() + 10);
      for (long n = 0; n < count; ++n) {
        storeSizeIndex(preferences, n % 6);
      }
    } else if (action.rfind("touch=", 0) == 0) {
      std::FILE* file = std::fopen(action.c_str() + 6, "w");
      if (file != nullptr) {
        std::fclose(file);
      }
    } else if (action.rfind("umask=", 0) == 0) {
      ::umask(static_cast<mode_t>(std::strtol(action.c_str() + 6, nullptr, 8)));
    } else if (action.rfind("file-limit=", 0) == 0) {
      const rlimit limit{std::strtoul(action.c_str() + 11, nullptr, 10),
                         std::strtoul(action.c_str() + 11, nullptr, 10)};
      ::setrlimit(RLIMIT_FSIZE, &limit);
    } else if (action.rfind("await=", 0) == 0) {
      const std::filesystem::path path = action.substr(6);
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
      std::error_code ec;
      while (!std::filesystem::exists(path, ec) && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
      std::printf("awaited: %s\n", std::filesystem::exists(path, ec) ? "yes" : "no");
    } else {
      std::fprintf(stderr, "fault_probe: unknown action %s\n", action.c_str());
      return 2;
    }
  }
  if (AppDelegateTestPeer::process(*controller) != nullptr) {
    controller->stopGame();
    queue->waitAndDrain();
  }
  std::fflush(stdout);
  return 0;
}
