#include "app/gtk/launcher_application.h"

namespace quillfen::gtk {

Glib::RefPtr<LauncherApplication> LauncherApplication::create(AppDelegate& controller,
                                                              RelayedStatusLine& statusRelay,
                                                              RelayedSizeChooser& sizeRelay,
                                                              const char* id,
                                                              Gio::Application::Flags flags) {
  return Glib::make_refptr_for_instance<LauncherApplication>(
      new LauncherApplication(controller, statusRelay, sizeRelay, id, flags));
}

LauncherApplication::LauncherApplication(AppDelegate& controller, RelayedStatusLine& statusRelay,
                                         RelayedSizeChooser& sizeRelay, const char* id,
                                         Gio::Application::Flags flags)
    : Gtk::Application(id, flags),
      controller_(controller),
      statusRelay_(statusRelay),
      sizeRelay_(sizeRelay) {
  // The application's name for people, as GLib keeps it (GTK describes the application with it
  // on the accessibility bus; the name there is the program's, see LauncherShell). Set once.
  if (g_strcmp0(g_get_application_name(), kApplicationName) != 0) {
    g_set_application_name(kApplicationName);
  }
}

void LauncherApplication::on_startup() {
  Gtk::Application::on_startup();
  // All on the main thread, from the main loop.
  add_action("play", [this] { controller_.playGame(); });
  add_action("stop", [this] { controller_.stopGame(); });
  add_action("quit", [this] { quitTheLauncher(); });
  // GNOME's habit: Ctrl+Q and Ctrl+W quit as the window's close button does.
  set_accels_for_action("app.quit", {"<Control>q", "<Control>w"});
}

void LauncherApplication::on_activate() {
  if (shell_) {
    return shell_->present();
  }
  shell_ = std::make_unique<LauncherShell>(*this, controller_, statusRelay_, sizeRelay_);
}

void LauncherApplication::on_shutdown() {
  shell_.reset();
  Gtk::Application::on_shutdown();
}

void LauncherApplication::quitTheLauncher() {
  // The game is not left running on its own; the program waits for its end after the shell.
  controller_.stopForQuit();
  quit();
}

}  // namespace quillfen::gtk
