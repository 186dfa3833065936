#pragma once

// The preferences in a key file of the user's configuration folder (Preferences on Linux).

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "core/base/platform_services.h"

namespace quillfen::linux_platform {

// Preferences in a GLib key file, one integer per key in the group [Preferences]. Reads go to the
// file every time; a value set here is held in memory until synchronize() has written it, so it
// is seen at once even when the disk refuses it. A file that cannot be read or is not a key file
// reads as empty and is left alone until something is saved; saving replaces it atomically and
// keeps the other keys and comments of a readable file.
class KeyFilePreferences final : public Preferences {
 public:
  // $XDG_CONFIG_HOME/Quillfen/preferences.ini, found afresh at every use.
  KeyFilePreferences();
  explicit KeyFilePreferences(std::filesystem::path file);

  std::optional<std::int64_t> integerForKey(std::string_view key) const override;
  void setInteger(std::int64_t value, std::string_view key) override;
  Result<void> synchronize() override;

 private:
  std::optional<std::filesystem::path> file() const;

  std::optional<std::filesystem::path> file_;
  std::map<std::string, std::int64_t, std::less<>> unsaved_;
};

}  // namespace quillfen::linux_platform
