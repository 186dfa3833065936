#pragma once

// The services that a platform implements for the core, one interface each: the texts in the
// user's language, the user's preferences, the program's and the user's folders, the programs
// installed beside it, the main thread's queue and the connected gamepads. platform/linux and
// platform/macos implement them; tests implement them with plain values.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/error.h"

namespace quillfen {

// Where the launcher's texts come from in the user's language. A shell answers with its
// platform's catalogues; every call is on the main thread.
class Translator {
 public:
  virtual ~Translator() = default;
  // The user's language's wording of the English text `id`, or `id` itself when there is none.
  // The answer lives as long as the translator.
  virtual std::string_view translate(const char* id) const = 0;
  // How a file name (any bytes the file system holds) is shown in a text: as valid UTF-8, the
  // way the platform shows file names. Here each byte that is not UTF-8 becomes U+FFFD.
  virtual std::string displayFileName(std::string_view fileName) const;
};

// The user's persistent preferences. Called on the main thread only.
class Preferences {
 public:
  virtual ~Preferences() = default;

  // The integer stored under `key`, read afresh; absent when nothing is stored there or when
  // what is stored does not read as an integer.
  virtual std::optional<std::int64_t> integerForKey(std::string_view key) const = 0;

  // Holds `value` under `key`; later reads see it, and synchronize() makes it persistent.
  virtual void setInteger(std::int64_t value, std::string_view key) = 0;

  // Writes what is held to the persistent store at once, or fails with the reason; what is held
  // stays held either way.
  virtual Result<void> synchronize() = 0;
};

// The folder that holds the program's own resources (the engine and the game), asked afresh at
// every call. Absent when the program has none.
class Bundle {
 public:
  virtual ~Bundle() = default;
  virtual std::optional<std::filesystem::path> resourceFolder() const = 0;
  // Where the resources are looked for, whether they are there or not, for an error to name;
  // absent when the program cannot tell.
  virtual std::optional<std::filesystem::path> expectedResourceFolder() const {
    return std::nullopt;
  }
};

// The programs installed on the system beside the launcher's own (on Linux, those along PATH),
// looked for afresh at every call.
class InstalledPrograms {
 public:
  virtual ~InstalledPrograms() = default;
  // The first executable file called `name`; absent when there is none.
  virtual std::optional<std::filesystem::path> find(std::string_view name) const = 0;
};

// The user's folder for application data (Application Support on macOS, the XDG data folder on
// Linux), asked afresh at every call. It need not exist yet.
class UserFolders {
 public:
  virtual ~UserFolders() = default;
  virtual Result<std::filesystem::path> applicationSupportFolder() const = 0;
  // The user's own folder for files that live only while they are logged in (XDG_RUNTIME_DIR on
  // Linux, the per-user temporary folder on macOS), asked afresh at every call. Absent when the
  // platform names none; callers check that it is private before they use it.
  virtual std::optional<std::filesystem::path> runtimeFolder() const = 0;
  // The user's folder for logs (the XDG state folder on Linux, Library/Logs on macOS), asked
  // afresh at every call. It need not exist yet.
  virtual Result<std::filesystem::path> logFolder() const = 0;
};

// The main thread's queue of work.
class MainQueue {
 public:
  virtual ~MainQueue() = default;

  // Safe to call from any thread. `block` runs later on the main thread, after whatever the main
  // thread is doing now has run to its end.
  virtual void post(std::function<void()> block) = 0;
};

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
// that SDL maps as game controllers. It may take a while (it starts SDL's joystick subsystem), so
// the controller asks it on a thread of its own, one call at a time.
class GamepadScanner {
 public:
  virtual ~GamepadScanner() = default;
  // Empty also where SDL cannot be loaded.
  virtual std::vector<ConnectedPad> connectedPads() = 0;
};

}  // namespace quillfen
