#include "platform/linux/startup_environment.h"

#include <cstdlib>

extern char** environ;

namespace quillfen::linux_platform {

std::vector<std::string> environmentCopy() {
  std::vector<std::string> variables;
  for (char** variable = environ; variable != nullptr && *variable != nullptr; ++variable) {
    variables.emplace_back(*variable);
  }
  return variables;
}

void preferSoftwareRenderer() {
  // Without overwriting: the user's own choice holds.
  ::setenv("GSK_RENDERER", "cairo", 0);
}

}  // namespace quillfen::linux_platform
