#include "core/emulator_error_line.h"

#include <array>

namespace quillfen {

bool reportsAnError(std::string_view line) {
  static constexpr std::array<std::string_view, 6> kOpenings{
      "E_Exit:", "Exit to error:", "ERROR:", "CRITICAL:", "X Error of failed request:", "XIO:",
  };
  for (const std::string_view opening : kOpenings) {
    if (line.starts_with(opening)) {
      return true;
    }
  }
  return false;
}

}  // namespace quillfen
