#include "app/gtk/launcher_shell.h"

#include <functional>
#include <iostream>

#include "app/gtk/window_file_names.h"
#include "platform/linux/terminal_text.h"

namespace quillfen::gtk {

LauncherShell::LauncherShell(Gtk::Application& application, AppServices services)
    : LauncherShell(std::move(services)) {
  attach(application);
}

namespace {

// The application's name for people, as GLib keeps it (GTK describes the application with it on
// the accessibility bus; the name there is the program's, see runShell). Set once.
void nameTheApplication() {
  if (g_strcmp0(g_get_application_name(), kApplicationName) != 0) {
    g_set_application_name(kApplicationName);
  }
}

}  // namespace

LauncherShell::LauncherShell(AppServices services)
    : ownStatusRelay_(std::make_unique<RelayedStatusLine>()),
      ownSizeRelay_(std::make_unique<RelayedSizeChooser>()),
      statusRelay_(*ownStatusRelay_),
      sizeRelay_(*ownSizeRelay_) {
  nameTheApplication();
  // Every text the controller writes is the window's: its file names wrap at their folders.
  services.translator = std::make_shared<WindowTextTranslator>(std::move(services.translator));
  controller_ = AppDelegate::create(std::move(services), statusRelay_, sizeRelay_);
  statusRelay_.attach(statusLine_);
  sizeRelay_.attach(sizeChooser_);
}

LauncherShell::LauncherShell(std::shared_ptr<AppDelegate> controller,
                             RelayedStatusLine& statusRelay, RelayedSizeChooser& sizeRelay)
    : statusRelay_(statusRelay), sizeRelay_(sizeRelay), controller_(std::move(controller)) {
  nameTheApplication();
  statusRelay_.attach(statusLine_);
  sizeRelay_.attach(sizeChooser_);
}

LauncherShell::~LauncherShell() {
  statusRelay_.detach();
  sizeRelay_.detach();
}

void LauncherShell::attach(Gtk::Application& application) {
  application_ = &application;
}

void LauncherShell::activate() {
  if (window_) {
    window_->show();
    return;
  }
  buildWindow();
  // The controller fills the chooser, shows the window and starts the emulator.
  controller_->applicationDidFinishLaunching(*window_);
}

void LauncherShell::buildWindow() {
  window_ = std::make_unique<LauncherWindow>(statusLine_, sizeChooser_, controller_->translator());
  AppDelegate& controller = *controller_;
  // All of these run on the main thread, from the GTK main loop.
  sizeChooser_.setAction([&controller] { controller.screenSizeChanged(); });
  window_->playButton().signal_clicked().connect([&controller] { controller.playGame(); });
  window_->stopButton().signal_clicked().connect([&controller] { controller.stopGame(); });
  window_->window().signal_close_request().connect(
      [&controller] {
        // The only window: closing it is closing the last one.
        controller.applicationShouldTerminateAfterLastWindowClosed();
        return false;  // let it close; the application then ends
      },
      false);
  application_->add_window(window_->window());
  // GNOME's habit: Ctrl+Q and Ctrl+W close the window as its close button does (and so stop the
  // emulator and end the launcher).
  application_->set_accels_for_action("window.close", {"<Control>q", "<Control>w"});
}

namespace {

// GTK 4.8 takes two things from the program name: the window's class (X11's WM_CLASS), when it
// makes the window, and the application's name on the accessibility bus, whenever a screen
// reader asks (g_get_application_name() is only its description there). The class must be the
// application id, which the menu entry's StartupWMClass names, and the game's name: so the
// program is named after the application id until the window has been made, and after the
// application from then on.
void nameTheProgramOnceTheWindowHasItsClass(LauncherShell& shell) {
  LauncherWindow* window = shell.window();
  if (window == nullptr || g_strcmp0(g_get_prgname(), kApplicationName) == 0) {
    return;
  }
  // Made already when it was shown; at the latest, now.
  gtk_widget_realize(GTK_WIDGET(window->window().gobj()));
  g_set_prgname(kApplicationName);
}

}  // namespace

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
  LauncherShell shell(handoff.controller, *handoff.statusLine, *handoff.sizeChooser);

  if (!gtk_init_check()) {
    std::cerr << linux_platform::inTerminalCharset(handoff.displayFailure) << "\n";
    shell.controller().applicationShouldTerminateAfterLastWindowClosed();
    return 1;
  }
  // The application id names the window's class too, so that desktops match the window to its
  // menu entry (until the window is made; see nameTheProgramOnceTheWindowHasItsClass).
  g_set_prgname(kApplicationId);

  // One launcher per user session: a second start brings the first one's window to the front
  // instead of starting a second emulator. Without a session bus there is no such guard, and
  // the launcher runs on its own rather than not at all.
  char* arguments[] = {const_cast<char*>(handoff.programName), nullptr};
  auto application = Gtk::Application::create(kApplicationId);
  try {
    application->register_application();
  } catch (const Glib::Error&) {
    application = Gtk::Application::create(kApplicationId, Gio::Application::Flags::NON_UNIQUE);
  }
  if (application->is_registered() && application->is_remote()) {
    // Activates the running launcher and returns (nothing started here: only the name's owner
    // starts before GTK).
    shell.controller().applicationShouldTerminateAfterLastWindowClosed();
    return application->run(1, arguments);
  }
  shell.attach(*application);
  // On the main thread, from the main loop.
  application->signal_activate().connect([&shell] {
    shell.activate();
    nameTheProgramOnceTheWindowHasItsClass(shell);
  });
  // Logging out, a terminal's Ctrl+C or a closed terminal end the launcher as closing its window
  // does: the emulator is stopped first, not left running on its own.
  const QuitWhileRunning quitting(*handoff.quitOnSignals, [&shell, &application] {
    shell.controller().applicationShouldTerminateAfterLastWindowClosed();
    application->quit();
  });
  return application->run(1, arguments);
}

}  // namespace quillfen::gtk
