#include "platform/linux/engine_version.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <array>
#include <cerrno>

#include "core/base/status_text.h"
#include "core/process/argument_vector.h"
#include "core/process/file_descriptor.h"
#include "core/process/inherited_signals.h"
#include "core/process/posix_io.h"

extern char** environ;

namespace quillfen::linux_platform {

namespace {

// How long the keeper goes on ending what the engine left before it gives up on a process that
// it may not end (one that has changed its user) and leaves it to the system.
constexpr long kEndingBoundMs = 2000;

// What the keeper needs, made before the fork: its side allocates nothing.
struct KeeperRequest {
  const char* engine;
  char* const* argv;
  int input;   // /dev/null
  int output;  // the pipe that the launcher reads
  int done;    // closed by the launcher when the question is over, or when it dies
  // The launcher's own ends, which the keeper closes first.
  int outputReadEnd;
  int doneWriteEnd;
};

// From here to the end of keep(), the keeper's own code: a fork of a process that may have
// threads, so only async-signal-safe calls.

long elapsedMs(const timespec& since) {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return (now.tv_sec - since.tv_sec) * 1000 + (now.tv_nsec - since.tv_nsec) / 1000000;
}

// SIGKILL to each child of the keeper ("/proc/thread-self/children" lists them: the keeper has
// one thread). Answers false when the list cannot be read.
bool killChildren() {
  const int list = ::open("/proc/thread-self/children", O_RDONLY | O_CLOEXEC);
  if (list < 0) {
    return false;
  }
  std::array<char, 4096> text{};
  const ssize_t got = readRetrying(list, text.data(), text.size());
  ::close(list);
  if (got < 0) {
    return false;
  }
  long pid = 0;
  for (ssize_t i = 0; i <= got; ++i) {
    if (i < got && text[static_cast<std::size_t>(i)] >= '0' &&
        text[static_cast<std::size_t>(i)] <= '9') {
      pid = pid * 10 + (text[static_cast<std::size_t>(i)] - '0');
    } else if (pid > 0) {
      // Not reaped yet, so the number is still this child's.
      ::kill(static_cast<pid_t>(pid), SIGKILL);
      pid = 0;
    }
  }
  return true;
}

// Ends the engine's group and then every process below the keeper: each one that it kills
// leaves its own children to the keeper, a subreaper, which kills them in turn, until none is
// left or the bound has passed.
[[noreturn]] void endEverythingBelow(pid_t engine) {
  timespec started{};
  ::clock_gettime(CLOCK_MONOTONIC, &started);
  // The engine is not reaped yet, so its group's number is still its own.
  ::kill(-engine, SIGKILL);
  for (;;) {
    const bool listed = killChildren();
    pid_t reaped = 0;
    while ((reaped = ::waitpid(-1, nullptr, WNOHANG)) > 0) {
    }
    if ((reaped < 0 && errno == ECHILD) || !listed || elapsedMs(started) >= kEndingBoundMs) {
      ::_exit(0);
    }
    const timespec pause{0, 5 * 1000 * 1000};
    ::nanosleep(&pause, nullptr);
  }
}

// The keeper leads a session of its own and is the subreaper of all that the engine starts, so
// that what leaves the engine's group or session, or is orphaned on the way, still comes back
// to it. It starts the engine, and once the question is over ends all that is left.
[[noreturn]] void keep(const KeeperRequest& request) {
  ::close(request.outputReadEnd);
  ::close(request.doneWriteEnd);
  restoreDefaultSignalsForExec();
  ::setsid();
  ::prctl(PR_SET_CHILD_SUBREAPER, 1);
  const pid_t engine = ::fork();
  if (engine < 0) {
    ::_exit(127);
  }
  if (engine == 0) {
    // A group of its own, which is ended first.
    ::setpgid(0, 0);
    ::dup2(request.input, STDIN_FILENO);
    ::dup2(request.output, STDOUT_FILENO);
    // DOSBox-X prints its version to standard error when standard output is a pipe.
    ::dup2(request.output, STDERR_FILENO);
    ::execve(request.engine, request.argv, environ);
    ::_exit(127);
  }
  // Only the engine's side writes to the launcher; nor does the keeper hold anything else of the
  // launcher's open.
  ::close(request.output);
  ::dup2(request.done, 3);
  ::close_range(4, ~0U, 0);
  char byte = 0;
  while (::read(3, &byte, 1) < 0 && errno == EINTR) {
  }
  endEverythingBelow(engine);
}

// The keeper, told that the question is over and reaped when it goes.
class Keeper {
 public:
  Keeper(pid_t pid, FileDescriptor done) : pid_(pid), done_(std::move(done)) {}
  Keeper(const Keeper&) = delete;
  Keeper& operator=(const Keeper&) = delete;
  ~Keeper() {
    done_.close();
    reapChild(pid_);
  }

 private:
  pid_t pid_;
  FileDescriptor done_;
};

// The first line that names a version, else the first that is not blank: log lines (SDL,
// ALSA, …) may come first on its standard error. Each is cleaned as a status text is: the
// engine's bytes reach the player's terminal.
std::optional<std::string> versionLine(const std::string& output) {
  std::optional<std::string> first;
  std::size_t start = 0;
  while (start < output.size()) {
    std::size_t end = output.find('\n', start);
    if (end == std::string::npos) {
      end = output.size();
    }
    std::string line = cleanedReason(std::string_view(output).substr(start, end - start));
    if (line.ends_with(' ')) {
      line.pop_back();
    }
    if (line.starts_with(' ')) {
      line.erase(0, 1);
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
  auto madeOutput = closeOnExecPipe();
  auto madeDone = closeOnExecPipe();
  FileDescriptor input(::open("/dev/null", O_RDONLY | O_CLOEXEC));
  if (!madeOutput || !madeDone || !input.valid()) {
    return std::nullopt;
  }
  Pipe output = std::move(madeOutput).value();
  Pipe done = std::move(madeDone).value();
  const ArgumentVector argv({engine.string(), "--version"});
  const KeeperRequest request{engine.c_str(),        argv.data(),        input.get(),
                              output.writeEnd.get(), done.readEnd.get(), output.readEnd.get(),
                              done.writeEnd.get()};
  const pid_t pid = ::fork();
  if (pid < 0) {
    return std::nullopt;
  }
  if (pid == 0) {
    keep(request);
  }
  const Keeper keeper(pid, std::move(done.writeEnd));
  output.writeEnd.close();
  done.readEnd.close();
  input.close();

  std::string text;
  const auto until = std::chrono::steady_clock::now() + deadline;
  // Read until everything that it started has closed its output or the deadline passes; a
  // program that keeps writing is cut off at 64 KiB.
  while (text.size() < 65536) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        until - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      return std::nullopt;
    }
    pollfd ready{output.readEnd.get(), POLLIN, 0};
    const int polled = ::poll(&ready, 1, static_cast<int>(left.count()));
    if (polled < 0 && errno == EINTR) {
      continue;
    }
    if (polled <= 0) {
      return std::nullopt;
    }
    std::array<char, 4096> buffer{};
    const ssize_t got = ::read(output.readEnd.get(), buffer.data(), buffer.size());
    if (got < 0 && errno == EINTR) {
      continue;
    }
    if (got <= 0) {
      break;
    }
    text.append(buffer.data(), static_cast<std::size_t>(got));
  }
  return versionLine(text);
}

}  // namespace quillfen::linux_platform
