#include "core/emulator/sound_font.h"

#include <unistd.h>

#include <system_error>

namespace quillfen {

namespace fs = std::filesystem;

std::optional<fs::path> usableSoundFont(const fs::path& location) {
  std::error_code ec;
  // Resolved, so that the emulator reads the file that was checked even when the system's
  // alternative is switched while it runs.
  fs::path file = fs::canonical(location, ec);
  if (ec || !fs::is_regular_file(file, ec) || ::access(file.c_str(), R_OK) != 0) {
    return std::nullopt;
  }
  // A line break would end the setting early and start another.
  if (file.native().find_first_of("\n\r") != std::string::npos) {
    return std::nullopt;
  }
  return file;
}

}  // namespace quillfen
