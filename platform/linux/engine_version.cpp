#include "platform/linux/engine_version.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>

#include "core/process/argument_vector.h"
#include "core/process/file_descriptor.h"
#include "core/process/posix_io.h"

extern char** environ;

namespace quillfen::linux_platform {

namespace {

// The child of one question, reaped when it goes: killed first if it is still running.
class VersionChild {
 public:
  explicit VersionChild(pid_t pid) : pid_(pid) {}
  VersionChild(const VersionChild&) = delete;
  VersionChild& operator=(const VersionChild&) = delete;
  ~VersionChild() {
    if (pid_ <= 0) {
      return;
    }
    // The whole group, what it started too; its number stays ours until the child is reaped.
    ::kill(-pid_, SIGKILL);
    reapChild(pid_);
  }

 private:
  pid_t pid_;
};

// The first line that names a version, else the first that is not blank: log lines (SDL,
// ALSA, …) may come first on its standard error.
std::optional<std::string> versionLine(const std::string& output) {
  std::optional<std::string> first;
  std::size_t start = 0;
  while (start < output.size()) {
    std::size_t end = output.find('\n', start);
    if (end == std::string::npos) {
      end = output.size();
    }
    std::string line = output.substr(start, end - start);
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) {
      line.pop_back();
    }
    if (line.find(" version ") != std::string::npos) {
      return line;
    }
    if (!first && !line.empty()) {
      first = std::move(line);
    }
    start = end + 1;
  }
  return first;
}

}  // namespace

std::optional<std::string> engineVersionLine(const std::filesystem::path& engine,
                                             std::chrono::milliseconds deadline) {
  auto made = closeOnExecPipe();
  if (!made) {
    return std::nullopt;
  }
  Pipe ends = std::move(made).value();
  FileDescriptor reading = std::move(ends.readEnd);
  FileDescriptor writing = std::move(ends.writeEnd);

  posix_spawn_file_actions_t actions;
  ::posix_spawn_file_actions_init(&actions);
  ::posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  ::posix_spawn_file_actions_adddup2(&actions, writing.get(), STDOUT_FILENO);
  // DOSBox-X prints its version to standard error when standard output is a pipe.
  ::posix_spawn_file_actions_adddup2(&actions, writing.get(), STDERR_FILENO);
  // A group of its own, so that a program that it leaves behind goes with it.
  posix_spawnattr_t attributes;
  ::posix_spawnattr_init(&attributes);
  ::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
  ::posix_spawnattr_setpgroup(&attributes, 0);
  const ArgumentVector argv({engine.string(), "--version"});
  pid_t pid = -1;
  const int failed =
      ::posix_spawn(&pid, engine.c_str(), &actions, &attributes, argv.data(), environ);
  ::posix_spawnattr_destroy(&attributes);
  ::posix_spawn_file_actions_destroy(&actions);
  if (failed != 0) {
    return std::nullopt;
  }
  const VersionChild child(pid);
  writing.close();

  std::string output;
  const auto until = std::chrono::steady_clock::now() + deadline;
  // Read until it closes its output (it has ended) or the deadline passes; a program that keeps
  // writing is cut off at 64 KiB.
  while (output.size() < 65536) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        until - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      return std::nullopt;
    }
    pollfd ready{reading.get(), POLLIN, 0};
    const int polled = ::poll(&ready, 1, static_cast<int>(left.count()));
    if (polled < 0 && errno == EINTR) {
      continue;
    }
    if (polled <= 0) {
      return std::nullopt;
    }
    std::array<char, 4096> buffer{};
    const ssize_t got = ::read(reading.get(), buffer.data(), buffer.size());
    if (got < 0 && errno == EINTR) {
      continue;
    }
    if (got <= 0) {
      break;
    }
    output.append(buffer.data(), static_cast<std::size_t>(got));
  }
  return versionLine(output);
}

}  // namespace quillfen::linux_platform
