#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <string_view>

#include "core/process/child_spawn.h"
#include "core/process/contained_child.h"
#include "core/process/inherited_signals.h"
#include "core/process/posix_io.h"

extern char** environ;

namespace quillfen {

namespace {

// How long the keeper goes on ending what the program left before it gives up on a process that
// it may not end (one that has changed its user) and leaves it to the system.
constexpr long kEndingBoundMs = 2000;

// What the keeper needs, made before the fork: its side allocates nothing.
struct KeeperRequest {
  char* const* argv;
  int input;   // /dev/null
  int output;  // the pipe that this process reads
  int done;    // closed by this process when the run is over, or when it dies
  int status;  // gets the errno of a failed start; closed unwritten after a start
  // This process's own ends, which the keeper closes first.
  int outputReadEnd;
  int doneWriteEnd;
  int statusReadEnd;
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

// Ends the program's group and then every process below the keeper: each one that it kills
// leaves its own children to the keeper, a subreaper, which kills them in turn, until none is
// left or the bound has passed.
[[noreturn]] void endEverythingBelow(pid_t program) {
  timespec started{};
  ::clock_gettime(CLOCK_MONOTONIC, &started);
  // The program is not reaped yet, so its group's number is still its own.
  ::kill(-program, SIGKILL);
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

// The keeper leads a session of its own and is the subreaper of all that the program starts, so
// that what leaves the program's group or session, or is orphaned on the way, still comes back
// to it. It starts the program, and once the run is over ends all that is left.
[[noreturn]] void keep(const KeeperRequest& request) {
  ::close(request.outputReadEnd);
  ::close(request.doneWriteEnd);
  ::close(request.statusReadEnd);
  restoreDefaultSignalsForExec();
  ::setsid();
  ::prctl(PR_SET_CHILD_SUBREAPER, 1);
  SpawnRequest spawn;
  spawn.path = request.argv[0];
  spawn.argv = request.argv;
  spawn.envp = environ;
  spawn.standardInput = request.input;
  spawn.standardOutput = request.output;
  spawn.errorOutput = request.output;
  pid_t program = -1;
  if (const int failed = spawnChild(spawn, program); failed != 0) {
    writeAll(request.status,
             std::string_view(reinterpret_cast<const char*>(&failed), sizeof failed));
    ::_exit(127);
  }
  // Only the program's side writes to this process; nor does the keeper hold anything else of
  // its open (the status pipe closes unwritten here).
  ::close(request.output);
  ::dup2(request.done, 3);
  ::close_range(4, ~0U, 0);
  char byte = 0;
  while (::read(3, &byte, 1) < 0 && errno == EINTR) {
  }
  endEverythingBelow(program);
}

}  // namespace

int ContainedChild::start(char* const* argv, FileDescriptor& output) {
  auto madeOutput = closeOnExecPipe();
  auto madeDone = closeOnExecPipe();
  auto madeStatus = closeOnExecPipe();
  FileDescriptor input(::open("/dev/null", O_RDONLY | O_CLOEXEC));
  if (!madeOutput || !madeDone || !madeStatus) {
    const auto& failed = !madeOutput ? madeOutput : !madeDone ? madeDone : madeStatus;
    return failed.error().code.value();
  }
  if (!input.valid()) {
    return errno;
  }
  Pipe out = std::move(madeOutput).value();
  Pipe done = std::move(madeDone).value();
  Pipe status = std::move(madeStatus).value();
  const KeeperRequest request{argv,
                              input.get(),
                              out.writeEnd.get(),
                              done.readEnd.get(),
                              status.writeEnd.get(),
                              out.readEnd.get(),
                              done.writeEnd.get(),
                              status.readEnd.get()};
  const pid_t pid = ::fork();
  if (pid < 0) {
    return errno;
  }
  if (pid == 0) {
    keep(request);
  }
  pid_ = pid;
  done_ = std::move(done.writeEnd);
  output = std::move(out.readEnd);
  status.writeEnd.close();
  // Closed unwritten once the program runs; the errno of its failed start otherwise.
  int error = 0;
  const ssize_t got = readRetrying(status.readEnd.get(), &error, sizeof error);
  return got == static_cast<ssize_t>(sizeof error) ? error : 0;
}

ContainedChild::~ContainedChild() {
  // The keeper ends all that is left, and then itself.
  done_.close();
  if (pid_ > 0) {
    reapChild(pid_);
  }
}

}  // namespace quillfen
