#include "core/emulator/engine_kind.h"

#include <system_error>

namespace quillfen {

namespace fs = std::filesystem;

bool isPlainDosbox(const fs::path& engine) {
  std::error_code ec;
  const fs::path target = fs::canonical(engine, ec);
  return !ec && target.filename() == "dosbox";
}

std::optional<Message> engineNote(const fs::path& engine, bool soundFontMissing) {
  if (isPlainDosbox(engine)) {
    return Message(
        // TRANSLATORS: shown in the window while Debian's older DOSBox plays the game instead of
        // DOSBox-X.
        "With this DOSBox the game saves into its install folder, or nowhere if you may not write "
        "there, and 4\u00D7 and 5\u00D7 show at 1\u00D7: both need DOSBox-X.");
  }
  if (soundFontMissing) {
    return Message(
        // TRANSLATORS: shown in the window when no General MIDI SoundFont is installed; the
        // package name stays as it is.
        "The game plays without music: it needs a General MIDI SoundFont, such as the package "
        "timgm6mb-soundfont.");
  }
  return std::nullopt;
}

}  // namespace quillfen
