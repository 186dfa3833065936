// LauncherApplication: the launcher's GTK application, with the actions app.play, app.stop and
// app.quit that the window's controls, its keys and the quitting signals activate.
#pragma once

#include <gtkmm.h>

#include <memory>

#include "app/gtk/control_relays.h"
#include "app/gtk/launcher_shell.h"
#include "core/base/product.h"
#include "core/controller/app_delegate.h"

namespace quillfen::gtk {

inline constexpr const char* kApplicationId = product::kId;
inline constexpr const char* kApplicationName = product::kName;

// The application object of the shell: its startup adds the actions, its first activation builds
// the window (LauncherShell), a later one brings the window forward, and its shutdown lets go of
// the window. app.quit stops the game without waiting for it and ends the main loop. Lives on the
// main thread.
class LauncherApplication final : public Gtk::Application {
 public:
  // For the program's controller and the relays that it talks to, which outlive the application.
  static Glib::RefPtr<LauncherApplication> create(
      AppDelegate& controller, RelayedStatusLine& statusRelay, RelayedSizeChooser& sizeRelay,
      const char* id = kApplicationId,
      Gio::Application::Flags flags = Gio::Application::Flags::DEFAULT_FLAGS);

 protected:
  LauncherApplication(AppDelegate& controller, RelayedStatusLine& statusRelay,
                      RelayedSizeChooser& sizeRelay, const char* id, Gio::Application::Flags flags);

  void on_startup() override;
  void on_activate() override;
  void on_shutdown() override;

 private:
  friend struct ShellTestPeer;

  // app.quit: the quit policy, then the end of the main loop.
  void quitTheLauncher();

  AppDelegate& controller_;
  RelayedStatusLine& statusRelay_;
  RelayedSizeChooser& sizeRelay_;
  // From the first activation to the shutdown.
  std::unique_ptr<LauncherShell> shell_;
};

}  // namespace quillfen::gtk
