#include "core/engine_kind.h"

#include <system_error>

namespace quillfen {

namespace fs = std::filesystem;

bool isPlainDosbox(const fs::path& engine) {
  std::error_code ec;
  const fs::path target = fs::canonical(engine, ec);
  return !ec && target.filename() == "dosbox";
}

std::optional<Message> engineNote(const fs::path& engine) {
  if (!isPlainDosbox(engine)) {
    return std::nullopt;
  }
  return Message(
      // TRANSLATORS: shown in the window while Debian's older DOSBox plays the game instead of
      // DOSBox-X.
      "With this DOSBox the game cannot save, and 4\u00D7 and 5\u00D7 show at 1\u00D7: both need "
      "DOSBox-X.");
}

}  // namespace quillfen
