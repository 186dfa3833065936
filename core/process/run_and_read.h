#pragma once

// Runs a program only to read what it prints, bounded in time and in size:
//   const RunOutput run = runAndRead({"/usr/bin/dosbox-x", "--version"}, 2s, 64 * 1024);
//   if (!run.error) { use(run.text); }

#include <chrono>
#include <cstddef>
#include <string>
#include <system_error>
#include <vector>

namespace quillfen {

// What a run gave: what the program wrote, or why there is nothing to use.
struct RunOutput {
  // What it wrote to its standard output and its standard error, in the order it wrote it, at
  // most the run's limit of bytes.
  std::string text;
  // Empty, or the system's reason (generic category): the program could not be started (ENOENT,
  // EACCES, ENOEXEC, …, as exec tells), it had not closed its output by the deadline (ETIMEDOUT;
  // `text` then holds what it wrote until then), or the system refused a pipe or a process.
  std::error_code error;
  // `limit` bytes were read: the rest was left unread, and the program ended without waiting.
  bool cut = false;
};

// Starts `argv` (argv[0] is the program's path, looked for nowhere else) with this process's
// environment and standard input from /dev/null, and reads what it writes until every process
// that holds its output has closed it, `limit` bytes have come or `deadline` has passed. Its exit
// status is not looked at. Before it returns, the program and all that it started are killed
// and reaped: on Linux also what left its process group or session (it runs below a keeper of
// its own, a child subreaper, which ends them), on macOS its process group. Blocks the calling
// thread for `deadline` at most, and then for as long as the ending takes (at most about 2 s
// more on Linux). Any thread.
RunOutput runAndRead(const std::vector<std::string>& argv, std::chrono::milliseconds deadline,
                     std::size_t limit);

}  // namespace quillfen
