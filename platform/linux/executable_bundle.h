#pragma once

// The install's resource folder, found from the running executable (Bundle on Linux).

#include <filesystem>
#include <optional>

#include "core/base/platform_services.h"

namespace quillfen::linux_platform {

// The resource folder of a relocatable install: <folder of the executable>/../share/<package>
// (share/quillfen). It works under /usr, under ~/.local, in an AppDir and in the build's staging
// folder.
class ExecutableBundle final : public Bundle {
 public:
  // The running program's own executable.
  ExecutableBundle();
  // For a given executable path, as if that program were running.
  explicit ExecutableBundle(std::filesystem::path executable);

  // Absent when the folder is not there.
  std::optional<std::filesystem::path> resourceFolder() const override;
  std::optional<std::filesystem::path> expectedResourceFolder() const override;
  // The install's share folder, <folder of the executable>/../share, which holds the resource
  // folder and the catalogues (locale/); absent when the executable is not known.
  std::optional<std::filesystem::path> shareFolder() const;
  // The install's own library folder, <folder of the executable>/../lib/<package>, which holds
  // the GTK shell module; absent when the executable is not known.
  std::optional<std::filesystem::path> libraryFolder() const;

 private:
  // <folder of the executable>/..
  std::optional<std::filesystem::path> installFolder() const;
  std::optional<std::filesystem::path> executable_;
};

}  // namespace quillfen::linux_platform
