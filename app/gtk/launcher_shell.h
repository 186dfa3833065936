// LauncherShell: the launcher's window and the controls that the controller talks to, for as
// long as the GTK application shows them; runShell: the GTK shell module's run of the program.
#pragma once

#include <gtkmm.h>

#include "app/gtk/control_relays.h"
#include "app/gtk/gtk_controls.h"
#include "app/gtk/launcher_window.h"
#include "app/gtk/shell_handoff.h"
#include "core/controller/app_delegate.h"

namespace quillfen::gtk {

// The status line, the chooser and the window around them, built at once: the controller's
// relays pass on to the controls while the shell lives, and the controller has the window. Lives
// on the main thread.
class LauncherShell {
 public:
  // Builds the window in `application`, whose actions its controls activate, attaches the relays
  // (which outlive the shell) to the controls and hands the window to `controller`, which shows
  // it. Then starts the game for the window's screen, unless the program has started it already.
  LauncherShell(Gtk::Application& application, AppDelegate& controller,
                RelayedStatusLine& statusRelay, RelayedSizeChooser& sizeRelay);
  LauncherShell(const LauncherShell&) = delete;
  LauncherShell& operator=(const LauncherShell&) = delete;
  // The relays let go of the controls.
  ~LauncherShell();

  // Brings the window forward.
  void present();

 private:
  friend struct ShellTestPeer;

  RelayedStatusLine& statusRelay_;
  RelayedSizeChooser& sizeRelay_;
  // What the relays pass on to, declared before the window, which holds their widgets.
  GtkStatusLine statusLine_;
  GtkSizeChooser sizeChooser_;
  LauncherWindow window_;
};

// Runs the GTK application for the program's controller, handed over with what it talks to
// (the program calls it through the shell module): opens the display, runs the application (or
// hands over to the one that runs already) and answers the exit status. GTK gets no arguments
// (the command line has been read), so that its own option parsing cannot turn one into an
// action.
int runShell(ShellHandoff& handoff);

}  // namespace quillfen::gtk
