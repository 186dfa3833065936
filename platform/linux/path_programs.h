#pragma once

// The programs along PATH (InstalledPrograms on Linux).

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "core/base/platform_services.h"

namespace quillfen::linux_platform {

// The programs along a search path, as a shell finds them: the first folder that holds an
// executable file of the name wins. Folders given relative (and the empty entries that stand for
// the working folder) are passed over, so that the folder the launcher happens to be started in
// can never supply its emulator.
class PathPrograms final : public InstalledPrograms {
 public:
  // Along PATH as it is at each call (the system's default path when it is unset).
  PathPrograms() = default;
  // Along `searchPath`, folders separated by ':'.
  explicit PathPrograms(std::string searchPath) : searchPath_(std::move(searchPath)) {}

  std::optional<std::filesystem::path> find(std::string_view name) const override;

 private:
  std::optional<std::string> searchPath_;
};

}  // namespace quillfen::linux_platform
