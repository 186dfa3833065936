#pragma once

// The one way a text's `{name}` slots are filled: the launcher's messages, in any translation,
// and the emulator's configuration.

#include <span>
#include <string>
#include <string_view>

namespace quillfen {

struct Slot {
  std::string_view name;
  std::string_view value;
};

// `text` with each `{name}` that `slots` names replaced by its value (the first slot of that
// name), in one pass over `text` only: a value is never read for slots itself (a path may hold
// braces). Every other brace stays as written: an unknown name, `{}`, a `{` that no `}` closes,
// and the outer pair of `{a{b}}`, whose `{b}` is a slot. So a translation with a mistyped slot
// loses no text, and a slot that our own template lacks a value for shows in what it makes.
std::string fillSlots(std::string_view text, std::span<const Slot> slots);

}  // namespace quillfen
