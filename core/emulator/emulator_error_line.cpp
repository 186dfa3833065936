/*
 * Cleans a raw output line, looks for one of a few fixed openings at its very start, and shortens
 * it only on a match, so cutting for length cannot change whether a line counts as an error.
 */
#include "core/emulator/emulator_error_line.h"

#include <array>

#include "core/base/status_text.h"

namespace quillfen {

bool reportsAnError(std::string_view line) {
  static constexpr std::array<std::string_view, 3> kOpenings{
      "E_Exit:",
      "Exit to error:",
      "X Error of failed request:",
  };
  for (const std::string_view opening : kOpenings) {
    if (line.starts_with(opening)) {
      return true;
    }
  }
  return false;
}

std::optional<std::string> emulatorErrorLine(std::string_view line) {
  std::string text = cleanedReason(line);
  if (text.ends_with(' ')) {
    text.pop_back();
  }
  if (!reportsAnError(text)) {
    return std::nullopt;
  }
  return shortenedLine(text, kLongestErrorLine);
}

}  // namespace quillfen
