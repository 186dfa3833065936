#include "app/gtk/launcher_shell.h"
#include "platform/linux/standard_streams.h"

int main(int argc, char** argv) {
  quillfen::linux_platform::ensureStandardStreamsOpen();
  return quillfen::gtk::runLauncher(argc > 0 && argv[0] != nullptr ? argv[0] : "quillfen");
}
