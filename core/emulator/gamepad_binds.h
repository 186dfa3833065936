#pragma once

// The game's gamepad map (which button and stick does what, from the product's [Gamepad] group)
// and the binds that it gives a connected pad in DOSBox-X's mapper.

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillfen {

// The standard pad's buttons, in the order of the [Gamepad] group's keys.
enum class PadButton {
  a,
  b,
  x,
  y,
  back,
  start,
  leftShoulder,
  rightShoulder,
  leftTrigger,
  rightTrigger,
  leftStickClick,
  rightStickClick,
};
inline constexpr std::size_t kPadButtonCount = 12;

// What the D-pad or a stick does in the game.
enum class PadSteering {
  // The arrow keys.
  arrows,
  // The DOS joystick (for a game that uses one).
  joystick,
  // Nothing.
  none,
};

// The game's controls as a product declares them: for each button the DOSBox-X mapper event that
// it presses ("key_enter", "jbutton_0_0"), empty for none; the D-pad and the two sticks; and
// whether the game reads a DOS joystick.
struct GamepadMap {
  std::array<std::string, kPadButtonCount> buttons;
  PadSteering dpad = PadSteering::arrows;
  PadSteering leftStick = PadSteering::arrows;
  PadSteering rightStick = PadSteering::none;
  bool gameUsesJoystick = false;

  friend bool operator==(const GamepadMap&, const GamepadMap&) = default;
};

// D-pad and left stick the arrows, A Enter, B Esc, X Space, Y Left Ctrl, left shoulder Left Alt,
// right shoulder Left Shift, Start Enter, Back Esc.
GamepadMap defaultGamepadMap();

// The [Gamepad] group's keys, "A" to "RightStickClick" in PadButton's order, then "DPad",
// "LeftStick", "RightStick" and "Joystick".
const std::vector<std::string_view>& gamepadMapKeys();

// Reads the [Gamepad] group of a product, `Key=Value` lines (blank lines and "#" comments
// skipped); a key not given keeps the default's value. A button's value is a DOSBox-X key name
// (enter, esc, space, lctrl, a, f1, up, kp_5, …), "button1" to "button4" for the DOS joystick's
// buttons, or "none"; the D-pad's and the sticks' "arrows", "joystick" or "none"; "Joystick"
// "true" or "false". Absent, with the line that is wrong in `problem`, for anything else.
std::optional<GamepadMap> parseGamepadMap(std::string_view group, std::string* problem = nullptr);

// One of the pad's raw inputs as DOSBox-X names it in a bind: "stick_0 button 11",
// "stick_0 hat 0 1", "stick_0 axis 1 0" (the axis' negative half; 1 the positive).
struct PadBind {
  std::string event;
  std::string input;
  friend bool operator==(const PadBind&, const PadBind&) = default;
};

// The binds that give the game `map` on the pad whose SDL game-controller mapping is `mapping`
// ("a:b0,b:b1,…,dpup:h0.1,…,leftx:a0,…", optionally after its GUID and name), for DOSBox-X's
// first joystick. A control that the mapping lacks gets none.
std::vector<PadBind> padBinds(const GamepadMap& map, std::string_view mapping);

}  // namespace quillfen
