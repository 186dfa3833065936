#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace quillfen::testing {

// The launcher as a user starts it: a process of its own with the test's environment, its
// standard error in a file. Killed when the object goes, unless it has ended by itself.
class LauncherProcess {
 public:
  enum class Streams {
    // Standard error into the file, the others inherited.
    errorsToFile,
    // Descriptors 0, 1 and 2 closed, as some session managers start programs.
    closed,
  };
  LauncherProcess(const std::filesystem::path& executable,
                  const std::vector<std::string>& extraArguments,
                  const std::filesystem::path& errorOutput,
                  Streams streams = Streams::errorsToFile);
  LauncherProcess(const LauncherProcess&) = delete;
  LauncherProcess& operator=(const LauncherProcess&) = delete;
  ~LauncherProcess();

  pid_t pid() const { return pid_; }
  // The exit status once it has ended; absent while it runs. 128 + N for a signal N.
  std::optional<int> exitStatus();
  // What it has written to its standard error so far.
  std::string errors() const;
  // For a failure's message: whether it still runs or how it ended, and the last lines of its
  // standard error.
  std::string description();

 private:
  std::filesystem::path errorOutput_;
  pid_t pid_ = -1;
  std::optional<int> status_;
};

// Waits for the launcher's one window, closes it as the user would, and expects the launcher to
// end with status 0.
void closeWindowAndExpectExit(LauncherProcess& launcher);

}  // namespace quillfen::testing
