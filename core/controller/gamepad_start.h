#pragma once

// What a start does with a gamepad: which pad it binds, the binds in the mapper file, the pad kept
// for the next run, the note after the status, and the look for pads on a thread of its own.

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/base/error.h"
#include "core/base/message.h"
#include "core/base/platform_services.h"
#include "core/emulator/gamepad_binds.h"

namespace quillfen {

// The file in the resource folder, beside the game's folder, that holds the product's [Gamepad]
// group; without it the default map holds.
inline constexpr std::string_view kGamepadMapFileName = "gamepad.ini";

// The game's controls for this install: its gamepad.ini, or the default map without one; fails
// with the reason for a file that is not a map.
Result<GamepadMap> installedGamepadMap(const Bundle& bundle);

// The pad that a start binds, and its binds.
struct PadForStart {
  std::string pad;
  std::vector<PadBind> binds;
  friend bool operator==(const PadForStart&, const PadForStart&) = default;
};

// Where the pad that the last look found is kept for the next run, in the support folder: its
// GUID, name and mapping, one a line. There only while a pad is connected.
inline constexpr std::string_view kLastPadFileName = "last-gamepad.txt";

// Keeps `pad` (DOSBox-X's first joystick as a look found it) for the next start, or removes what
// was kept when there is none; a file that holds it already is left as it is.
void rememberPad(const std::filesystem::path& supportFolder,
                 const std::optional<ConnectedPad>& pad);

// Which pad a start binds, without looking for one: DOSBox-X's first joystick as the last look of
// this run found it (`lastLook`), else as the last run's look left it in `supportFolder`, else the
// pad that the mapper file there was last bound for; none where no pad was seen, or the first
// joystick is no game controller.
std::optional<PadForStart> padForStart(const std::optional<std::vector<ConnectedPad>>& lastLook,
                                       const GamepadMap& map,
                                       const std::filesystem::path& supportFolder);

// What the pads found by a look give a start with `map`: the first joystick's binds, if any.
std::optional<PadForStart> padFromLook(const std::vector<ConnectedPad>& pads,
                                       const GamepadMap& map);

// Binds `pad` in the mapper file of `supportFolder` (while no emulator runs there); nothing is
// changed when it fails.
Result<void> bindPadForStart(const PadForStart& pad, const std::filesystem::path& supportFolder);

// The note after a start's status, in the translator's language: that the pad found after the
// start is not the one it bound ("Play again to use the gamepad"), or why that pad cannot be
// bound; none when the pad is the one bound, or there is none.
std::optional<std::string> gamepadNote(const std::optional<PadForStart>& bound,
                                       const std::optional<PadForStart>& found,
                                       const std::filesystem::path& supportFolder,
                                       const Translator& translator);
// Why the gamepad is not bound: "The gamepad is not bound: {reason}".
Message gamepadNotBoundNote(const Error& reason, const Translator& translator);

// Looks for pads on a thread of its own, one look at a time, and hands each look's pads to
// `done` on that thread. Waits for a look under way when it goes.
class GamepadLook {
 public:
  explicit GamepadLook(std::shared_ptr<GamepadScanner> scanner) : scanner_(std::move(scanner)) {}
  GamepadLook(const GamepadLook&) = delete;
  GamepadLook& operator=(const GamepadLook&) = delete;
  ~GamepadLook();

  // Starts a look unless one is under way (that one's pads serve); answers whether it did.
  bool start(std::function<void(std::vector<ConnectedPad>)> done);

 private:
  std::shared_ptr<GamepadScanner> scanner_;
  std::thread thread_;
  std::shared_ptr<std::atomic<bool>> busy_ = std::make_shared<std::atomic<bool>>(false);
};

}  // namespace quillfen
