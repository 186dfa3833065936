#include "app/gtk/launcher_shell.h"

#include <functional>
#include <iostream>

#include "app/gtk/launcher_application.h"
#include "platform/linux/terminal_text.h"

namespace quillfen::gtk {

LauncherShell::LauncherShell(Gtk::Application& application, AppDelegate& controller,
                             RelayedStatusLine& statusRelay, RelayedSizeChooser& sizeRelay)
    : statusRelay_(statusRelay),
      sizeRelay_(sizeRelay),
      window_(application, statusLine_, sizeChooser_, controller.translator()) {
  statusRelay_.attach(statusLine_);
  sizeRelay_.attach(sizeChooser_);
  // On the main thread, from the main loop.
  sizeChooser_.setAction([&controller] { controller.screenSizeChanged(); });
  // Fills the chooser, shows the window and starts the game for its screen, unless the program
  // has started it already.
  controller.applicationDidFinishLaunching(window_);
  // GTK 4.8 takes two things from the program name: the window's class (X11's WM_CLASS), when it
  // makes the window, and the application's name on the accessibility bus, whenever a screen
  // reader asks (g_get_application_name() is only its description there). The class must be the
  // application id, which the menu entry's StartupWMClass names, and the game's name: so the
  // program is named after the application id until the window has been made (at the latest
  // now), and after the application from then on.
  if (g_strcmp0(g_get_prgname(), kApplicationName) != 0) {
    window_.realize();
    g_set_prgname(kApplicationName);
  }
}

LauncherShell::~LauncherShell() {
  statusRelay_.detach();
  sizeRelay_.detach();
}

void LauncherShell::present() {
  window_.show();
}

namespace {

// Takes the quit action back from the signals' watch, which outlives what it quits.
class QuitWhileRunning {
 public:
  QuitWhileRunning(QuitOnSignals& signals, std::function<void()> quit) : signals_(signals) {
    signals_.setQuit(std::move(quit));
  }
  QuitWhileRunning(const QuitWhileRunning&) = delete;
  QuitWhileRunning& operator=(const QuitWhileRunning&) = delete;
  ~QuitWhileRunning() { signals_.setQuit(nullptr); }

 private:
  QuitOnSignals& signals_;
};

}  // namespace

int runShell(ShellHandoff& handoff) {
  AppDelegate& controller = *handoff.controller;
  if (!gtk_init_check()) {
    std::cerr << linux_platform::inTerminalCharset(handoff.displayFailure) << "\n";
    controller.stopForQuit();
    return 1;
  }
  // The application id names the window's class too, so that desktops match the window to its
  // menu entry (until the window is made; see LauncherShell).
  g_set_prgname(kApplicationId);

  // One launcher per user session: a second start brings the first one's window to the front
  // instead of starting a second emulator. Without a session bus there is no such guard, and
  // the launcher runs on its own rather than not at all.
  char* arguments[] = {const_cast<char*>(handoff.programName), nullptr};
  auto application =
      LauncherApplication::create(controller, *handoff.statusLine, *handoff.sizeChooser);
  try {
    application->register_application();
  } catch (const Glib::Error&) {
    application = LauncherApplication::create(controller, *handoff.statusLine, *handoff.sizeChooser,
                                              kApplicationId, Gio::Application::Flags::NON_UNIQUE);
  }
  if (application->is_registered() && application->is_remote()) {
    // Activates the running launcher and returns (nothing started here: only the name's owner
    // starts before GTK).
    controller.stopForQuit();
    return application->run(1, arguments);
  }
  // Logging out, a terminal's Ctrl+C or a closed terminal end the launcher as closing its window
  // does: the emulator is stopped first, not left running on its own.
  const QuitWhileRunning quitting(*handoff.quitOnSignals,
                                  [&application] { application->activate_action("quit"); });
  return application->run(1, arguments);
}

}  // namespace quillfen::gtk
