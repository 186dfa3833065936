/*
 * Answers the process table questions from Linux's /proc. Process states and parents come from the
 * stat files, thread and descriptor counts from the number of entries in a folder, and the
 * executable from a link. Processes can vanish during a query, so a failed read means absent or
 * skipped and not an error.
 */
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <system_error>

#include "tests/support/process_table.h"

namespace quillfen::testing {

namespace fs = std::filesystem;

namespace {

// The state letter and the parent from /proc/<pid>/stat. The command name stands in parentheses
// and may hold blanks; the state follows the last ')'.
bool readStat(const fs::path& stat, char& state, pid_t& parent) {
  std::ifstream in(stat);
  std::string line;
  if (!std::getline(in, line)) {
    return false;
  }
  // For "42 (a b) S 7", the text two places after the last ')' is "S 7": state S, parent 7.
  // Searching from the end matters because the name itself may contain ')'.
  const auto close = line.rfind(')');
  if (close == std::string::npos || close + 2 >= line.size()) {
    return false;
  }
  std::istringstream rest(line.substr(close + 2));
  return static_cast<bool>(rest >> state >> parent);
}

int entriesIn(const fs::path& folder) {
  int count = 0;
  std::error_code ec;
  for (auto it = fs::directory_iterator(folder, ec); !ec && it != fs::directory_iterator();
       it.increment(ec)) {
    ++count;
  }
  return count;
}

}  // namespace

std::optional<char> processState(pid_t pid) {
  char state = 0;
  pid_t parent = 0;
  if (!readStat(fs::path("/proc") / std::to_string(pid) / "stat", state, parent)) {
    return std::nullopt;
  }
  return state;
}

std::vector<ProcessEntry> childrenOfThisProcess() {
  std::vector<ProcessEntry> children;
  const pid_t self = ::getpid();
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator("/proc", ec)) {
    const std::string name = entry.path().filename().string();
    // Process folders have names made of digits alone; the rest of /proc is passed over, which
    // also keeps stol() from throwing.
    if (name.find_first_not_of("0123456789") != std::string::npos) {
      continue;
    }
    char state = 0;
    pid_t parent = 0;
    // A process that ended since the listing fails to read and is left out.
    if (readStat(entry.path() / "stat", state, parent) && parent == self) {
      children.push_back({static_cast<pid_t>(std::stol(name)), state});
    }
  }
  return children;
}

int threadCount() {
  return entriesIn("/proc/self/task");
}

long currentThreadNumber() {
  // The kernel's thread id, which is also the thread's folder name under /proc/self/task, as
  // threadCounted() needs.
  return static_cast<long>(::gettid());
}

bool threadCounted(long number) {
  std::error_code ec;
  return fs::exists(fs::path("/proc/self/task") / std::to_string(number), ec);
}

int openDescriptorCount() {
  // Listing the folder opens a descriptor that is counted too, so compare two results instead of
  // relying on one absolute number.
  return entriesIn("/proc/self/fd");
}

std::optional<fs::path> executableOf(pid_t pid) {
  std::error_code ec;
  // Fails for a process that has gone or that this user may not inspect.
  fs::path exe = fs::read_symlink(fs::path("/proc") / std::to_string(pid) / "exe", ec);
  if (ec) {
    return std::nullopt;
  }
  return exe;
}

}  // namespace quillfen::testing
