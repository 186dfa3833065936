/*
 * Starts a program as a child process and follows it to its end, so that a test can wait for it
 * and say in a failure message what became of it. The constructor spawns it; exitStatus() polls
 * without blocking and keeps the result, and both the destructor and description() go through it.
 * closeWindowAndExpectExit() joins that polling with the X11 window helpers.
 */
#include "tests/e2e/launcher_process.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

#include "core/process/argument_vector.h"
#include "tests/e2e/x11_windows.h"
#include "tests/support/test_support.h"

extern char** environ;

namespace quillfen::testing {

LauncherProcess::LauncherProcess(const std::filesystem::path& executable,
                                 const std::vector<std::string>& extraArguments,
                                 const std::filesystem::path& errorOutput, Streams streams)
    : errorOutput_(errorOutput) {
  std::vector<std::string> arguments{executable.string()};
  arguments.insert(arguments.end(), extraArguments.begin(), extraArguments.end());
  const ArgumentVector argv(std::move(arguments));
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (streams == Streams::closed) {
    for (const int stream : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
      posix_spawn_file_actions_addclose(&actions, stream);
    }
  } else {
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errorOutput.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
  }
  if (posix_spawn(&pid_, executable.c_str(), &actions, nullptr, argv.data(), environ) != 0) {
    // With a status set, exitStatus() and the destructor never use the pid of -1, which waitpid
    // would take for any child and kill for every process it may signal.
    pid_ = -1;
    status_ = 127;
  }
  posix_spawn_file_actions_destroy(&actions);
}

LauncherProcess::~LauncherProcess() {
  if (!exitStatus()) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
}

std::optional<int> LauncherProcess::exitStatus() {
  // A child can be reaped only once and its pid may then be reused, so a stored status is final.
  // While the child runs, waitpid returns 0.
  if (!status_) {
    int raw = 0;
    if (::waitpid(pid_, &raw, WNOHANG) == pid_) {
      // SIGKILL, number 9, gives 137, from which description() gets the 9 back.
      status_ = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
    }
  }
  return status_;
}

std::string LauncherProcess::errors() const {
  return readFile(errorOutput_);
}

std::string LauncherProcess::description() {
  std::string text = "process " + std::to_string(pid_) + " ";
  if (const auto status = exitStatus(); !status) {
    text += "still runs";
  } else if (*status > 128) {
    text += "was ended by signal " + std::to_string(*status - 128) + " (" +
            strsignal(*status - 128) + ")";
  } else {
    text += "ended with exit status " + std::to_string(*status);
  }
  return text + "; " + lastLines(errors(), "its standard error");
}

void closeWindowAndExpectExit(LauncherProcess& launcher) {
  // A failed ASSERT leaves only this function; the caller goes on.
  ASSERT_TRUE(waitFor([] { return mappedWindowsTitled("Quillfen") == 1; }))
      << launcher.description();
  ASSERT_TRUE(closeWindowsTitled("Quillfen")) << launcher.description();
  ASSERT_TRUE(waitFor([&] { return launcher.exitStatus().has_value(); })) << launcher.description();
  EXPECT_EQ(launcher.exitStatus(), 0) << launcher.description();
}

}  // namespace quillfen::testing
