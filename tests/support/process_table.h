#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <vector>

// The process table as the tests see it, one implementation per platform (Linux reads /proc,
// macOS asks the kernel through sysctl and libproc). test_support.h builds the others on these.
namespace quillfen::testing {

struct ProcessEntry {
  pid_t pid;
  char state;  // 'Z' for a zombie
};

// A process's state letter ('R', 'S', 'Z', …); absent when there is no such process.
std::optional<char> processState(pid_t pid);
// The children of this process, zombies included.
std::vector<ProcessEntry> childrenOfThisProcess();
// The threads and the open descriptors of this process.
int threadCount();
// The calling thread's own number, for threadCounted; -1 where the system gives none.
long currentThreadNumber();
// Whether a thread of this process of that number is still counted by threadCount().
bool threadCounted(long number);
int openDescriptorCount();
// The executable a process runs; absent when it cannot be told.
std::optional<std::filesystem::path> executableOf(pid_t pid);

}  // namespace quillfen::testing
