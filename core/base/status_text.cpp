#include "core/base/status_text.h"

#include "core/base/character_kinds.h"
#include "core/base/valid_utf8.h"

namespace quillfen {

namespace {

std::size_t sequenceLength(unsigned char lead) {
  return lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
}

// The code point that `sequence` (one well-formed UTF-8 sequence) encodes.
char32_t codePoint(std::string_view sequence) {
  if (sequence.size() == 1) {
    return static_cast<unsigned char>(sequence[0]);
  }
  char32_t value = static_cast<unsigned char>(sequence[0]) & (0xFF >> (sequence.size() + 1));
  for (std::size_t i = 1; i < sequence.size(); ++i) {
    value = (value << 6) | (static_cast<unsigned char>(sequence[i]) & 0x3F);
  }
  return value;
}

bool isControl(char32_t c) {
  return c < 0x20 || (c >= 0x7F && c <= 0x9F);
}

std::string cleanedOnce(std::string_view line) {
  // Whole code points from here on: a byte left over from a forged sequence is U+FFFD already
  // and cannot join its neighbours into a control once one between them has gone.
  const std::string valid = validUtf8(line);
  std::string kept;
  kept.reserve(valid.size());
  // A run of white space is written as one space before the next character that stays, so that
  // what is dropped inside a run (U+200B between two spaces) cannot split it in two.
  bool inSpace = false;
  for (std::size_t i = 0; i < valid.size();) {
    const std::size_t length = sequenceLength(static_cast<unsigned char>(valid[i]));
    const std::string_view sequence = std::string_view(valid).substr(i, length);
    i += length;
    const char32_t c = codePoint(sequence);
    if (isWhiteSpace(c)) {
      inSpace = true;
    } else if (!isControl(c) && !isFormatCharacter(c)) {
      if (inSpace) {
        kept.push_back(' ');
        inSpace = false;
      }
      kept.append(sequence);
    }
  }
  if (inSpace) {
    kept.push_back(' ');
  }
  return kept;
}

}  // namespace

std::string cleanedReason(std::string_view line) {
  std::string cleaned = cleanedOnce(line);
  // One pass is enough for valid UTF-8; the loop keeps that true whatever changes above.
  for (std::string again = cleanedOnce(cleaned); again != cleaned; again = cleanedOnce(cleaned)) {
    cleaned = std::move(again);
  }
  return cleaned;
}

std::string shortenedLine(std::string_view line, std::size_t longest) {
  if (line.size() <= longest) {
    return std::string(line);
  }
  std::size_t cut = longest;
  // Not in the middle of a UTF-8 sequence: back to the start of the one that the cut splits.
  while (cut > 0 && (static_cast<unsigned char>(line[cut]) & 0xC0) == 0x80) {
    --cut;
  }
  if (const std::size_t space = line.substr(0, cut + 1).find_last_of(" \t");
      space != std::string_view::npos && space >= longest / 2) {
    cut = space;
  }
  std::string_view kept = line.substr(0, cut);
  while (!kept.empty() && std::string_view(" \t,;:").find(kept.back()) != std::string_view::npos) {
    kept.remove_suffix(1);
  }
  return std::string(kept) + "\u2026";
}

}  // namespace quillfen
