/*
 * Builds a clean copy by measuring the sequence at the front of the remaining text, then copying
 * it whole or replacing one byte.
 */
#include "core/base/valid_utf8.h"

namespace quillfen {

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

bool isContinuation(unsigned char byte) {
  return (byte & 0xC0) == 0x80;
}

// The length of the well-formed sequence at the start of `text`, 0 when there is none.
std::size_t sequenceLength(std::string_view text) {
  // Needs a non-empty `text`, which the caller's loop ensures.
  const auto lead = static_cast<unsigned char>(text[0]);
  // NUL is left out here and matches no lead pattern below, so it ends as 0.
  if (lead >= 0x01 && lead < 0x80) {
    return 1;
  }
  std::size_t length = 0;
  char32_t least = 0;
  char32_t value = 0;
  if ((lead & 0xE0) == 0xC0) {
    length = 2, least = 0x80, value = lead & 0x1F;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3, least = 0x800, value = lead & 0x0F;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4, least = 0x10000, value = lead & 0x07;
  } else {
    return 0;
  }
  if (text.size() < length) {
    return 0;
  }
  for (std::size_t i = 1; i < length; ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (!isContinuation(byte)) {
      return 0;
    }
    value = (value << 6) | (byte & 0x3F);
  }
  // `least` catches overlong forms: C1 81 decodes to 0x41, below 0x80.
  if (value < least || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
    return 0;
  }
  return length;
}

}  // namespace

std::string validUtf8(std::string_view text) {
  std::string valid;
  valid.reserve(text.size());
  while (!text.empty()) {
    const std::size_t length = sequenceLength(text);
    if (length == 0) {
      valid.append(kReplacement);
      // Dropping just one byte lets the next be tried as a lead: E2 82 41 becomes two U+FFFD and
      // "A".
      text.remove_prefix(1);
    } else {
      valid.append(text.substr(0, length));
      text.remove_prefix(length);
    }
  }
  return valid;
}

}  // namespace quillfen
