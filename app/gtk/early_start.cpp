#include "app/gtk/early_start.h"

#include <dlfcn.h>
#include <glib.h>

#include <chrono>
#include <filesystem>
#include <iostream>
#include <optional>

#include "app/gtk/session_bus_name.h"
#include "app/gtk/shell_handoff.h"
#include "app/gtk/window_file_names.h"
#include "app/gtk/x11_game_window.h"
#include "app/gtk/x11_work_area.h"
#include "core/base/product.h"
#include "platform/linux/executable_bundle.h"
#include "platform/linux/glib_main_queue.h"
#include "platform/linux/key_file_preferences.h"
#include "platform/linux/linux_services.h"
#include "platform/linux/path_programs.h"
#include "platform/linux/terminal_text.h"
#include "platform/linux/xdg_folders.h"

namespace quillfen::gtk {

namespace {

constexpr const char* kApplicationId = product::kId;

// How long GTK waits for the game's window before it starts all the same: several times what
// DOSBox-X takes to size it on a loaded two-core machine.
constexpr std::chrono::milliseconds kGameWindowLimit{2000};

// The direction that GTK will lay the window out in, before GTK starts: as GTK finds it, from
// its own catalogue's word for it in the user's language.
ReadingDirection languageDirection() {
  return g_strcmp0(g_dgettext("gtk40", "default:LTR"), "default:RTL") == 0
             ? ReadingDirection::rightToLeft
             : ReadingDirection::leftToRight;
}

// The shell module's entry point, or why it cannot be had. The module stays loaded to the end.
struct LoadedShell {
  RunShell run = nullptr;
  std::string failure;
};

LoadedShell loadShell() {
  const linux_platform::ExecutableBundle bundle;
  const auto folder = bundle.libraryFolder();
  if (!folder) {
    return {nullptr, "the program's own place is not known"};
  }
  const std::filesystem::path module = *folder / kShellModuleName;
  // Every symbol bound now, so that a module that does not fit fails here, not halfway.
  void* handle = dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    const char* reason = dlerror();
    return {nullptr, reason != nullptr ? reason : module.string()};
  }
  auto* run = reinterpret_cast<RunShell>(dlsym(handle, kRunShellSymbol));
  if (run == nullptr) {
    const char* reason = dlerror();
    return {nullptr, reason != nullptr ? reason : module.string()};
  }
  return {run, {}};
}

// The controller's services on Linux.
AppServices linuxServices(std::vector<std::string> emulatorEnvironment,
                          std::shared_ptr<const Translator> translator) {
  return AppServices{
      .preferences = std::make_unique<linux_platform::KeyFilePreferences>(),
      .bundle = std::make_unique<linux_platform::ExecutableBundle>(),
      .userFolders = std::make_unique<linux_platform::XdgUserFolders>(),
      .mainQueue = std::make_shared<linux_platform::GlibMainQueue>(),
      .emulatorEnvironment = std::move(emulatorEnvironment),
      .translator = std::move(translator),
      .installedPrograms = std::make_unique<linux_platform::PathPrograms>(),
      // The game's window gets the launcher's class, so that a dock or task bar groups the two.
      .emulatorWindowClass = kApplicationId,
      .soundFontLocation = linux_platform::systemSoundFont(),
      // From here on, what an emulator leaves behind comes back to the launcher, to be ended with
      // it.
      .descendants = EscapedDescendants::adopt(),
      .gamepads = linux_platform::sdlGamepadsIfBuilt(),
  };
}

// What the shell says when it cannot open a display.
std::string displayFailureText(const Translator& translator) {
  return Message(
             // TRANSLATORS: {program} is the program's file name ("quillfen"),
             // {name} the game's ("Quillfen").
             "{program}: cannot open a display. Start {name} from a desktop session, or set "
             "DISPLAY or WAYLAND_DISPLAY.")
      .with("program", product::kPackage)
      .with("name", product::kName)
      .in(translator);
}

// The game first, the window after: where the screen is known before GTK starts (X11) and this
// launcher holds the application's name on the session bus (so that no other launcher runs),
// the emulator starts before GTK is loaded, and this returns once its window is there. Otherwise
// (Wayland, no session bus, another launcher running) it starts once the window is shown.
// Answers the name, when it is held: until the end.
std::unique_ptr<SessionBusName> playBeforeTheToolkit(AppDelegate& controller,
                                                     const QuitOnSignals& quitOnSignals) {
  const auto screen = x11WorkAreaBeforeToolkit();
  if (!screen) {
    return nullptr;
  }
  auto busName = SessionBusName::claim(kApplicationId);
  if (!busName || quitOnSignals.asked()) {
    return busName;
  }
  controller.start(LauncherScreen{.workAreaOrigin = screen->origin,
                                  .workArea = screen->size,
                                  .size = screen->monitor,
                                  .direction = languageDirection()});
  // GTK and the window wait for the game's window, so that the two do not share the cores while
  // the game starts; not at all when nothing is starting (the start failed or waits for another
  // emulator to end: the window says so).
  const std::optional<pid_t> game = controller.gameProcessStarting();
  awaitGameWindow(game.value_or(-1), kApplicationId, kGameWindowLimit,
                  [&controller, &quitOnSignals] {
                    return controller.gameProcessStarting().has_value() && !quitOnSignals.asked();
                  });
  return busName;
}

}  // namespace

int runLauncher(const char* programName, std::vector<std::string> emulatorEnvironment,
                std::shared_ptr<const Translator> translator) {
  std::string displayFailure = displayFailureText(*translator);
  const auto translated = translator;
  // Every text the controller writes is the window's: its file names wrap at their folders.
  AppServices services =
      linuxServices(std::move(emulatorEnvironment),
                    std::make_shared<WindowTextTranslator>(std::move(translator)));
  // What the controller talks to until the shell's widgets are there, declared before it so that
  // they outlive it.
  RelayedStatusLine statusLine;
  RelayedSizeChooser sizeChooser;
  const auto controller = AppDelegate::create(std::move(services), statusLine, sizeChooser);
  // Logging out, a terminal's Ctrl+C or a closed terminal end the launcher as closing its window
  // does: the emulator is stopped first, not left running on its own; before the window too.
  QuitOnSignals quitOnSignals;

  const std::unique_ptr<SessionBusName> busName = playBeforeTheToolkit(*controller, quitOnSignals);
  if (quitOnSignals.asked()) {
    controller->stopForQuit();
    return 0;
  }

  const LoadedShell shell = loadShell();
  if (!shell.run) {
    std::cerr << linux_platform::inTerminalCharset(
                     Message(
                         // TRANSLATORS: {program} is the program's file name ("quillfen");
                         // {reason} is the system's own message, naming the file of the
                         // launcher's window (its GTK part) that could not be loaded.
                         "{program}: cannot load its window: {reason}")
                         .with("program", product::kPackage)
                         .with("reason", shell.failure)
                         .in(*translated))
              << "\n";
    controller->stopForQuit();
    return 1;
  }
  ShellHandoff handoff{.programName = programName,
                       .controller = controller,
                       .statusLine = &statusLine,
                       .sizeChooser = &sizeChooser,
                       .quitOnSignals = &quitOnSignals,
                       .displayFailure = std::move(displayFailure)};
  return shell.run(&handoff);
}

}  // namespace quillfen::gtk
