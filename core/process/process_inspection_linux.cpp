#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <string_view>

#include "core/process/file_descriptor.h"
#include "core/process/process_inspection.h"

namespace quillfen {

namespace {

// Reads a small /proc file whole; empty when it cannot be read.
std::string readProcFile(const std::string& path) {
  const FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  std::string text;
  if (!file.valid()) {
    return text;
  }
  char buffer[4096];
  for (ssize_t got; (got = ::read(file.get(), buffer, sizeof buffer)) > 0;) {
    text.append(buffer, static_cast<std::size_t>(got));
  }
  return text;
}

template <class Number>
bool parseNumber(std::string_view text, Number& number) {
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  return error == std::errc() && end == text.data() + text.size();
}

// /proc/<pid>/stat: the command name stands in parentheses and may hold blanks and parentheses,
// so the fields are counted from the last ')': state (3), parent (4), group (5), …, start time
// (22).
std::optional<ProcessInfo> parseStat(pid_t pid, const std::string& line) {
  const auto close = line.rfind(')');
  if (close == std::string::npos) {
    return std::nullopt;
  }
  std::vector<std::string_view> fields;
  std::string_view rest(line);
  rest.remove_prefix(close + 1);
  while (!rest.empty()) {
    const auto start = rest.find_first_not_of(" \n");
    if (start == std::string_view::npos) {
      break;
    }
    rest.remove_prefix(start);
    const auto end = std::min(rest.find_first_of(" \n"), rest.size());
    fields.push_back(rest.substr(0, end));
    rest.remove_prefix(end);
  }
  // fields[0] is field 3.
  constexpr std::size_t kState = 0;
  constexpr std::size_t kParent = 1;
  constexpr std::size_t kGroup = 2;
  constexpr std::size_t kStartTime = 19;
  ProcessInfo info;
  info.pid = pid;
  if (fields.size() <= kStartTime || !parseNumber(fields[kParent], info.parent) ||
      !parseNumber(fields[kGroup], info.group) ||
      !parseNumber(fields[kStartTime], info.startTime)) {
    return std::nullopt;
  }
  info.zombie = fields[kState] == "Z" || fields[kState] == "X";
  return info;
}

// Calls `each` with the pid of every process.
template <class Each>
void forEachProcess(Each each) {
  DIR* folder = ::opendir("/proc");
  if (folder == nullptr) {
    return;
  }
  while (const dirent* entry = ::readdir(folder)) {
    pid_t pid = 0;
    if (parseNumber(std::string_view(entry->d_name), pid) && pid > 0) {
      each(pid);
    }
  }
  ::closedir(folder);
}

// Whether descriptor `fd` of `pid` is the file (`device`, `inode`) and holds its flock: the
// kernel lists in fdinfo the locks taken through that open file, and only those.
bool holdsLock(pid_t pid, const std::string& fd, dev_t device, ino_t inode) {
  const std::string base = "/proc/" + std::to_string(pid);
  struct stat file {};
  if (::stat((base + "/fd/" + fd).c_str(), &file) != 0 || file.st_dev != device ||
      file.st_ino != inode) {
    return false;
  }
  const std::string info = readProcFile(base + "/fdinfo/" + fd);
  char wanted[64];
  std::snprintf(wanted, sizeof wanted, "%02x:%02x:%llu ", major(device), minor(device),
                static_cast<unsigned long long>(inode));
  for (auto at = info.find("lock:"); at != std::string::npos; at = info.find("lock:", at + 1)) {
    const auto end = info.find('\n', at);
    const std::string_view line(info.data() + at,
                                (end == std::string::npos ? info.size() : end) - at);
    if (line.find(" FLOCK ") != std::string_view::npos &&
        line.find(wanted) != std::string_view::npos) {
      return true;
    }
  }
  return false;
}

}  // namespace

std::optional<ProcessInfo> processInfo(pid_t pid) {
  if (pid <= 0) {
    return std::nullopt;
  }
  return parseStat(pid, readProcFile("/proc/" + std::to_string(pid) + "/stat"));
}

std::uint64_t startTimeNow() {
  // The kernel counts a process's start in clock ticks of the boot-time clock, rounded down.
  timespec now{};
  ::clock_gettime(CLOCK_BOOTTIME, &now);
  const auto ticks = static_cast<std::uint64_t>(::sysconf(_SC_CLK_TCK));
  return static_cast<std::uint64_t>(now.tv_sec) * ticks +
         static_cast<std::uint64_t>(now.tv_nsec) / (1000000000u / ticks);
}

std::vector<ProcessInfo> processesInGroup(pid_t group) {
  std::vector<ProcessInfo> members;
  if (group <= 1) {
    return members;
  }
  forEachProcess([&](pid_t pid) {
    if (const auto info = processInfo(pid); info && info->group == group) {
      members.push_back(*info);
    }
  });
  return members;
}

std::vector<ProcessInfo> childrenOf(pid_t parent) {
  std::vector<ProcessInfo> children;
  forEachProcess([&](pid_t pid) {
    if (const auto info = processInfo(pid); info && info->parent == parent) {
      children.push_back(*info);
    }
  });
  return children;
}

std::vector<ProcessInfo> lockHolders(dev_t device, ino_t inode) {
  std::vector<ProcessInfo> holders;
  const pid_t self = ::getpid();
  forEachProcess([&](pid_t pid) {
    if (pid == self) {
      return;
    }
    DIR* descriptors = ::opendir(("/proc/" + std::to_string(pid) + "/fd").c_str());
    if (descriptors == nullptr) {
      return;  // another user's, or gone
    }
    bool holds = false;
    while (const dirent* entry = ::readdir(descriptors)) {
      if (entry->d_name[0] != '.' && holdsLock(pid, entry->d_name, device, inode)) {
        holds = true;
        break;
      }
    }
    ::closedir(descriptors);
    if (const auto info = holds ? processInfo(pid) : std::nullopt; info && !info->zombie) {
      holders.push_back(*info);
    }
  });
  return holders;
}

bool signalProcess(const ProcessInfo& process, int signal) {
  // A pidfd names one process for good: taken first, then checked, nothing else can be hit.
  const FileDescriptor handle(static_cast<int>(::syscall(SYS_pidfd_open, process.pid, 0)));
  if (!handle.valid() && errno != ENOSYS) {
    return false;
  }
  const auto now = processInfo(process.pid);
  if (!now || now->startTime != process.startTime) {
    return false;
  }
  if (!handle.valid()) {
    return ::kill(process.pid, signal) == 0;
  }
  return ::syscall(SYS_pidfd_send_signal, handle.get(), signal, nullptr, 0) == 0;
}

}  // namespace quillfen
