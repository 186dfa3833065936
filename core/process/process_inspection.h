#pragma once

// What the system tells of other processes: one by its pid, a group's members, a parent's
// children, a file's holders; and a signal sent to one only while it is the one that was seen.

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <vector>

namespace quillfen {

// What the system tells of one process. `startTime` is in the platform's own unit (clock ticks
// since boot on Linux, microseconds since the epoch on macOS): a pid can be handed to another
// process, but never one that started at the same time as the first.
struct ProcessInfo {
  pid_t pid = -1;
  pid_t parent = -1;
  pid_t group = -1;
  std::uint64_t startTime = 0;
  bool zombie = false;
};

// One file of each platform (process_inspection_linux.cpp, process_inspection_macos.cpp).

// Absent when there is no such process.
std::optional<ProcessInfo> processInfo(pid_t pid);
// The start time that a process started now gets: every process started from now on has one no
// earlier.
std::uint64_t startTimeNow();
// The processes of group `group` (zombies too), this process's group or not.
std::vector<ProcessInfo> processesInGroup(pid_t group);
// The children of process `parent` (zombies too).
std::vector<ProcessInfo> childrenOf(pid_t parent);
// The processes other than this one that hold the flock() of the file (`device`, `inode`) through
// the descriptor that it was taken with, or one inherited from it: a process that merely has the
// file open (one that tests the lock, say) does not count.
std::vector<ProcessInfo> lockHolders(dev_t device, ino_t inode);
// Sends `signal` to `process` when it is still the process that was described (same pid and
// start time), and never to another that got its pid since. Answers whether it was sent.
bool signalProcess(const ProcessInfo& process, int signal);

// Whether group `group` has members besides its leader that have not ended
// (process_inspection.cpp).
bool groupHasOtherLiveMembers(pid_t group);

}  // namespace quillfen
