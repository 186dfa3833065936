#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "core/base/error.h"

namespace quillfen {

inline constexpr std::string_view kScreenScaleIndexKey = "qlf.game.screenScaleIndex";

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

}  // namespace quillfen
