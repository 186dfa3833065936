#include "core/places/emulator_lock.h"

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <system_error>
#include <thread>

#include "core/base/launcher_error.h"
#include "core/places/folder_trust.h"
#include "core/process/posix_io.h"
#include "core/process/process_inspection.h"

namespace quillfen {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kLockPrefix = kEmulatorLockPrefix;
constexpr std::string_view kStartLockName = ".launch-lock";
constexpr std::chrono::milliseconds kPoll{10};
// After SIGKILL a process ends at once; this only bounds a wait on one that cannot.
constexpr std::chrono::milliseconds kAfterKill{2000};

bool lockIsFree(int fd) {
  return ::flock(fd, LOCK_EX | LOCK_NB) == 0;
}

// Opens a file in one of our folders as only our own may be opened: no link followed, no wait on
// a FIFO or device, and only a regular file of this user kept that nobody else may change (they
// could write a record that names any process of the player's, or hold the lock).
FileDescriptor openOwnFile(const fs::path& path, int flags, struct stat& status) {
  FileDescriptor file(::open(path.c_str(), flags | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600));
  if (file.valid() &&
      (::fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode) ||
       status.st_uid != ::geteuid() || whatOthersMay(file.get()) != OthersMay::nothing)) {
    file.close();
    errno = EPERM;
  }
  return file;
}

// Removes `path` when it is still the file open at `fd` (held locked by the caller).
void removeIfSame(const fs::path& path, int fd) {
  struct stat open {};
  struct stat named {};
  if (::fstat(fd, &open) == 0 && ::lstat(path.c_str(), &named) == 0 &&
      open.st_dev == named.st_dev && open.st_ino == named.st_ino) {
    ::unlink(path.c_str());
  }
}

// Waits until the lock on `fd` is free; false when `timeout` passed or a stop was asked first.
bool waitForFreeLock(int fd, std::chrono::milliseconds timeout, const std::stop_token& stop,
                     const std::function<void()>& whileWaiting) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!lockIsFree(fd)) {
    if (stop.stop_requested() || std::chrono::steady_clock::now() >= deadline) {
      return false;
    }
    whileWaiting();
    std::this_thread::sleep_for(kPoll);
  }
  return true;
}

constexpr std::string_view kTakenLine = "taken\n";

// The whole of a lock file: its record and any mark after it.
std::string readLockFile(int fd) {
  char text[256] = {};
  const ssize_t got = ::pread(fd, text, sizeof text - 1, 0);
  return got > 0 ? std::string(text, static_cast<std::size_t>(got)) : std::string();
}

// A pid and a start time as the record writes them ("<pid> <start time>"), from `text` on;
// answers where they end, or null when no pid stands there.
const char* readProcess(const char* text, pid_t& pid, std::optional<std::uint64_t>& startTime) {
  char* end = nullptr;
  const long number = std::strtol(text, &end, 10);
  if (end == text || number <= 1) {
    return nullptr;
  }
  pid = static_cast<pid_t>(number);
  char* timeEnd = nullptr;
  const unsigned long long started = std::strtoull(end, &timeEnd, 10);
  if (timeEnd == end || *end != ' ') {
    return end;
  }
  startTime = started;
  return timeEnd;
}

// "<pid> <start time> <launcher's pid> <launcher's start time>"; a file written by an older
// launcher holds the emulator's alone, or its pid alone.
void readRecord(int fd, LeftoverEmulator& leftover) {
  const std::string text = readLockFile(fd);
  const char* end = readProcess(text.c_str(), leftover.group, leftover.startTime);
  if (end != nullptr && leftover.startTime && *end == ' ') {
    readProcess(end, leftover.launcher, leftover.launcherStartTime);
  }
}

// Whether the process that the record names (pid and start time) still runs.
bool stillRuns(pid_t pid, const std::optional<std::uint64_t>& startTime) {
  const auto info = startTime ? processInfo(pid) : std::nullopt;
  return info && info->startTime == *startTime && !info->zombie;
}

