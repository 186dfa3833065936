#include "core/emulator_lock.h"

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <thread>

#include "core/launcher_error.h"

namespace quillfen {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kLockPrefix = ".emulator-";
constexpr std::chrono::milliseconds kPoll{10};
// After SIGKILL a process ends at once; this only bounds a wait on one that cannot.
constexpr std::chrono::milliseconds kAfterKill{2000};

bool lockIsFree(int fd) {
  return ::flock(fd, LOCK_EX | LOCK_NB) == 0;
}

// Waits until the lock on `fd` is free; false when `timeout` passed first.
bool waitForFreeLock(int fd, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!lockIsFree(fd)) {
    if (std::chrono::steady_clock::now() >= deadline) {
      return false;
    }
    std::this_thread::sleep_for(kPoll);
  }
  return true;
}

pid_t pidIn(int fd) {
  char text[32] = {};
  const ssize_t got = ::pread(fd, text, sizeof text - 1, 0);
  if (got <= 0) {
    return -1;
  }
  char* end = nullptr;
  const long pid = std::strtol(text, &end, 10);
  return pid > 1 && end != text ? static_cast<pid_t>(pid) : -1;
}

}  // namespace

EmulatorLock::EmulatorLock(fs::path path, FileDescriptor file)
    : path_(std::move(path)), file_(std::move(file)) {}

Result<EmulatorLock> EmulatorLock::create(const fs::path& supportFolder) {
  std::string name = (supportFolder / kLockPrefix).string();
  name += "XXXXXX";
  const int fd = ::mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) {
    return systemError(errno, Message("Cannot create {path}").with("path", name));
  }
  FileDescriptor file(fd);
  // Nobody else has the new file open yet.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int error = errno;
    ::unlink(name.c_str());
    return systemError(error, Message("Cannot lock {path}").with("path", name));
  }
  return EmulatorLock(fs::path(name), std::move(file));
}

void EmulatorLock::started(pid_t pid) {
  const std::string text = std::to_string(static_cast<long>(pid)) + "\n";
  // Without its pid the file still shows that an emulator runs; only ending it needs the pid.
  const ssize_t written = ::pwrite(file_.get(), text.data(), text.size(), 0);
  static_cast<void>(written);
  file_.close();
}

void EmulatorLock::abandon() {
  ::unlink(path_.c_str());
  file_.close();
}

void endLeftoverEmulators(const fs::path& supportFolder, const std::vector<pid_t>& own,
                          std::chrono::milliseconds grace) {
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(supportFolder, ec)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind(kLockPrefix, 0) != 0) {
      continue;
    }
    const FileDescriptor file(::open(entry.path().c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    if (!file.valid()) {
      continue;
    }
    if (!lockIsFree(file.get())) {
      const pid_t pid = pidIn(file.get());
      // A start that has not written its pid yet is left to the launcher that makes it.
      if (pid < 0 || std::find(own.begin(), own.end(), pid) != own.end()) {
        continue;
      }
      // The lock is held, so the emulator that wrote this pid (or a child it left) still runs.
      ::kill(pid, SIGTERM);
      if (!waitForFreeLock(file.get(), grace)) {
        ::kill(pid, SIGKILL);
        if (!waitForFreeLock(file.get(), kAfterKill)) {
          continue;
        }
      }
    }
    fs::remove(entry.path(), ec);
  }
}

}  // namespace quillfen
