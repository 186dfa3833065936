/*
 * Reads macOS's process table through sysctl, and this process's own threads and descriptors
 * through libproc. The single lookup and the child listing share one mapping from kernel state to
 * letter, so callers can test for 'Z' either way. Failures come back as values, not exceptions:
 * nullopt, an empty list or -1.
 */
#include <libproc.h>
#include <sys/proc.h>
#include <sys/proc_info.h>
#include <sys/sysctl.h>
#include <unistd.h>

#include <vector>

#include "tests/support/process_table.h"

namespace quillfen::testing {

namespace fs = std::filesystem;

namespace {

char stateLetter(const kinfo_proc& info) {
  // Sleeping and newly created processes both fall to the default, 'S'.
  switch (info.kp_proc.p_stat) {
    case SZOMB:
      return 'Z';
    case SRUN:
      return 'R';
    case SSTOP:
      return 'T';
    default:
      return 'S';
  }
}

}  // namespace

std::optional<char> processState(pid_t pid) {
  int query[] = {CTL_KERN, KERN_PROC, KERN_PROC_PID, pid};
  kinfo_proc info{};
  size_t size = sizeof info;
  // For a pid that no process has, sysctl succeeds but fills in nothing, hence the size test.
  if (::sysctl(query, 4, &info, &size, nullptr, 0) != 0 || size == 0) {
    return std::nullopt;
  }
  return stateLetter(info);
}

std::vector<ProcessEntry> childrenOfThisProcess() {
  int query[] = {CTL_KERN, KERN_PROC, KERN_PROC_ALL, 0};
  size_t size = 0;
  std::vector<kinfo_proc> table;
  // The table can grow between asking for its size and reading it.
  for (int attempt = 0; attempt < 5; ++attempt) {
    if (::sysctl(query, 4, nullptr, &size, nullptr, 0) != 0) {
      return {};
    }
    // Spare room for 16 processes started in between: a size worth 400 entries gives a buffer of
    // 416.
    table.resize(size / sizeof(kinfo_proc) + 16);
    size = table.size() * sizeof(kinfo_proc);
    if (::sysctl(query, 4, table.data(), &size, nullptr, 0) == 0) {
      table.resize(size / sizeof(kinfo_proc));
      break;
    }
    // After a fifth failure the table must be empty, or the blank entries would be searched below.
    table.clear();
  }
  std::vector<ProcessEntry> children;
  const pid_t self = ::getpid();
  for (const auto& info : table) {
    if (info.kp_eproc.e_ppid == self) {
      children.push_back({info.kp_proc.p_pid, stateLetter(info)});
    }
  }
  return children;
}

long currentThreadNumber() {
  return -1;
}

// Always false, so a wait for a thread to leave the count ends at once here.
bool threadCounted(long /*number*/) {
  return false;
}

int threadCount() {
  proc_taskinfo info{};
  if (::proc_pidinfo(::getpid(), PROC_PIDTASKINFO, 0, &info, sizeof info) !=
      static_cast<int>(sizeof info)) {
    return -1;
  }
  return info.pti_threadnum;
}

int openDescriptorCount() {
  const int bytes = ::proc_pidinfo(::getpid(), PROC_PIDLISTFDS, 0, nullptr, 0);
  if (bytes <= 0) {
    return -1;
  }
  std::vector<proc_fdinfo> descriptors(static_cast<std::size_t>(bytes) / sizeof(proc_fdinfo));
  const int filled = ::proc_pidinfo(::getpid(), PROC_PIDLISTFDS, 0, descriptors.data(),
                                    static_cast<int>(descriptors.size() * sizeof(proc_fdinfo)));
  // Counts what the second call wrote, not what the first announced: 80 bytes at 8 per entry are
  // 10 descriptors.
  return filled < 0 ? -1 : filled / static_cast<int>(sizeof(proc_fdinfo));
}

std::optional<fs::path> executableOf(pid_t pid) {
  char path[PROC_PIDPATHINFO_MAXSIZE];
  if (::proc_pidpath(pid, path, sizeof path) <= 0) {
    return std::nullopt;
  }
  return fs::path(path);
}

}  // namespace quillfen::testing
