#pragma once

#include <gtkmm.h>

#include <memory>
#include <string>
#include <vector>

#include "app/gtk/control_relays.h"
#include "app/gtk/gtk_controls.h"
#include "app/gtk/launcher_window.h"
#include "app/gtk/shell_handoff.h"
#include "core/base/product.h"
#include "core/controller/app_delegate.h"

namespace quillfen::gtk {

inline constexpr const char* kApplicationId = product::kId;
inline constexpr const char* kApplicationName = product::kName;

// The GTK side of the application: the status line, the chooser and the window, which it builds
// and connects to the controller's actions. The controller talks to its controls through relays,
// which may be older than the shell (the program makes the controller before GTK is loaded).
// Lives on the main thread.
class LauncherShell {
 public:
  // The controller with its status line and chooser; may be made before GTK has started, and
  // then needs attach() once the application exists.
  explicit LauncherShell(AppServices services);
  LauncherShell(Gtk::Application& application, AppServices services);
  // With the program's controller and the relays that it talks to, which outlive the shell.
  LauncherShell(std::shared_ptr<AppDelegate> controller, RelayedStatusLine& statusRelay,
                RelayedSizeChooser& sizeRelay);
  LauncherShell(const LauncherShell&) = delete;
  LauncherShell& operator=(const LauncherShell&) = delete;
  // The relays let go of the controls.
  ~LauncherShell();

  // Once GTK has started: the window is to be added to `application`.
  void attach(Gtk::Application& application);

  // The application's activation, on the main thread: the first one finishes launching (builds
  // the window, wires its controls to the controller and hands it over, which shows it and starts
  // the emulator); a later one only brings the window forward.
  void activate();

  AppDelegate& controller() { return *controller_; }
  // Null until the first activation.
  LauncherWindow* window() const { return window_.get(); }
  GtkStatusLine& statusLine() { return statusLine_; }
  GtkSizeChooser& sizeChooser() { return sizeChooser_; }

 private:
  // The window around the status line and the chooser, its controls connected to the
  // controller's actions, added to the application; not shown yet.
  void buildWindow();

  // The relays of a shell that made its own controller, declared first so that they outlive it.
  std::unique_ptr<RelayedStatusLine> ownStatusRelay_;
  std::unique_ptr<RelayedSizeChooser> ownSizeRelay_;
  RelayedStatusLine& statusRelay_;
  RelayedSizeChooser& sizeRelay_;
  // What the relays pass on to.
  GtkStatusLine statusLine_;
  GtkSizeChooser sizeChooser_;
  std::unique_ptr<LauncherWindow> window_;
  std::shared_ptr<AppDelegate> controller_;
  Gtk::Application* application_ = nullptr;
};

// Runs the GTK application for the program's controller, handed over with what it talks to
// (the program calls it through the shell module): opens the display, runs the application (or
// hands over to the one that runs already) and answers the exit status. GTK gets no arguments
// (the command line has been read), so that its own option parsing cannot turn one into an
// action.
int runShell(ShellHandoff& handoff);

}  // namespace quillfen::gtk
