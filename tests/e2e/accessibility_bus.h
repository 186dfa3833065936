#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace quillfen::testing {

// An application on the session's accessibility bus, as a screen reader lists them: the
// registry's desktop has one child per application, named by the application itself.
struct AccessibleApplication {
  // The process behind its bus connection; -1 when the bus does not say.
  pid_t pid = -1;
  std::string name;
};

// Every application on the accessibility bus now; none when there is no such bus, or no
// registry on it. Each call asks the bus afresh.
std::vector<AccessibleApplication> accessibleApplications();

}  // namespace quillfen::testing
