/*
 * Answers questions about other processes from the kernel's process table, read through sysctl,
 * and from libproc's descriptor lists. Each call takes a fresh snapshot and keeps nothing, so a
 * process described in a result may have ended since; signalProcess therefore looks again before
 * it sends.
 */
#include <libproc.h>
#include <signal.h>
#include <sys/proc.h>
#include <sys/proc_info.h>
#include <sys/sysctl.h>
#include <sys/time.h>
#include <unistd.h>

#include <vector>

#include "core/process/process_inspection.h"

namespace quillfen {

namespace {

// A descriptor opened for writing: the lock file's own, which the launcher opens read-write and
// the emulator inherits; whoever only tests the lock opens it read-only. (FWRITE in the kernel's
// flags.)
constexpr unsigned kOpenedForWriting = 0x0002;

ProcessInfo infoOf(const kinfo_proc& entry) {
  ProcessInfo info;
  info.pid = entry.kp_proc.p_pid;
  info.parent = entry.kp_eproc.e_ppid;
  info.group = entry.kp_eproc.e_pgid;
  const timeval& started = entry.kp_proc.p_starttime;
  // In microseconds, as in startTimeNow, so that the two compare: 12 s and 345 µs give 12000345.
  info.startTime = static_cast<std::uint64_t>(started.tv_sec) * 1000000u +
                   static_cast<std::uint64_t>(started.tv_usec);
  info.zombie = entry.kp_proc.p_stat == SZOMB;
  return info;
}

// The kernel's process table for `query` (KERN_PROC_PGRP, KERN_PROC_ALL, …).
std::vector<kinfo_proc> processTable(int what, int argument) {
  int query[] = {CTL_KERN, KERN_PROC, what, argument};
  std::vector<kinfo_proc> table;
  // The table can grow between asking for its size and reading it.
  for (int attempt = 0; attempt < 5; ++attempt) {
    size_t size = 0;
    if (::sysctl(query, 4, nullptr, &size, nullptr, 0) != 0) {
      return {};
    }
    // Sixteen spare entries take in processes that appear before the second call: a size reported
    // for 100 entries makes room for 116.
    table.resize(size / sizeof(kinfo_proc) + 16);
    size = table.size() * sizeof(kinfo_proc);
    if (::sysctl(query, 4, table.data(), &size, nullptr, 0) == 0) {
      // The second call has set `size` to the bytes it wrote. Without this cut, the unused entries
      // would pass for processes with pid 0.
      table.resize(size / sizeof(kinfo_proc));
      return table;
    }
  }
  // Empty stands for a failed query as well as for no match; processInfo reports both as absent.
  return {};
}

bool holdsLock(pid_t pid, dev_t device, ino_t inode) {
  // Without a buffer the call only tells how many bytes the list needs.
  const int bytes = ::proc_pidinfo(pid, PROC_PIDLISTFDS, 0, nullptr, 0);
  if (bytes <= 0) {
    return false;
  }
  std::vector<proc_fdinfo> descriptors(static_cast<std::size_t>(bytes) / sizeof(proc_fdinfo));
  const int filled = ::proc_pidinfo(pid, PROC_PIDLISTFDS, 0, descriptors.data(),
                                    static_cast<int>(descriptors.size() * sizeof(proc_fdinfo)));
  if (filled <= 0) {
    return false;
  }
  descriptors.resize(static_cast<std::size_t>(filled) / sizeof(proc_fdinfo));
  for (const auto& descriptor : descriptors) {
    if (descriptor.proc_fdtype != PROX_FDTYPE_VNODE) {
      continue;
    }
    vnode_fdinfo vnode{};
    if (::proc_pidfdinfo(pid, descriptor.proc_fd, PROC_PIDFDVNODEINFO, &vnode, sizeof vnode) !=
        static_cast<int>(sizeof vnode)) {
      continue;
    }
    // The lock itself is not queried: a descriptor on the same device and inode that is open for
    // writing counts as holding it.
    if (static_cast<dev_t>(vnode.pvi.vi_stat.vst_dev) == device &&
        static_cast<ino_t>(vnode.pvi.vi_stat.vst_ino) == inode &&
        (vnode.pfi.fi_openflags & kOpenedForWriting) != 0) {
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
  const auto table = processTable(KERN_PROC_PID, pid);
  if (table.empty()) {
    return std::nullopt;
  }
  return infoOf(table.front());
}

std::uint64_t startTimeNow() {
  timeval now{};
  ::gettimeofday(&now, nullptr);
  return static_cast<std::uint64_t>(now.tv_sec) * 1000000u +
         static_cast<std::uint64_t>(now.tv_usec);
}

std::vector<ProcessInfo> processesInGroup(pid_t group) {
  std::vector<ProcessInfo> members;
  if (group <= 1) {
    return members;
  }
  for (const auto& entry : processTable(KERN_PROC_PGRP, group)) {
    members.push_back(infoOf(entry));
  }
  return members;
}

std::vector<ProcessInfo> childrenOf(pid_t parent) {
  std::vector<ProcessInfo> children;
  for (const auto& entry : processTable(KERN_PROC_ALL, 0)) {
    // The parent is matched here, over the table of all processes.
    if (entry.kp_eproc.e_ppid == parent) {
      children.push_back(infoOf(entry));
    }
  }
  return children;
}

std::vector<ProcessInfo> lockHolders(dev_t device, ino_t inode) {
  std::vector<ProcessInfo> holders;
  const pid_t self = ::getpid();
  // Only processes of this effective user are looked through. The zombie test comes before
  // holdsLock, which spares ended ones the descriptor calls.
  for (const auto& entry : processTable(KERN_PROC_UID, static_cast<int>(::geteuid()))) {
    const ProcessInfo info = infoOf(entry);
    if (info.pid != self && !info.zombie && holdsLock(info.pid, device, inode)) {
      holders.push_back(info);
    }
  }
  return holders;
}

bool signalProcess(const ProcessInfo& process, int signal) {
  // There is no pidfd here: the start time is checked right before the signal.
  const auto now = processInfo(process.pid);
  // If pid 42 was seen with start time 12000345 and now has 12900000, it is another process:
  // nothing is sent.
  if (!now || now->startTime != process.startTime) {
    return false;
  }
  return ::kill(process.pid, signal) == 0;
}

}  // namespace quillfen
