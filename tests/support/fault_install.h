#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/launcher_install.h"

namespace quillfen::testing {

// Permissions stop nobody who is root, so as root the probe runs as this user instead.
inline constexpr uid_t kUnprivilegedId = 65534;

// What one run of the fault probe printed, and how it ended.
struct ProbeOutput {
  int exitStatus = -1;
  std::string text;

  // The status texts in order, and the last of them ("" when none).
  std::vector<std::string> statuses() const;
  std::string lastStatus() const;
  // Whether an "await=" action saw its path.
  bool awaited() const;
};

// The launcher's install in a folder that the probe's user owns, with the probe and a copy of the
// stand-in inside it.
class FaultInstall : public LauncherInstall {
 public:
  explicit FaultInstall(std::string appFolder = "app", std::string dataFolder = "data home");
  std::filesystem::path probe() const { return root() / "probe" / "fault_probe"; }

  // Starts the probe as its own process: its standard output goes to `output` (when not -1), and
  // as root it can run as the unprivileged user instead. It starts with the signals `ignored`
  // ignored and `blocked` blocked, as a parent may leave them.
  pid_t startProbe(const std::vector<std::string>& actions, int output, bool dropPrivileges,
                   const std::vector<int>& ignored = {}, const std::vector<int>& blocked = {});
  // Runs the probe to its end, as the unprivileged user when the test is root.
  ProbeOutput runProbe(const std::vector<std::string>& actions,
                       const std::vector<int>& ignored = {}, const std::vector<int>& blocked = {});
  // Everything in the install becomes the user's, as it would be in their own home.
  void handOverTo(uid_t user);
};

}  // namespace quillfen::testing
