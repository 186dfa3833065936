#include "core/emulator/emulator_task.h"

#include "core/base/message.h"

namespace quillfen {

std::unique_ptr<Task> emulatorTask(const std::filesystem::path& executable) {
  auto task = std::make_unique<Task>();
  // TRANSLATORS: {path} is the emulator's program file, followed by the system's reason.
  task->setExecutable(executable, Message("Cannot start {path}").with("path", executable.string()));
  return task;
}

}  // namespace quillfen
