/*
 * Starts a program as a child process, watches for its end and gathers evidence for failure
 * messages. The constructor spawns the child with its standard error in a file or its three
 * standard streams closed, exitStatus() polls and reaps it, and the destructor kills whatever is
 * left of its tree. description() joins the status, the last lines of the error file and, while
 * the child runs, a report from /proc and gdb. pid_ and status_ tie these together: once status_
 * is set, the child is neither waited for nor signalled again.
 */
#include "tests/e2e/launcher_process.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "core/process/argument_vector.h"
#include "tests/e2e/x11_windows.h"
#include "tests/support/test_support.h"

extern char** environ;

namespace quillfen::testing {

namespace {

// What /proc says of a process: its parent, state and name ("quillfen", "Xvfb").
struct ProcSummary {
  pid_t parent = -1;
  char state = '?';
  std::string name;
};

// A snapshot that other processes change while it is read: one that ends after the listing has no
// readable stat file and is left out.
std::map<pid_t, ProcSummary> processTable() {
  std::map<pid_t, ProcSummary> table;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) {
      continue;
    }
    std::ifstream in(entry.path() / "stat");
    std::string line;
    if (!std::getline(in, line)) {
      continue;
    }
    // pid (comm) state ppid …, where comm may hold blanks and parentheses.
    const auto open = line.find('(');
    // The last parenthesis ends the name, since the name itself may hold one. In "42 (sh) S 1" it
    // is at 6, so the state is at 8 and the parent's number at 10.
    const auto close = line.rfind(')');
    if (open == std::string::npos || close == std::string::npos || close + 4 > line.size()) {
      continue;
    }
    ProcSummary summary;
    summary.name = line.substr(open + 1, close - open - 1);
    std::istringstream rest(line.substr(close + 2));
    rest >> summary.state >> summary.parent;
    table[static_cast<pid_t>(std::stol(name))] = summary;
  }
  return table;
}

// `root`'s descendants, parents before their children.
std::vector<pid_t> descendantsOf(pid_t root, const std::map<pid_t, ProcSummary>& table) {
  std::vector<pid_t> found;
  std::vector<pid_t> parents{root};
  // Breadth first, by index: the loop appends to the vector that it walks, which would invalidate
  // iterators.
  for (std::size_t next = 0; next < parents.size(); ++next) {
    for (const auto& [pid, summary] : table) {
      if (summary.parent == parents[next]) {
        found.push_back(pid);
        parents.push_back(pid);
      }
    }
  }
  return found;
}

std::string commandOutput(const std::string& command, std::size_t maxLines) {
  std::string text;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) {
    return text;
  }
  char line[512];
  std::size_t lines = 0;
  while (std::fgets(line, sizeof line, pipe) != nullptr) {
    // Reads on past the limit and drops the rest, so that the command can finish instead of
    // failing on a closed pipe.
    if (lines++ < maxLines) {
      text += line;
    }
  }
  ::pclose(pipe);
  return text;
}

// A process that should have ended but runs on: what runs under it, and where the launcher's
// threads wait (through gdb, where there is one), so that a rare hang can be read from the log.
std::string whatStillRuns(pid_t root) {
  const auto table = processTable();
  std::string text = "\nwhat still runs under it:";
  std::vector<pid_t> all{root};
  const auto descendants = descendantsOf(root, table);
  all.insert(all.end(), descendants.begin(), descendants.end());
  for (const pid_t pid : all) {
    const auto found = table.find(pid);
    // Only the root can be absent, if it went before the snapshot; its descendants were taken from
    // this very table.
    if (found == table.end()) {
      continue;
    }
    text += "\n  " + std::to_string(pid) + " " + found->second.state + " " + found->second.name;
    if (found->second.name == "quillfen" && ::access("/usr/bin/gdb", X_OK) == 0) {
      text += ", its threads:\n" +
              commandOutput("timeout 20 /usr/bin/gdb -p " + std::to_string(pid) +
                                " -batch -ex 'thread apply all bt 12' 2>/dev/null |"
                                " grep -E '^(Thread|#)' | cut -c1-200",
                            120);
    }
  }
  return text;
}

}  // namespace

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
    // Truncated at each start, so a path used again holds only the latest run's output.
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errorOutput.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
  }
  if (posix_spawn(&pid_, executable.c_str(), &actions, nullptr, argv.data(), environ) != 0) {
    pid_ = -1;
    // Set together with the -1, which keeps exitStatus() from waiting for any child at all and the
    // destructor from signalling every process it may.
    status_ = 127;
  }
  posix_spawn_file_actions_destroy(&actions);
}

LauncherProcess::~LauncherProcess() {
  // Polls first: an ended child is reaped here, and its number, which the system may then reuse,
  // is not signalled.
  if (!exitStatus()) {
    // What it started too (a wrapper's X server, the launcher under it), or it would outlive the
    // test.
    for (const pid_t pid : descendantsOf(pid_, processTable())) {
      ::kill(pid, SIGKILL);
    }
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
}

std::optional<int> LauncherProcess::exitStatus() {
  if (!status_) {
    int raw = 0;
    if (::waitpid(pid_, &raw, WNOHANG) == pid_) {
      // Kept because a child can be reaped only once. An end by SIGKILL, signal 9, gives 137.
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
    text += "still runs" + whatStillRuns(pid_);
  } else if (*status > 128) {
    text += "was ended by signal " + std::to_string(*status - 128) + " (" +
            strsignal(*status - 128) + ")";
  } else {
    text += "ended with exit status " + std::to_string(*status);
  }
  return text + "; " + lastLines(errors(), "its standard error");
}

// A failed ASSERT leaves only this function, so the calling test goes on. The descriptions are
// built only on failure, which spares passing tests the gdb run.
void closeWindowAndExpectExit(LauncherProcess& launcher) {
  ASSERT_TRUE(waitFor([] { return mappedWindowsTitled("Quillfen") == 1; }))
      << launcher.description();
  ASSERT_TRUE(closeWindowsTitled("Quillfen")) << launcher.description();
  ASSERT_TRUE(waitFor([&] { return launcher.exitStatus().has_value(); })) << launcher.description();
  EXPECT_EQ(launcher.exitStatus(), 0) << launcher.description();
}

}  // namespace quillfen::testing
