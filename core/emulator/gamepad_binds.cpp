/*
 * Turns a product's choice of keys into mapper binds for one pad, in two stages. parseGamepadMap
 * lays the group's lines over the defaults and stores mapper event names; padBinds reads an SDL
 * mapping string into raw inputs and pairs each one with its event. The button tables are joined
 * by position alone: a PadButton's number is the index into GamepadMap::buttons, gamepadMapKeys
 * and the SDL names in padBinds, so a change of order in one must be made in all of them. An empty
 * event name means "no bind" throughout.
 */
#include "core/emulator/gamepad_binds.h"

#include <algorithm>
#include <charconv>
#include <set>

namespace quillfen {

namespace {

// DOSBox-X's key events ("key_" and one of these), as its mapper names them.
const std::set<std::string_view>& keyNames() {
  // Built once, on the first call, and shared by later ones. The set holds views, not copies,
  // which is sound because they all point into string literals that last as long as the program.
  static const std::set<std::string_view> names = [] {
    std::set<std::string_view> all = {
        "space",    "esc",      "equals",      "grave",       "tab",       "enter",    "bspace",
        "lbracket", "rbracket", "minus",       "capslock",    "semicolon", "quote",    "backslash",
        "lshift",   "rshift",   "lalt",        "ralt",        "lctrl",     "rctrl",    "comma",
        "period",   "slash",    "printscreen", "scrolllock",  "pause",     "pagedown", "pageup",
        "insert",   "home",     "delete",      "end",         "up",        "left",     "down",
        "right",    "numlock",  "kp_divide",   "kp_multiply", "kp_minus",  "kp_plus",  "kp_period",
        "kp_enter", "lessthan", "f1",          "f2",          "f3",        "f4",       "f5",
        "f6",       "f7",       "f8",          "f9",          "f10",       "f11",      "f12",
        "kp_0",     "kp_1",     "kp_2",        "kp_3",        "kp_4",      "kp_5",     "kp_6",
        "kp_7",     "kp_8",     "kp_9",        "0",           "1",         "2",        "3",
        "4",        "5",        "6",           "7",           "8",         "9",
    };
    static constexpr std::string_view letters = "abcdefghijklmnopqrstuvwxyz";
    for (std::size_t i = 0; i < letters.size(); ++i) {
      all.insert(letters.substr(i, 1));
    }
    return all;
  }();
  return names;
}

// The result is a view into `text`, so it lives no longer than that. Carriage returns count as
// blanks, so lines that end in CR LF parse like the others.
std::string_view trimmed(std::string_view text) {
  const auto first = text.find_first_not_of(" \t\r");
  if (first == std::string_view::npos) {
    return {};
  }
  const auto last = text.find_last_not_of(" \t\r");
  return text.substr(first, last - first + 1);
}

std::optional<PadSteering> steering(std::string_view value) {
  if (value == "arrows") {
    return PadSteering::arrows;
  }
  if (value == "joystick") {
    return PadSteering::joystick;
  }
  if (value == "none") {
    return PadSteering::none;
  }
  return std::nullopt;
}

// A button's value as the mapper event it presses; empty for "none".
std::optional<std::string> buttonEvent(std::string_view value) {
  // An empty string is a valid answer here (the button does nothing), while an absent result means
  // that the value is refused; callers must keep the two apart.
  if (value == "none") {
    return std::string();
  }
  // The length is tested first, so value[6] exists and "button10" is refused. The mapper counts
  // from 0: "button3" becomes "jbutton_0_2".
  if (value.size() == 7 && value.starts_with("button") && value[6] >= '1' && value[6] <= '4') {
    // The emulated 4-axis joystick's buttons: 1 and 2 of its first stick, 3 and 4 of its second.
    return "jbutton_0_" + std::string(1, static_cast<char>(value[6] - 1));
  }
  // The match is exact, case included: "enter" gives "key_enter", but "Enter" is refused.
  if (keyNames().contains(value)) {
    return "key_" + std::string(value);
  }
  return std::nullopt;
}

}  // namespace

// The triggers and stick clicks stay empty, so they get no bind unless a product names them. Two
// buttons may share an event, as A and Start do.
GamepadMap defaultGamepadMap() {
  GamepadMap map;
  map.buttons[static_cast<std::size_t>(PadButton::a)] = "key_enter";
  map.buttons[static_cast<std::size_t>(PadButton::b)] = "key_esc";
  map.buttons[static_cast<std::size_t>(PadButton::x)] = "key_space";
  map.buttons[static_cast<std::size_t>(PadButton::y)] = "key_lctrl";
  map.buttons[static_cast<std::size_t>(PadButton::leftShoulder)] = "key_lalt";
  map.buttons[static_cast<std::size_t>(PadButton::rightShoulder)] = "key_lshift";
  map.buttons[static_cast<std::size_t>(PadButton::start)] = "key_enter";
  map.buttons[static_cast<std::size_t>(PadButton::back)] = "key_esc";
  return map;
}

// The button keys must stay first: parseGamepadMap takes a key's place in this list as its
// PadButton number, and an index of kPadButtonCount or more as a key that is no button.
const std::vector<std::string_view>& gamepadMapKeys() {
  static const std::vector<std::string_view> keys = {"A",
                                                     "B",
                                                     "X",
                                                     "Y",
                                                     "Back",
                                                     "Start",
                                                     "LeftShoulder",
                                                     "RightShoulder",
                                                     "LeftTrigger",
                                                     "RightTrigger",
                                                     "LeftStickClick",
                                                     "RightStickClick",
                                                     "DPad",
                                                     "LeftStick",
                                                     "RightStick",
                                                     "Joystick"};
  return keys;
}

std::optional<GamepadMap> parseGamepadMap(std::string_view group, std::string* problem) {
  GamepadMap map = defaultGamepadMap();
  const auto& keys = gamepadMapKeys();
  // Each refusal ends the parse at once, so `problem` tells of the first wrong line only. It is
  // left untouched on success, and may be null.
  const auto refuse = [problem](std::string_view line, std::string_view why) {
    if (problem) {
      *problem = std::string(line) + ": " + std::string(why);
    }
    return std::nullopt;
  };
  while (!group.empty()) {
    const auto end = group.find('\n');
    const std::string_view line = trimmed(group.substr(0, end));
    // What is left after the line break, or nothing after the last line, which ends the loop; a
    // last line without a break is read all the same.
    group = end == std::string_view::npos ? std::string_view() : group.substr(end + 1);
    if (line.empty() || line.front() == '#') {
      continue;
    }
    const auto equals = line.find('=');
    if (equals == std::string_view::npos) {
      return refuse(line, "not Key=Value");
    }
    // Trimmed again on both sides of the sign, so "A = enter" reads like "A=enter". A key without
    // a value leaves an empty one, which every kind of key refuses.
    const std::string_view key = trimmed(line.substr(0, equals));
    const std::string_view value = trimmed(line.substr(equals + 1));
    const auto found = std::find(keys.begin(), keys.end(), key);
    if (found == keys.end()) {
      return refuse(line, "unknown key");
    }
    const auto index = static_cast<std::size_t>(found - keys.begin());
    if (index < kPadButtonCount) {
      auto event = buttonEvent(value);
      if (!event) {
        return refuse(line, "not a DOSBox-X key name, button1 to button4 or none");
      }
      // A key given twice is no error: the later line replaces the earlier one.
      map.buttons[index] = std::move(*event);
    } else if (key == "Joystick") {
      if (value != "true" && value != "false") {
        return refuse(line, "neither true nor false");
      }
      map.gameUsesJoystick = value == "true";
    } else {
      // Only DPad, LeftStick and RightStick get this far, since unknown keys are refused above;
      // the choice of field below relies on that when it takes RightStick as its last case.
      const auto way = steering(value);
      if (!way) {
        return refuse(line, "neither arrows, joystick nor none");
      }
      (key == "DPad" ? map.dpad : key == "LeftStick" ? map.leftStick : map.rightStick) = *way;
    }
  }
  return map;
}

namespace {

// One target of an SDL mapping: "b3", "h0.4", "a2", "+a2", "-a2", "a2~".
struct MappedInput {
  enum class Kind { button, hat, axis } kind = Kind::button;
  int index = 0;
  // SDL's bit for one direction of the hat: 1 up, 2 right, 4 down, 8 left.
  int hatMask = 0;
  // For an axis: only its positive (+1) or negative (-1) half, or the whole (0).
  int half = 0;
  // Set by a trailing "~"; it swaps the two ends of an axis and has no effect on a button or hat.
  bool inverted = false;
};

std::optional<int> number(std::string_view text) {
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole text must be a number from 0 to 255: comparing `end` refuses "3x", and empty text
  // fails in from_chars itself.
  if (error != std::errc() || end != text.data() + text.size() || value < 0 || value > 255) {
    return std::nullopt;
  }
  return value;
}

// Peels the target from the outside in: the sign, the "~", the kind letter, then the number.
// "-a2~" gives an axis with index 2, half -1 and inverted set.
std::optional<MappedInput> mappedInput(std::string_view target) {
  MappedInput input;
  if (!target.empty() && (target.front() == '+' || target.front() == '-')) {
    input.half = target.front() == '+' ? 1 : -1;
    target.remove_prefix(1);
  }
  if (target.ends_with("~")) {
    input.inverted = true;
    target.remove_suffix(1);
  }
  if (target.size() < 2) {
    return std::nullopt;
  }
  const char kind = target.front();
  target.remove_prefix(1);
  // Only an axis has halves, so a signed button or hat such as "+b3" falls through to the refusal
  // at the end.
  if (kind == 'b' && input.half == 0) {
    input.kind = MappedInput::Kind::button;
  } else if (kind == 'h' && input.half == 0) {
    const auto dot = target.find('.');
    const auto hat = number(target.substr(0, dot));
    // The test for a missing dot is needed: npos + 1 wraps to 0, so "h4" would otherwise read its
    // 4 as both hat and mask.
    const auto mask = dot == std::string_view::npos ? std::nullopt : number(target.substr(dot + 1));
    // Exactly one direction is accepted; a diagonal such as 3 (up and right) is refused.
    if (!hat || !mask || (*mask != 1 && *mask != 2 && *mask != 4 && *mask != 8)) {
      return std::nullopt;
    }
    input.kind = MappedInput::Kind::hat;
    input.index = *hat;
    input.hatMask = *mask;
    return input;
  } else if (kind == 'a') {
    input.kind = MappedInput::Kind::axis;
  } else {
    return std::nullopt;
  }
  const auto index = number(target);
  if (!index) {
    return std::nullopt;
  }
  input.index = *index;
  return input;
}

std::string axisInput(int axis, bool positive) {
  return "stick_0 axis " + std::to_string(axis) + (positive ? " 1" : " 0");
}

// A button of the mapping as DOSBox-X's bind: pressed is the button down, the hat in that
// direction, or the axis over its half (a trigger's whole axis: its positive half, which it
// reaches when pulled more than halfway).
std::optional<std::string> pressInput(const MappedInput& input) {
  switch (input.kind) {
    case MappedInput::Kind::button:
      return "stick_0 button " + std::to_string(input.index);
    case MappedInput::Kind::hat:
      return "stick_0 hat " + std::to_string(input.index) + " " + std::to_string(input.hatMask);
    case MappedInput::Kind::axis:
      // Inverting flips the chosen half: "a5" and "+a5" give "stick_0 axis 5 1", "-a5" and "a5~"
      // give "stick_0 axis 5 0", and "-a5~" is back at 1.
      return axisInput(input.index, (input.half >= 0) != input.inverted);
  }
  return std::nullopt;
}

}  // namespace

// The binds come out in a fixed order: buttons, D-pad, left stick, right stick. One event may
// appear several times, as when the D-pad and the left stick both steer by the arrows.
std::vector<PadBind> padBinds(const GamepadMap& map, std::string_view mapping) {
  // SDL's names of the standard controls, after the GUID and the pad's name.
  std::vector<std::pair<std::string_view, MappedInput>> controls;
  while (!mapping.empty()) {
    const auto comma = mapping.find(',');
    const std::string_view field = mapping.substr(0, comma);
    mapping = comma == std::string_view::npos ? std::string_view() : mapping.substr(comma + 1);
    const auto colon = field.find(':');
    // Fields without a colon, such as the GUID, are passed over; a field whose target is no input,
    // such as "platform:Linux", is dropped when mappedInput refuses it.
    if (colon == std::string_view::npos) {
      continue;
    }
    if (auto input = mappedInput(field.substr(colon + 1))) {
      controls.emplace_back(field.substr(0, colon), *input);
    }
  }
  // If the mapping names a control twice, the first one found counts.
  const auto control = [&controls](std::string_view name) -> std::optional<MappedInput> {
    for (const auto& [named, input] : controls) {
      if (named == name) {
        return input;
      }
    }
    return std::nullopt;
  };

  std::vector<PadBind> binds;
  const auto bind = [&binds](std::string_view event, std::optional<std::string> input) {
    // Both sides must be there: an event that is empty (set to "none") or a control without a
    // usable input adds nothing, so callers need not test for either.
    if (!event.empty() && input) {
      binds.push_back({std::string(event), std::move(*input)});
    }
  };
  static constexpr std::array<std::string_view, kPadButtonCount> buttonNames = {"a",
                                                                                "b",
                                                                                "x",
                                                                                "y",
                                                                                "back",
                                                                                "start",
                                                                                "leftshoulder",
                                                                                "rightshoulder",
                                                                                "lefttrigger",
                                                                                "righttrigger",
                                                                                "leftstick",
                                                                                "rightstick"};
  for (std::size_t i = 0; i < kPadButtonCount; ++i) {
    if (const auto input = control(buttonNames[i])) {
      bind(map.buttons[i], pressInput(*input));
    }
  }
  // Left, right, up, down: the arrows, or the emulated joystick's axes (the first stick's for the
  // D-pad and the left stick, the second's for the right stick).
  const auto events = [](PadSteering way, bool second) -> std::array<std::string, 4> {
    if (way == PadSteering::arrows) {
      return {"key_left", "key_right", "key_up", "key_down"};
    }
    if (way == PadSteering::joystick) {
      const std::string x = second ? "jaxis_0_2" : "jaxis_0_0";
      const std::string y = second ? "jaxis_0_3" : "jaxis_0_1";
      return {x + "-", x + "+", y + "-", y + "+"};
    }
    // Four empty strings, which `bind` then drops.
    return {};
  };
  const auto dpad = events(map.dpad, false);
  // Same order as the events above, left, right, up, down, because the loop pairs them by index.
  // With the arrows, "dpup:h0.1" binds key_up to "stick_0 hat 0 1".
  const std::array<std::string_view, 4> dpadNames = {"dpleft", "dpright", "dpup", "dpdown"};
  for (std::size_t i = 0; i < 4; ++i) {
    if (const auto input = control(dpadNames[i])) {
      bind(dpad[i], pressInput(*input));
    }
  }
  const auto stick = [&](PadSteering way, bool second, std::string_view xName,
                         std::string_view yName) {
    const auto targets = events(way, second);
    for (int axis = 0; axis < 2; ++axis) {
      const auto input = control(axis == 0 ? xName : yName);
      // A stick direction needs an axis to split in two; one mapped to a button or hat is left
      // without a bind.
      if (!input || input->kind != MappedInput::Kind::axis) {
        continue;
      }
      // Where this axis' pair of events starts: 0 for left and right, 2 for up and down.
      const auto base = static_cast<std::size_t>(2 * axis);
      // The stick's negative half is left or up, unless the mapping inverts the axis.
      if (input->half <= 0) {
        // With the arrows, "leftx:a0" binds key_left to "stick_0 axis 0 0" and, below, key_right
        // to "stick_0 axis 0 1"; "lefty:a1~" binds key_up to "stick_0 axis 1 1" instead.
        bind(targets[base], axisInput(input->index, input->inverted));
      }
      // A whole axis (half 0) passes both tests and gets two binds; "+a0" gets only this one, and
      // "-a0" only the one above.
      if (input->half >= 0) {
        bind(targets[base + 1], axisInput(input->index, !input->inverted));
      }
    }
  };
  stick(map.leftStick, false, "leftx", "lefty");
  stick(map.rightStick, true, "rightx", "righty");
  return binds;
}

}  // namespace quillfen
