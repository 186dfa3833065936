/*
 * Walks the text once with `from` marking the first byte not yet copied, and appends plain
 * stretches and slot values to a separate string.
 */
#include "core/base/placeholders.h"

#include <algorithm>

namespace quillfen {

std::string fillSlots(std::string_view text, std::span<const Slot> slots) {
  // Only an estimate: a value used twice can outgrow it, and the string then reallocates.
  std::size_t size = text.size();
  for (const Slot& slot : slots) {
    size += slot.value.size();
  }
  std::string filled;
  filled.reserve(size);
  std::size_t from = 0;
  while (from < text.size()) {
    const std::size_t open = text.find('{', from);
    const std::size_t end =
        open == std::string_view::npos ? open : text.find_first_of("{}", open + 1);
    if (end == std::string_view::npos) {
      break;
    }
    if (text[end] == '{') {
      // The brace at `open` closes nothing before the next one opens: text as written.
      filled.append(text.substr(from, end - from));
      // The new brace may open a slot itself: `{a{b}}` gives `{a` here, then the value of `b`, and
      // the last `}` after the loop.
      from = end;
      continue;
    }
    filled.append(text.substr(from, open - from));
    const std::string_view name = text.substr(open + 1, end - open - 1);
    const auto slot = std::find_if(slots.begin(), slots.end(), [name](const Slot& candidate) {
      return candidate.name == name;
    });
    filled.append(slot != slots.end() ? slot->value : text.substr(open, end + 1 - open));
    from = end + 1;
  }
  filled.append(text.substr(from));
  return filled;
}

}  // namespace quillfen
