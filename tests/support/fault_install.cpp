/*
 * Runs the fault probe as a separate process inside a launcher install and collects what it
 * prints. The constructor prepares the files, runProbe() hands them to an unprivileged user when
 * the test is root, and startProbe() forks and executes the probe. Its output comes back through a
 * pipe into a ProbeOutput, which picks the status lines out of the text.
 */
#include "tests/support/fault_install.h"
#include "core/process/argument_vector.h"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace quillfen::testing {

namespace fs = std::filesystem;

std::vector<std::string> ProbeOutput::statuses() const {
  std::vector<std::string> found;
  std::string::size_type start = 0;
  while (start < text.size()) {
    const auto end = text.find('\n', start);
    const std::string line = text.substr(start, end - start);
    // "status: " is 8 characters long, so "status: Ready" yields "Ready"; lines with another start
    // are skipped.
    if (line.rfind("status: ", 0) == 0) {
      found.push_back(line.substr(8));
    }
    // A last line without a newline still counts: substr() stops at the end of the text, and the
    // loop then ends.
    start = end == std::string::npos ? text.size() : end + 1;
  }
  return found;
}

std::string ProbeOutput::lastStatus() const {
  const auto all = statuses();
  return all.empty() ? "" : all.back();
}

bool ProbeOutput::awaited() const {
  return text.find("awaited: yes\n") != std::string::npos;
}

FaultInstall::FaultInstall(std::string appFolder, std::string dataFolder)
    : LauncherInstall(std::move(appFolder), std::move(dataFolder)) {
  // The base class made the engine a symbolic link. remove() takes away the link and not its
  // target, and copy_file() would throw if the name still existed.
  fs::remove(engine());
  fs::copy_file(standInEmulator(), engine());
  fs::create_directories(root() / "probe");
  fs::copy_file(QLF_FAULT_PROBE, probe());
}

pid_t FaultInstall::startProbe(const std::vector<std::string>& actions, int output,
                               bool dropPrivileges, const std::vector<int>& ignored,
                               const std::vector<int>& blocked) {
  std::vector<std::string> arguments{probe().string(), executable().string()};
  arguments.insert(arguments.end(), actions.begin(), actions.end());
  // The argument array and the signal mask are built before fork(), because allocating memory in
  // the child is not async-signal-safe.
  const ArgumentVector argv(std::move(arguments));
  sigset_t mask;
  sigemptyset(&mask);
  for (const int number : blocked) {
    sigaddset(&mask, number);
  }
  const pid_t child = ::fork();
  if (child == 0) {
    // Only async-signal-safe calls here.
    for (const int number : ignored) {
      ::signal(number, SIG_IGN);
    }
    ::sigprocmask(SIG_SETMASK, &mask, nullptr);
    // Ignored signals, the signal mask and this descriptor all survive execv(), so the probe
    // starts with them.
    if (output >= 0) {
      ::dup2(output, STDOUT_FILENO);
    }
    // The groups must change before the user: after setuid() the process no longer has the right
    // to change them. Exit code 126 marks a failure here, 127 a failed execv().
    if (dropPrivileges && (::setgroups(0, nullptr) != 0 || ::setgid(kUnprivilegedId) != 0 ||
                           ::setuid(kUnprivilegedId) != 0)) {
      ::_exit(126);
    }
    ::execv(argv.data()[0], argv.data());
    ::_exit(127);
  }
  return child;
}

ProbeOutput FaultInstall::runProbe(const std::vector<std::string>& actions,
                                   const std::vector<int>& ignored,
                                   const std::vector<int>& blocked) {
  const bool dropPrivileges = ::geteuid() == 0;
  if (dropPrivileges) {
    handOverTo(kUnprivilegedId);
  }
  int pipeEnds[2];
  EXPECT_TRUE(makePipe(pipeEnds));
  // The parent must close its own write end after this, or the read loop would never see the end
  // of the output.
  const pid_t child = startProbe(actions, pipeEnds[1], dropPrivileges, ignored, blocked);
  ::close(pipeEnds[1]);
  ProbeOutput output;
  char buffer[4096];
  for (ssize_t n; (n = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0;) {
    output.text.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(pipeEnds[0]);
  // Waiting comes after reading, since a probe that filled the pipe would otherwise block and
  // never exit.
  int status = 0;
  ::waitpid(child, &status, 0);
  // Death by a signal is reported as a shell does it: signal 9 gives 137.
  output.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return output;
}

void FaultInstall::handOverTo(uid_t user) {
  std::error_code ec;
  EXPECT_EQ(::lchown(root().c_str(), user, user), 0) << root();
  // The walk does not enter linked folders, and lchown() changes a link itself, so files outside
  // the install keep their owner.
  for (auto it = fs::recursive_directory_iterator(root(), ec);
       !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    EXPECT_EQ(::lchown(it->path().c_str(), user, user), 0) << it->path();
  }
}

}  // namespace quillfen::testing
