#include "core/dos_paths.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <string>

#include "core/launcher_error.h"

namespace quillfen {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kGameLinkName = "game";
constexpr std::string_view kOverlayLinkName = "drive-c";

// A folder whose path can stand between the quotes of a mount line as it is.
bool isPlainFolder(const fs::path& folder) {
  const std::string& text = folder.native();
  return folder.is_absolute() && isAsciiPath(folder) &&
         text.find_first_of("\"\n\r") == std::string::npos;
}

// A real folder (not a link) of this user's that grants nobody else any of `othersDenied`.
bool isOwnFolderClosedTo(const fs::path& folder, mode_t othersDenied) {
  struct stat status {};
  return ::lstat(folder.c_str(), &status) == 0 && S_ISDIR(status.st_mode) &&
         status.st_uid == ::geteuid() && (status.st_mode & othersDenied) == 0;
}

// Makes `folder` private to this user when it is missing; an existing one must already be.
bool makePrivateFolder(const fs::path& folder) {
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
    return false;
  }
  // Nobody else may write into it, or look into it.
  return isOwnFolderClosedTo(folder, 077);
}

std::optional<fs::path> linkFolder(const fs::path& supportFolder, const UserFolders& userFolders,
                                   const fs::path& sharedTemporaryFolder) {
  if (isPlainFolder(supportFolder)) {
    return supportFolder;
  }
  // The runtime folder must let nobody else write into it; our own folder inside must be private.
  if (const auto runtime = userFolders.runtimeFolder();
      runtime && isPlainFolder(*runtime) && isOwnFolderClosedTo(*runtime, 022)) {
    const fs::path folder = *runtime / "Quillfen";
    if (makePrivateFolder(folder)) {
      return folder;
    }
  }
  // In a shared folder such as /tmp another user may have taken the name first; then it fails
  // the privacy check and is not used.
  const fs::path folder =
      sharedTemporaryFolder / ("quillfen-" + std::to_string(static_cast<long>(::geteuid())));
  if (isPlainFolder(folder) && makePrivateFolder(folder)) {
    return folder;
  }
  return std::nullopt;
}

// Points `link` at `target`, replacing whatever link was there in one step, so that a moved
// install or another game folder is followed at the next start.
Status makeLink(const fs::path& link, const fs::path& target) {
  // Built by appending: GCC 12 at -O3 warns falsely (-Wrestrict) on a chain of operator+.
  std::string name(".");
  name.append(link.filename().string())
      .append(".tmp-")
      .append(std::to_string(static_cast<long>(::getpid())));
  const fs::path temporary = link.parent_path() / name;
  ::unlink(temporary.c_str());
  if (::symlink(target.c_str(), temporary.c_str()) != 0) {
    return systemError(errno, "Cannot make link " + link.string());
  }
  if (::rename(temporary.c_str(), link.c_str()) != 0) {
    const int error = errno;
    ::unlink(temporary.c_str());
    return systemError(error, "Cannot make link " + link.string());
  }
  return Done{};
}

}  // namespace

bool isAsciiPath(const fs::path& path) {
  const std::string& text = path.native();
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

Result<DriveCPaths> driveCPaths(const DriveCPaths& folders, const fs::path& supportFolder,
                                const UserFolders& userFolders,
                                const fs::path& sharedTemporaryFolder) {
  if (isAsciiPath(folders.game) && isAsciiPath(folders.overlay)) {
    return folders;
  }
  const auto links = linkFolder(supportFolder, userFolders, sharedTemporaryFolder);
  if (!links) {
    return launcherError(LauncherErrorCode::noPlainPath);
  }
  DriveCPaths paths = folders;
  for (auto [path, name] :
       {std::pair{&paths.game, kGameLinkName}, std::pair{&paths.overlay, kOverlayLinkName}}) {
    if (isAsciiPath(*path)) {
      continue;
    }
    const fs::path link = *links / name;
    if (auto made = makeLink(link, *path); !made) {
      return made.error();
    }
    *path = link;
  }
  return paths;
}

}  // namespace quillfen
