#include "core/places/locations.h"

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <optional>
#include <system_error>

#include "core/base/launcher_error.h"
#include "core/places/folder_trust.h"
#include "core/places/install_errors.h"

namespace quillfen {

namespace fs = std::filesystem;

namespace {

bool isExecutableFile(const fs::path& path) {
  return ::access(path.c_str(), X_OK) == 0;
}

// A file that is there (followed, if it is a link), whether or not it may be run.
bool isFile(const fs::path& path) {
  std::error_code ec;
  return fs::is_regular_file(path, ec);
}

Error missingResources(const Bundle& bundle) {
  if (const auto expected = bundle.expectedResourceFolder()) {
    return missingFileError(LauncherErrorCode::missingResources, *expected);
  }
  return launcherError(LauncherErrorCode::missingResources);
}

bool entryExists(const fs::path& path) {
  std::error_code ec;
  // Follows symlinks, so a dangling link counts as absent.
  return fs::exists(path, ec);
}

// A folder of the support folder's own. A link there is the player's (the support folder is
// theirs alone) and is followed; one that leads nowhere is told as what it is.
Result<void> createInsideFolder(const fs::path& folder) {
  struct stat status {};
  if (::lstat(folder.c_str(), &status) == 0 && S_ISLNK(status.st_mode) &&
      ::stat(folder.c_str(), &status) != 0 && (errno == ENOENT || errno == ENOTDIR)) {
    const int error = errno;
    std::error_code ec;
    const fs::path target = fs::read_symlink(folder, ec);
    // TRANSLATORS: {path} is a folder of the launcher's that is a symbolic link to {target}.
    return systemError(error, Message("{path} is a link to {target}, which cannot be reached")
                                  .withFileName("path", folder.string())
                                  .withFileName("target", target.string()));
  }
  return createFolder(folder);
}

}  // namespace

Result<void> createFolder(const fs::path& folder) {
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) {
    return systemError(
        ec.value(), Message("Cannot create folder {path}").withFileName("path", folder.string()));
  }
  return {};
}

Result<fs::path> dosboxBinary(const Bundle& bundle, const InstalledPrograms* system) {
  const auto resources = bundle.resourceFolder();
  if (!resources) {
    return missingResources(bundle);
  }
  const std::array candidates{*resources / "Engine" / "dosbox-x", *resources / "dosbox-x"};
  std::optional<fs::path> notRunnable;
  for (const auto& candidate : candidates) {
    if (isExecutableFile(candidate)) {
      return candidate;
    }
    if (!notRunnable && isFile(candidate)) {
      notRunnable = candidate;
    }
  }
  if (system != nullptr) {
    for (const std::string_view name : {"dosbox-x", "dosbox"}) {
      if (auto found = system->find(name)) {
        return *std::move(found);
      }
    }
  }
  if (notRunnable) {
    return engineNotExecutableError(*notRunnable);
  }
  return missingFileError(LauncherErrorCode::missingEngine, candidates.front());
}

Result<fs::path> dosDirectory(const Bundle& bundle) {
  const auto resources = bundle.resourceFolder();
  if (!resources) {
    return missingResources(bundle);
  }
  const fs::path gameFolder = *resources / "dos";
  if (!entryExists(gameFolder / "QLF.BAT")) {
    return missingFileError(LauncherErrorCode::missingStartFile, gameFolder / "QLF.BAT");
  }
  return gameFolder;
}

Result<fs::path> supportDir(const UserFolders& folders) {
  auto dataFolder = folders.applicationSupportFolder();
  if (!dataFolder) {
    return dataFolder.error();
  }
  const fs::path givenFolder = dataFolder.value() / kProductFolderName;
  // A folder on whose way another user could put a link of theirs in place of a folder between
  // the checks and the emulator's start (or later, for the game's saves), or a link on it that
  // they could turn, gets nothing: not even the support folder is made there.
  const auto exposedWay = [&](const fs::path& exposed) {
    Error error = launcherError(LauncherErrorCode::exposedSupportFolder, givenFolder.string());
    error.wording.withFileName("folder", exposed.string());
    return error;
  };
  if (const auto exposed = exposedWayTo(givenFolder.parent_path())) {
    return exposedWay(*exposed);
  }
  struct stat before {};
  const bool existed = ::lstat(givenFolder.c_str(), &before) == 0;
  if (auto made = createFolder(givenFolder); !made) {
    return made.error();
  }
  // One that this call made is the player's alone to write to, whatever the umask (a desktop's
  // 002 would let the group write).
  if (struct stat made{};
      !existed && ::lstat(givenFolder.c_str(), &made) == 0 && S_ISDIR(made.st_mode)) {
    ::chmod(givenFolder.c_str(), made.st_mode & 07755);
  }
  // Another user's folder or link, or one that others may write to, could hand the emulator's
  // files, links and locks to them, or put them where that user chose: nothing goes into it.
  if (!isOwnClosedFolder(givenFolder)) {
    return launcherError(LauncherErrorCode::foreignSupportFolder, givenFolder.string());
  }
  // Asked again now that it is there: the way to where a link of the player's leads.
  if (const auto exposed = folderOthersCanChange(givenFolder)) {
    return exposedWay(*exposed);
  }
  if (const auto link = linkOthersCanTurn(givenFolder)) {
    return exposedWay(*link);
  }
  // The path as given: no link on it can be turned by anyone but the player and root.
  for (const std::string_view inside : {kCapturesFolderName, kDriveCFolderName, kSaveFolderName}) {
    if (auto made = createInsideFolder(givenFolder / inside); !made) {
      return made.error();
    }
  }
  return givenFolder;
}

}  // namespace quillfen
