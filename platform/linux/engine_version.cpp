#include "platform/linux/engine_version.h"

#include "core/base/status_text.h"
#include "core/process/run_and_read.h"

namespace quillfen::linux_platform {

namespace {

// A program that keeps writing is cut off here.
constexpr std::size_t kLongestOutput = 65536;

// The first line that names a version, else the first that is not blank: log lines (SDL,
// ALSA, …) may come first on its standard error. Each is cleaned as a status text is: the
// engine's bytes reach the player's terminal.
std::optional<std::string> versionLine(const std::string& output) {
  std::optional<std::string> first;
  std::size_t start = 0;
  while (start < output.size()) {
    std::size_t end = output.find('\n', start);
    if (end == std::string::npos) {
      end = output.size();
    }
    std::string line = cleanedReason(std::string_view(output).substr(start, end - start));
    if (line.ends_with(' ')) {
      line.pop_back();
    }
    if (line.starts_with(' ')) {
      line.erase(0, 1);
    }
    if (line.find(" version ") != std::string::npos) {
      return line;
    }
    if (!first && !line.empty()) {
      first = std::move(line);
    }
    start = end + 1;
  }
  return first;
}

}  // namespace

std::optional<std::string> engineVersionLine(const std::filesystem::path& engine,
                                             std::chrono::milliseconds deadline) {
  // Both of its streams: DOSBox-X prints its version to standard error when standard output is
  // a pipe.
  const RunOutput run = runAndRead({engine.string(), "--version"}, deadline, kLongestOutput);
  if (run.error) {
    return std::nullopt;
  }
  return versionLine(run.text);
}

}  // namespace quillfen::linux_platform
