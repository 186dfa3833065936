// The GTK shell as a module that the program loads once the game runs: its one entry point.
#include <glibmm/error.h>

#include <exception>
#include <iostream>

#include "app/gtk/launcher_shell.h"

extern "C" __attribute__((visibility("default"))) int quillfen_run_shell(
    quillfen::gtk::ShellHandoff* handoff) {
  // Nothing thrown crosses into the program.
  try {
    return quillfen::gtk::runShell(*handoff);
  } catch (const Glib::Error& error) {
    std::cerr << error.what() << "\n";
  } catch (const std::exception& error) {
    std::cerr << error.what() << "\n";
  }
  handoff->controller->stopForQuit();
  return 1;
}
