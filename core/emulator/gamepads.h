#pragma once

#include <string>
#include <vector>

namespace quillfen {

// A pad that SDL's game-controller API knows: its GUID, its name and its mapping in SDL's
// database ("a:b0,b:b1,…"), in the raw numbering that DOSBox-X's mapper binds.
struct ConnectedPad {
  // SDL's joystick index: DOSBox-X's "stick_0" is the pad at 0.
  int index = 0;
  std::string guid;
  std::string name;
  std::string mapping;
  friend bool operator==(const ConnectedPad&, const ConnectedPad&) = default;
};

// The pads connected now, in SDL's joystick order (DOSBox-X's first joystick first); only those
// that SDL maps as game controllers. A platform service: it may take a while (it starts SDL's
// joystick subsystem), so the controller asks it on a thread of its own, one call at a time.
class GamepadScanner {
 public:
  virtual ~GamepadScanner() = default;
  // Empty also where SDL cannot be loaded.
  virtual std::vector<ConnectedPad> connectedPads() = 0;
};

}  // namespace quillfen
