#include "platform/linux/startup_environment.h"

#include <cstdlib>
#include <string>

namespace quillfen::linux_platform {

void preferSoftwareRenderer(unsigned gtkMajor, unsigned gtkMinor) {
  // The user's own choice holds, and may need OpenGL.
  if (const char* chosen = std::getenv("GSK_RENDERER"); chosen != nullptr && chosen[0] != '\0') {
    return;
  }
  ::setenv("GSK_RENDERER", "cairo", 1);
  // GTK 4.16 moved the switch from GDK_DEBUG to GDK_DISABLE.
  const bool disableVariable = gtkMajor > 4 || (gtkMajor == 4 && gtkMinor >= 16);
  const char* name = disableVariable ? "GDK_DISABLE" : "GDK_DEBUG";
  const char* value = disableVariable ? "gl" : "gl-disable";
  const char* earlier = std::getenv(name);
  const std::string values =
      earlier != nullptr && earlier[0] != '\0' ? std::string(earlier) + "," + value : value;
  ::setenv(name, values.c_str(), 1);
}

}  // namespace quillfen::linux_platform
