/*
 * Works on single lines of emulator output as raw bytes: tells by its opening whether a line
 * reports an error, removes invisible characters that change the text direction, and shortens a
 * long line, at a word where it can. The functions share no state and do not call one another.
 */
#include "core/emulator_error_line.h"

#include <array>

namespace quillfen {

std::string shortenedLine(std::string_view line, std::size_t longest) {
  if (line.size() <= longest) {
    return std::string(line);
  }
  std::size_t cut = longest;
  // Not in the middle of a UTF-8 sequence: back to the start of the one that the cut splits.
  while (cut > 0 && (static_cast<unsigned char>(line[cut]) & 0xC0) == 0x80) {
    --cut;
  }
  // The search takes in the byte at the cut, so a word that ends right there stays whole: "alpha
  // beta gamma" at 10 gives "alpha beta…". A space in the first half is passed over, as cutting
  // there would lose too much.
  if (const std::size_t space = line.substr(0, cut + 1).find_last_of(" \t");
      space != std::string_view::npos && space >= longest / 2) {
    cut = space;
  }
  std::string_view kept = line.substr(0, cut);
  while (!kept.empty() && std::string_view(" \t,;:").find(kept.back()) != std::string_view::npos) {
    kept.remove_suffix(1);
  }
  // The ellipsis comes on top of `longest`, as three more bytes in UTF-8.
  return std::string(kept) + "\u2026";
}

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

std::string withoutDirectionControls(std::string_view line) {
  std::string kept;
  kept.reserve(line.size());
  for (std::size_t i = 0; i < line.size(); ++i) {
    // U+202A..U+202E are E2 80 AA..AE, U+2066..U+2069 are E2 81 A6..A9.
    if (i + 2 < line.size() && line[i] == '\xE2') {
      const auto second = static_cast<unsigned char>(line[i + 1]);
      const auto third = static_cast<unsigned char>(line[i + 2]);
      if ((second == 0x80 && third >= 0xAA && third <= 0xAE) ||
          (second == 0x81 && third >= 0xA6 && third <= 0xA9)) {
        // The loop's own increment takes the third byte.
        i += 2;
        continue;
      }
    }
    kept.push_back(line[i]);
  }
  return kept;
}

}  // namespace quillfen
