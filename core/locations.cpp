/*
 * Finds the emulator and the game folder in the bundle's resources, and the support folder in the
 * user's data folder. The bundle lookups only test what is there, while the support folder lookup
 * creates what is missing. Failures come back as error values that callers must check before they
 * use a path.
 */
#include "core/locations.h"

#include <unistd.h>

#include <array>
#include <cerrno>
#include <system_error>

#include "core/launcher_error.h"

namespace quillfen {

namespace fs = std::filesystem;

namespace {

// False both for a missing file and for one that this user may not run.
bool isExecutableFile(const fs::path& path) {
  return ::access(path.c_str(), X_OK) == 0;
}

bool entryExists(const fs::path& path) {
  std::error_code ec;
  // Follows symlinks, so a dangling link counts as absent.
  return fs::exists(path, ec);
}

}  // namespace

Status createFolder(const fs::path& folder) {
  std::error_code ec;
  fs::create_directories(folder, ec);
  // The error code decides, not the return value, which is also false when the folder existed
  // already.
  if (ec) {
    return systemError(
        ec.value(), Message("Cannot create folder {path}").withFileName("path", folder.string()));
  }
  return Done{};
}

Result<fs::path> dosboxBinary(const Bundle& bundle) {
  const auto resources = bundle.resourceFolder();
  if (!resources) {
    return launcherError(LauncherErrorCode::missingResources);
  }
  // The order matters: the second place is tried only when the first holds nothing that can be
  // run.
  const std::array candidates{*resources / "Engine" / "dosbox-x", *resources / "dosbox-x"};
  for (const auto& candidate : candidates) {
    if (isExecutableFile(candidate)) {
      return candidate;
    }
  }
  return launcherError(LauncherErrorCode::missingEngine);
}

Result<fs::path> dosDirectory(const Bundle& bundle) {
  const auto resources = bundle.resourceFolder();
  if (!resources) {
    return launcherError(LauncherErrorCode::missingResources);
  }
  const fs::path gameFolder = *resources / "dos";
  if (!entryExists(gameFolder / "QLF.BAT")) {
    return launcherError(LauncherErrorCode::missingStartFile);
  }
  return gameFolder;
}

Result<fs::path> supportDir(const UserFolders& folders) {
  auto dataFolder = folders.applicationSupportFolder();
  if (!dataFolder) {
    return dataFolder.error();
  }
  const fs::path productFolder = dataFolder.value() / "Quillfen";
  if (auto made = createFolder(productFolder); !made) {
    return made.error();
  }
  // A failure here leaves the folders made so far; the next call goes on from them, since an
  // existing folder is no error.
  for (const std::string_view inside : {kCapturesFolderName, kDriveCFolderName}) {
    if (auto made = createFolder(productFolder / inside); !made) {
      return made.error();
    }
  }
  return productFolder;
}

}  // namespace quillfen
