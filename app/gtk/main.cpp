#include <clocale>
#include <iostream>

#include "app/gtk/command_line.h"
#include "app/gtk/launcher_shell.h"
#include "platform/linux/linux_services.h"
#include "platform/linux/standard_streams.h"
#include "platform/linux/startup_environment.h"

int main(int argc, char** argv) {
  quillfen::linux_platform::ensureStandardStreamsOpen();
  // The user's language, for the options' texts too (GTK reads it again later).
  std::setlocale(LC_ALL, "");
  auto translator = quillfen::linux_platform::installTranslator();
  if (const auto status =
          quillfen::gtk::handleCommandLine(argc, argv, std::cout, std::cerr, *translator)) {
    return *status;
  }
  // The emulator gets the environment that the launcher was started with, not the renderer
  // choice that the launcher makes for its own window.
  auto startEnvironment = quillfen::linux_platform::environmentCopy();
  quillfen::linux_platform::preferSoftwareRenderer(gtk_get_major_version(),
                                                   gtk_get_minor_version());
  return quillfen::gtk::runLauncher(argc > 0 && argv[0] != nullptr ? argv[0] : "quillfen",
                                    std::move(startEnvironment), std::move(translator));
}