// Tells the launcher of `leftover` that another ends it, before it does.
void markTaken(const LeftoverEmulator& leftover) {
  struct stat status {};
  FileDescriptor file(
      ::open(leftover.path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
  if (file.valid() && ::fstat(file.get(), &status) == 0 && status.st_dev == leftover.device &&
      status.st_ino == leftover.inode) {
    writeAll(file.get(), kTakenLine);
  }
}

// Sends `signal` to what holds the lock of `leftover`; answers whether anything was sent.
bool signalLeftover(const LeftoverEmulator& leftover, int signal) {
  const bool knownGroup = leftover.group > 1 && leftover.group != ::getpgrp();
  bool groupIsItsOwn = false;
  if (knownGroup && leftover.startTime) {
    const auto leader = processInfo(leftover.group);
    groupIsItsOwn = leader && leader->startTime == *leftover.startTime;
  }
  bool sent = false;
  for (const auto& holder : lockHolders(leftover.device, leftover.inode)) {
    // Only what the emulator started can hold its lock after it; a process older than the
    // emulator (the launcher that made it, waiting to remove the file) is never its.
    if (leftover.startTime && holder.startTime < *leftover.startTime) {
      continue;
    }
    if (knownGroup && holder.group == leftover.group) {
      groupIsItsOwn = true;  // and while the holder lives, the group's number cannot be reused
    } else {
      sent = signalProcess(holder, signal) || sent;
    }
  }
  if (groupIsItsOwn) {
    sent = ::kill(-leftover.group, signal) == 0 || sent;
  }
  return sent;
}

// Emulators hold their lock exclusively; whoever only looks (a start, the remover below) takes a
// shared one, so that a start never mistakes a remover's moment for an emulator that runs.
bool anEmulatorHolds(int fd) {
  return ::flock(fd, LOCK_SH | LOCK_NB) != 0;
}

void removeOnceFree(const fs::path& path, const FileDescriptor& watch) {
  while (::flock(watch.get(), LOCK_SH) != 0 && errno == EINTR) {
  }
  removeIfSame(path, watch.get());
}

}  // namespace

EmulatorLock::EmulatorLock(fs::path path, FileDescriptor file)
    : path_(std::move(path)), file_(std::move(file)) {}

// Only before it is shared: its mutex is its own.
EmulatorLock::EmulatorLock(EmulatorLock&& other) noexcept
    : path_(std::move(other.path_)),
      file_(std::move(other.file_)),
      watch_(std::move(other.watch_)),
      started_(other.started_) {
  other.path_.clear();
}

EmulatorLock::~EmulatorLock() {
  if (path_.empty()) {
    return;
  }
  bool started = false;
  {
    const std::lock_guard lock(mutex_);
    started = started_;
  }
  if (!started) {
    // Ours alone: locked exclusively and never handed on.
    ::unlink(path_.c_str());
    return;
  }
  removeWhenFree();
}

Result<EmulatorLock> EmulatorLock::create(const fs::path& supportFolder) {
  std::string name = (supportFolder / kLockPrefix).string();
  name += "XXXXXX";
  const int fd = ::mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) {
    // TRANSLATORS: {path} is a lock file of the launcher's, which tells other Quillfen windows that
    // the game runs.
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
  std::string text = std::to_string(static_cast<long>(pid));
  const auto info = processInfo(pid);
  if (info) {
    text += " " + std::to_string(info->startTime);
    if (const auto launcher = processInfo(::getpid())) {
      text += " " + std::to_string(static_cast<long>(launcher->pid)) + " " +
              std::to_string(launcher->startTime);
    }
  }
  text += "\n";
  // Without its record the file still shows that an emulator runs; only ending it needs it.
  const ssize_t written = ::pwrite(file_.get(), text.data(), text.size(), 0);
  static_cast<void>(written);
  // A second open file of our own sees the lock come free once the emulator's side has let go
  // of it.
  struct stat created {};
  struct stat opened {};
  FileDescriptor watch(::open(path_.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
  const bool same = watch.valid() && ::fstat(file_.get(), &created) == 0 &&
                    ::fstat(watch.get(), &opened) == 0 && created.st_dev == opened.st_dev &&
                    created.st_ino == opened.st_ino;
  file_.close();
  bool endedEarly = false;
  {
    const std::lock_guard lock(mutex_);
    started_ = true;
    pid_ = pid;
    if (info) {
      startTime_ = info->startTime;
    }
    if (same) {
      watch_ = std::move(watch);  // else the next start removes the file
    }
    endedEarly = endedEarly_;
  }
  if (endedEarly) {
    removeWhenFree();
  }
}

void EmulatorLock::removeWhenFree() {
  FileDescriptor watch;
  {
    const std::lock_guard lock(mutex_);
    if (!started_) {
      endedEarly_ = true;
      return;
    }
    if (!watch_.valid()) {
      return;
    }
    watch = std::move(watch_);
  }
  if (::flock(watch.get(), LOCK_SH | LOCK_NB) == 0) {
    removeIfSame(path_, watch.get());
    return;
  }
  try {
    std::thread([path = path_, watch = std::move(watch)] { removeOnceFree(path, watch); }).detach();
  } catch (const std::system_error&) {
    // No thread: the next start removes the file.
  }
}

void EmulatorLock::endHolders(std::chrono::milliseconds grace) {
  std::vector<LeftoverEmulator> holders(1);
  LeftoverEmulator& held = holders.front();
  {
    const std::lock_guard lock(mutex_);
    struct stat status {};
    if (!watch_.valid() || ::fstat(watch_.get(), &status) != 0) {
      return;
    }
    // Its own open file: whoever tests the lock through it takes a lock of its own.
    held.file =
        FileDescriptor(::open(path_.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
    struct stat opened {};
    if (!held.file.valid() || ::fstat(held.file.get(), &opened) != 0 ||
        opened.st_dev != status.st_dev || opened.st_ino != status.st_ino) {
      return;
    }
    held.path = path_;
    held.device = status.st_dev;
    held.inode = status.st_ino;
    held.group = pid_;
    held.startTime = startTime_;
  }
  if (anEmulatorHolds(held.file.get())) {
    endLeftoverEmulators(holders, grace, std::stop_token(), [] {});
  }
}

bool EmulatorLock::takenOver() {
  const std::lock_guard lock(mutex_);
  if (!watch_.valid()) {
    return false;
  }
  const std::string text = readLockFile(watch_.get());
  return text.find("\n" + std::string(kTakenLine)) != std::string::npos;
}

Result<std::optional<StartLock>> StartLock::tryTake(const fs::path& supportFolder) {
  const fs::path path = supportFolder / kStartLockName;
  struct stat status {};
  FileDescriptor file = openOwnFile(path, O_RDWR | O_CREAT, status);
  if (!file.valid()) {
    // TRANSLATORS: {path} is a lock file of the launcher's, which keeps two starts of the game
    // apart.
    return systemError(errno, Message("Cannot lock {path}").with("path", path.string()));
  }
  if (::flock(file.get(), LOCK_EX | LOCK_NB) != 0) {
    if (errno == EWOULDBLOCK) {
      return std::optional<StartLock>();
    }
    return systemError(errno, Message("Cannot lock {path}").with("path", path.string()));
  }
  return std::optional<StartLock>(StartLock(std::move(file)));
}

std::vector<LeftoverEmulator> findLeftoverEmulators(const fs::path& supportFolder) {
  std::vector<LeftoverEmulator> leftovers;
  std::error_code ec;
  for (auto it = fs::directory_iterator(supportFolder, ec); !ec && it != fs::directory_iterator();
       it.increment(ec)) {
    const fs::path& path = it->path();
    if (path.filename().string().rfind(kLockPrefix, 0) != 0) {
      continue;
    }
    struct stat status {};
    FileDescriptor file = openOwnFile(path, O_RDONLY, status);
    if (!file.valid()) {
      continue;
    }
    if (!anEmulatorHolds(file.get())) {
      removeIfSame(path, file.get());
      continue;
    }
    LeftoverEmulator leftover;
    leftover.path = path;
    leftover.file = std::move(file);
    leftover.device = status.st_dev;
    leftover.inode = status.st_ino;
    readRecord(leftover.file.get(), leftover);
    leftover.launcherRuns =
        leftover.launcher != ::getpid() && stillRuns(leftover.launcher, leftover.launcherStartTime);
    leftover.playedElsewhere =
        leftover.launcherRuns && stillRuns(leftover.group, leftover.startTime);
    leftovers.push_back(std::move(leftover));
  }
  return leftovers;
}

bool endLeftoverEmulators(std::vector<LeftoverEmulator>& leftovers, std::chrono::milliseconds grace,
                          const std::stop_token& stop, const std::function<void()>& whileWaiting) {
  bool allFree = true;
  for (auto& leftover : leftovers) {
    const int fd = leftover.file.get();
    bool free = lockIsFree(fd);
    if (!free && leftover.launcherRuns) {
      markTaken(leftover);
    }
    if (!free && signalLeftover(leftover, SIGTERM)) {
      free = waitForFreeLock(fd, grace, stop, whileWaiting);
      if (!free && !stop.stop_requested() && signalLeftover(leftover, SIGKILL)) {
        free = waitForFreeLock(fd, kAfterKill, stop, whileWaiting);
      }
    }
    if (free) {
      removeIfSame(leftover.path, fd);
    }
    allFree = allFree && free;
    if (stop.stop_requested()) {
      return false;
    }
  }
  return allFree;
}

}  // namespace quillfen
