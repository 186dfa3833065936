// runLauncher: the program's run, from the controller and the game's early start to the GTK
// shell module.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/base/message.h"

namespace quillfen::gtk {

// The program: makes the controller, starts the game before GTK is loaded where it can (X11 and
// the application's name on the session bus), waits for the game's window, then loads the GTK
// shell module from the install's library folder and runs it; answers the exit status. Nothing
// of GTK is mapped before the game's spawn. The emulator gets `emulatorEnvironment`; every text
// comes from `translator`, which is never null.
int runLauncher(const char* programName, std::vector<std::string> emulatorEnvironment,
                std::shared_ptr<const Translator> translator);

}  // namespace quillfen::gtk
