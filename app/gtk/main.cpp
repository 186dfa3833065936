#include "app/gtk/launcher_shell.h"

int main(int argc, char** argv) {
  return quillfen::gtk::runLauncher(argc > 0 && argv[0] != nullptr ? argv[0] : "quillfen");
}
