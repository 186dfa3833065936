#include <clocale>
#include <iostream>
#include <sstream>
#include <string>

#include "app/gtk/command_line.h"
#include "app/gtk/early_start.h"
#include "core/base/message.h"
#include "core/base/product.h"
#include "core/emulator/emulator_environment.h"
#include "core/places/locations.h"
#include "core/process/inherited_signals.h"
#include "platform/linux/engine_version.h"
#include "platform/linux/executable_bundle.h"
#include "platform/linux/linux_services.h"
#include "platform/linux/open_file_limit.h"
#include "platform/linux/path_programs.h"
#include "platform/linux/standard_streams.h"
#include "platform/linux/startup_environment.h"
#include "platform/linux/terminal_text.h"

int main(int argc, char** argv) {
  quillfen::resetInheritedSignalState();
  quillfen::linux_platform::ensureStandardStreamsOpen();
  // The user's language, for the options' texts too (GTK reads it again later).
  std::setlocale(LC_ALL, "");
  auto translator = quillfen::linux_platform::installTranslator();
  if (const auto limit = quillfen::linux_platform::raiseOpenFileLimit()) {
    std::cerr << quillfen::linux_platform::inTerminalCharset(
                     quillfen::Message(
                         // TRANSLATORS: "ulimit -n" is the shell's command that sets the limit;
                         // {program} is the program's file name ("quillfen").
                         "{program}: only {count} files may be open at once (ulimit -n), and it "
                         "needs {needed}\n")
                         .with("program", quillfen::product::kPackage)
                         .with("count", std::to_string(*limit))
                         .with("needed", std::to_string(quillfen::linux_platform::kFewestOpenFiles))
                         .in(*translator))
              << std::flush;
    return 1;
  }
  // The engine that a start would run now, found as the controller finds it.
  const auto findEngine = [] {
    const quillfen::linux_platform::ExecutableBundle bundle;
    const quillfen::linux_platform::PathPrograms programs;
    quillfen::gtk::EngineFacts facts;
    if (const auto engine = quillfen::dosboxBinary(bundle, &programs)) {
      facts.path = engine.value();
      facts.versionLine = quillfen::linux_platform::engineVersionLine(engine.value());
    }
    return facts;
  };
  // The texts are UTF-8; the terminal shows its locale's charset.
  std::ostringstream out;
  std::ostringstream errors;
  const auto status =
      quillfen::gtk::handleCommandLine(argc, argv, out, errors, *translator, findEngine);
  std::cout << quillfen::linux_platform::inTerminalCharset(out.str()) << std::flush;
  std::cerr << quillfen::linux_platform::inTerminalCharset(errors.str()) << std::flush;
  if (status) {
    return *status;
  }
  // The emulator gets the environment that the launcher was started with, not the renderer
  // choice that the launcher makes for its own window: for the GTK that its shell was built
  // with, which is loaded only later.
  auto startEnvironment = quillfen::processEnvironment();
  quillfen::linux_platform::preferSoftwareRenderer(QLF_GTK_MAJOR, QLF_GTK_MINOR);
  return quillfen::gtk::runLauncher(
      argc > 0 && argv[0] != nullptr ? argv[0] : quillfen::product::kPackage,
      std::move(startEnvironment), std::move(translator));
}
