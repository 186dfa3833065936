#include "core/emulator/save_state_line.h"

#include <string_view>

namespace quillfen {

namespace {

bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

// Takes `prefix` off the front of `text`; false (and `text` as it was) without it.
bool take(std::string_view& text, std::string_view prefix) {
  if (!text.starts_with(prefix)) {
    return false;
  }
  text.remove_prefix(prefix.size());
  return true;
}

// The time that DOSBox-X stamps its save-state lines with: "[HH:MM:SS]: " (strftime's
// "%H:%M:%S").
bool takeTime(std::string_view& text) {
  constexpr std::string_view kShape = "[00:00:00]: ";
  if (text.size() < kShape.size()) {
    return false;
  }
  for (std::size_t i = 0; i < kShape.size(); ++i) {
    if (kShape[i] == '0' ? !isDigit(text[i]) : text[i] != kShape[i]) {
      return false;
    }
  }
  text.remove_prefix(kShape.size());
  return true;
}

// A slot number as DOSBox-X writes it ("%d": no sign, no leading zero), 1 to kLastSaveSlot,
// taken off the front of `text`.
std::optional<int> takeSlot(std::string_view& text) {
  std::size_t digits = 0;
  while (digits < text.size() && isDigit(text[digits])) {
    ++digits;
  }
  // Three digits at most: nothing longer can be a slot, and the number cannot overflow.
  if (digits == 0 || digits > 3 || text[0] == '0') {
    return std::nullopt;
  }
  int slot = 0;
  for (std::size_t i = 0; i < digits; ++i) {
    slot = slot * 10 + (text[i] - '0');
  }
  if (slot > kLastSaveSlot) {
    return std::nullopt;
  }
  text.remove_prefix(digits);
  return slot;
}

// "Saved. (Slot N)" and "Loaded. (Slot N)", the whole rest of the line.
std::optional<int> slotOfDone(std::string_view text, std::string_view done) {
  if (!take(text, done) || !take(text, ". (Slot ")) {
    return std::nullopt;
  }
  const std::optional<int> slot = takeSlot(text);
  return slot && text == ")" ? slot : std::nullopt;
}

}  // namespace

std::optional<SaveStateReport> saveStateReport(std::string_view line) {
  using Kind = SaveStateReport::Kind;
  // Every line of DOSBox-X's log on its standard error starts so.
  if (!take(line, "LOG: ")) {
    return std::nullopt;
  }
  if (line == "Failed to save the current state.") {
    return SaveStateReport{Kind::saveFailed, std::nullopt};
  }
  if (take(line, "No saved slot - ")) {
    // Then the file that it looked for, in brackets: any bytes, never shown.
    const std::optional<int> slot = takeSlot(line);
    if (slot && line.size() >= 3 && line.starts_with(" (") && line.ends_with(")")) {
      return SaveStateReport{Kind::emptySlot, slot};
    }
    return std::nullopt;
  }
  if (!takeTime(line)) {
    return std::nullopt;
  }
  if (const auto slot = slotOfDone(line, "Saved")) {
    return SaveStateReport{Kind::saved, slot};
  }
  if (const auto slot = slotOfDone(line, "Loaded")) {
    return SaveStateReport{Kind::loaded, slot};
  }
  return std::nullopt;
}

}  // namespace quillfen
