#include "app/gtk/launcher_shell.h"

#include <glib-unix.h>
#include <signal.h>

#include <functional>
#include <iostream>
#include <vector>

#include "app/gtk/session_bus_name.h"
#include "app/gtk/window_file_names.h"
#include "app/gtk/x11_work_area.h"
#include "platform/linux/executable_bundle.h"
#include "platform/linux/glib_main_queue.h"
#include "platform/linux/key_file_preferences.h"
#include "platform/linux/linux_services.h"
#include "platform/linux/path_programs.h"
#include "platform/linux/terminal_text.h"
#include "platform/linux/xdg_folders.h"

namespace quillfen::gtk {

LauncherShell::LauncherShell(Gtk::Application& application, AppServices services)
    : LauncherShell(std::move(services)) {
  attach(application);
}

LauncherShell::LauncherShell(AppServices services) {
  // The application's name for people, as GLib keeps it (GTK describes the application with it on
  // the accessibility bus; the name there is the program's, see runLauncher). Set once.
  if (g_strcmp0(g_get_application_name(), kApplicationName) != 0) {
    g_set_application_name(kApplicationName);
  }
  // Every text the controller writes is the window's: its file names wrap at their folders.
  services.translator = std::make_shared<WindowTextTranslator>(std::move(services.translator));
  controller_ = AppDelegate::create(std::move(services), statusLine_, sizeChooser_);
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

// Runs `quit` on the main loop when SIGTERM, SIGINT or SIGHUP arrives, for as long as it lives.
class QuitOnSignals {
 public:
  explicit QuitOnSignals(std::function<void()> quit) : quit_(std::move(quit)) {
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
      sources_.push_back(g_unix_signal_add(signal, &QuitOnSignals::onSignal, this));
    }
  }
  QuitOnSignals(const QuitOnSignals&) = delete;
  QuitOnSignals& operator=(const QuitOnSignals&) = delete;
  ~QuitOnSignals() {
    for (const guint source : sources_) {
      g_source_remove(source);
    }
  }

 private:
  // On the main thread, from the main loop (GLib turns the signal into an event there).
  static gboolean onSignal(gpointer self) {
    static_cast<QuitOnSignals*>(self)->quit_();
    return G_SOURCE_CONTINUE;
  }

  std::function<void()> quit_;
  std::vector<guint> sources_;
};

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

// The direction that GTK will lay the window out in, before GTK starts: as GTK finds it, from
// its own catalogue's word for it in the user's language.
ReadingDirection languageDirection() {
  return g_strcmp0(g_dgettext("gtk40", "default:LTR"), "default:RTL") == 0
             ? ReadingDirection::rightToLeft
             : ReadingDirection::leftToRight;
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

}  // namespace

int runLauncher(const char* programName, std::vector<std::string> emulatorEnvironment,
                std::shared_ptr<const Translator> translator) {
  // TRANSLATORS: {program} is the program's file name ("quillfen"), {name} the game's
  // ("Quillfen").
  const std::string displayFailure = Message(
                                         "{program}: cannot open a display. Start {name} from a "
                                         "desktop session, or set DISPLAY or WAYLAND_DISPLAY.")
                                         .with("program", product::kPackage)
                                         .with("name", product::kName)
                                         .in(*translator);
  LauncherShell shell(linuxServices(std::move(emulatorEnvironment), std::move(translator)));

  // The game first, the window after: where the screen is known before GTK starts (X11) and this
  // launcher holds the application's name on the session bus (so that no other launcher runs),
  // the emulator starts before GTK opens the display. Otherwise (Wayland, no session bus, another
  // launcher running) it starts once the window is shown.
  std::unique_ptr<SessionBusName> busName;
  if (const auto screen = x11WorkAreaBeforeToolkit()) {
    busName = SessionBusName::claim(kApplicationId);
    if (busName) {
      shell.controller().playBeforeTheWindow(screen->origin, screen->size, screen->monitor,
                                             languageDirection());
    }
  }

  if (!gtk_init_check()) {
    std::cerr << linux_platform::inTerminalCharset(displayFailure) << "\n";
    shell.controller().applicationShouldTerminateAfterLastWindowClosed();
    return 1;
  }
  // The application id names the window's class too, so that desktops match the window to its
  // menu entry (until the window is made; see nameTheProgramOnceTheWindowHasItsClass).
  g_set_prgname(kApplicationId);

  // One launcher per user session: a second start brings the first one's window to the front
  // instead of starting a second emulator. Without a session bus there is no such guard, and
  // the launcher runs on its own rather than not at all.
  char* arguments[] = {const_cast<char*>(programName), nullptr};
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
  const QuitOnSignals quitOnSignals([&shell, &application] {
    shell.controller().applicationShouldTerminateAfterLastWindowClosed();
    application->quit();
  });

  return application->run(1, arguments);
}

}  // namespace quillfen::gtk
