// ShellHandoff: what the program hands to the GTK shell module, and the module's entry point.
#pragma once

#include <memory>
#include <string>

#include "app/gtk/control_relays.h"
#include "app/gtk/quit_on_signals.h"
#include "core/controller/app_delegate.h"

namespace quillfen::gtk {

// What the program hands to the GTK shell, which is loaded only once the game runs (where it
// starts before the window): the controller and its relayed controls, the signals' watch, and
// what the shell says when it cannot open a display. All of it is the program's and outlives the
// shell; the shell runs on the main thread.
struct ShellHandoff {
  const char* programName = nullptr;
  std::shared_ptr<AppDelegate> controller;
  RelayedStatusLine* statusLine = nullptr;
  RelayedSizeChooser* sizeChooser = nullptr;
  QuitOnSignals* quitOnSignals = nullptr;
  std::string displayFailure;
};

// The shell module's one entry point: runs the application to its end and answers the exit
// status.
using RunShell = int (*)(ShellHandoff* handoff);
inline constexpr const char* kRunShellSymbol = "quillfen_run_shell";
// The module, in the install's library folder (lib/<package>/).
inline constexpr const char* kShellModuleName = "gtk-shell.so";

}  // namespace quillfen::gtk
