#include "core/places/dos_paths.h"

#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <string>

#include "core/base/launcher_error.h"
#include "core/base/product.h"
#include "core/places/atomic_file.h"
#include "core/places/folder_trust.h"
#include "core/places/locations.h"

namespace quillfen {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kGameLinkName = "game";
constexpr std::string_view kOverlayLinkName = "drive-c";

// A folder in which a link can be made whose path can stand between the quotes of a mount line
// as it is.
bool isPlainFolder(const fs::path& folder) {
  const std::string& text = folder.native();
  return folder.is_absolute() && readsBackUnchanged(folder / kOverlayLinkName) &&
         text.find_first_of("\"\n\r") == std::string::npos;
}

// A real folder (not a link) of this user's that nobody else may change (folder_trust.h).
bool isOwnClosedRealFolder(const fs::path& folder) {
  struct stat status {};
  return ::lstat(folder.c_str(), &status) == 0 && S_ISDIR(status.st_mode) &&
         status.st_uid == ::geteuid() && whatOthersMay(folder) == OthersMay::nothing;
}

// One that nobody else may look into either.
bool isOwnPrivateFolder(const fs::path& folder) {
  return isOwnClosedRealFolder(folder) && !othersMayLookInto(folder);
}

// Makes `folder` private to this user when it is missing; an existing one must already be.
bool makePrivateFolder(const fs::path& folder) {
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
    return false;
  }
  return isOwnPrivateFolder(folder);
}

// A private folder of this user's in `shared` (such as /tmp): "<name>", or, when another user has
// taken that name first, one named "<name>-XXXXXX" that this user made earlier or makes now.
std::optional<fs::path> privateFolderIn(const fs::path& sharedAsGiven, const std::string& name) {
  // The path that was checked is the one used: a link on the way that was trusted could be turned
  // elsewhere afterwards only by root or this user, but the resolved path cannot be at all.
  const auto checked = trustedFolder(sharedAsGiven);
  if (!checked) {
    return std::nullopt;
  }
  const fs::path& shared = *checked;
  const fs::path fixed = shared / name;
  if (isPlainFolder(fixed) && makePrivateFolder(fixed)) {
    return fixed;
  }
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(shared, ec)) {
    const std::string entryName = entry.path().filename().string();
    if (entryName.size() == name.size() + 7 && entryName.rfind(name + "-", 0) == 0 &&
        isOwnPrivateFolder(entry.path()) && isPlainFolder(entry.path())) {
      return entry.path();
    }
  }
  std::string made = (shared / (name + "-XXXXXX")).string();
  if (::mkdtemp(made.data()) != nullptr && isPlainFolder(made)) {
    return fs::path(made);
  }
  return std::nullopt;
}

std::optional<fs::path> linkFolder(const fs::path& supportFolder, const UserFolders& userFolders,
                                   const fs::path& sharedTemporaryFolder) {
  if (isPlainFolder(supportFolder)) {
    return supportFolder;
  }
  // The runtime folder must let nobody else write into it or into any folder above it; our own
  // folder inside must be private.
  // The configuration names the resolved path that was checked, never one through a link.
  const auto runtime = userFolders.runtimeFolder();
  if (const auto checked = runtime ? trustedFolder(*runtime) : std::nullopt;
      checked && isPlainFolder(*checked) && isOwnClosedRealFolder(*checked)) {
    // The game's name may hold letters that DOSBox would not read back (Zauberwürfel).
    const fs::path folder = *checked / kProductFolderName;
    if (isPlainFolder(folder) && makePrivateFolder(folder)) {
      return folder;
    }
  }
  return privateFolderIn(sharedTemporaryFolder, std::string(product::kPackage) + "-" +
                                                    std::to_string(static_cast<long>(::geteuid())));
}

// A start makes each link under its temporary name (".<name>.tmp-<pid>") first, then renames it
// into place. Removes those that earlier starts, killed in the middle of making one, left.
void removeStaleTemporaries(const fs::path& folder) {
  const std::string prefixes[] = {temporaryNamePrefix(kGameLinkName),
                                  temporaryNamePrefix(kOverlayLinkName)};
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(folder, ec)) {
    const std::string name = entry.path().filename().string();
    std::size_t prefix = 0;
    for (const auto& temporary : prefixes) {
      if (name.rfind(temporary, 0) == 0) {
        prefix = temporary.size();
      }
    }
    if (prefix == 0) {
      continue;
    }
    char* end = nullptr;
    const long pid = std::strtol(name.c_str() + prefix, &end, 10);
    // One of a start that still runs (another launcher's) is left to it.
    if (pid > 0 && *end == '\0' &&
        (pid == ::getpid() || (::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH))) {
      ::unlink(entry.path().c_str());
    }
  }
}

// Points `link` at `target`, replacing whatever link was there in one step, so that a moved
// install or another game folder is followed at the next start.
Result<void> makeLink(const fs::path& link, const fs::path& target) {
  std::string name = temporaryNamePrefix(link.filename().string());
  name.append(std::to_string(static_cast<long>(::getpid())));
  const fs::path temporary = link.parent_path() / name;
  ::unlink(temporary.c_str());
  if (::symlink(target.c_str(), temporary.c_str()) != 0) {
    return systemError(errno,
                       // TRANSLATORS: {path} is the symbolic link, in a private folder, through
                       // which DOSBox reaches a folder whose name it cannot read.
                       Message("Cannot make link {path}").withFileName("path", link.string()));
  }
  if (::rename(temporary.c_str(), link.c_str()) != 0) {
    const int error = errno;
    ::unlink(temporary.c_str());
    return systemError(error,
                       Message("Cannot make link {path}").withFileName("path", link.string()));
  }
  return {};
}

// A "game" link that an earlier start left in the support folder and that points nowhere now
// (its install was moved or removed) goes. "drive-c" is never touched: there it is the player's
// saves, or a link of their own to them on a drive that may only be away for now.
void removeDanglingGameLink(const fs::path& supportFolder) {
  const fs::path link = supportFolder / kGameLinkName;
  struct stat status {};
  if (::lstat(link.c_str(), &status) == 0 && S_ISLNK(status.st_mode) &&
      ::stat(link.c_str(), &status) != 0 && (errno == ENOENT || errno == ENOTDIR)) {
    ::unlink(link.c_str());
  }
}

}  // namespace

bool readsBackUnchanged(const fs::path& path) {
  const std::string& text = path.native();
  return text.size() <= kLongestMountPath && std::all_of(text.begin(), text.end(), [](char c) {
           const auto byte = static_cast<unsigned char>(c);
           return byte >= 0x20 && byte < 0x7F && c != '%' && c != '\\';
         });
}

std::optional<fs::path> trustedFolder(const fs::path& folder) {
  // A link that another user could turn (one of theirs, say) chose where it leads for them.
  if (linkOthersCanTurn(folder)) {
    return std::nullopt;
  }
  std::error_code ec;
  const fs::path real = fs::canonical(folder, ec);
  if (ec || folderOthersCanChange(real)) {
    return std::nullopt;
  }
  return real;
}

Result<DriveCPaths> driveCPaths(const DriveCPaths& folders, const fs::path& supportFolder,
                                const UserFolders& userFolders,
                                const fs::path& sharedTemporaryFolder) {
  removeDanglingGameLink(supportFolder);
  if (readsBackUnchanged(folders.game) && readsBackUnchanged(folders.overlay)) {
    return folders;
  }
  const auto links = linkFolder(supportFolder, userFolders, sharedTemporaryFolder);
  if (!links) {
    return launcherError(LauncherErrorCode::noPlainPath);
  }
  removeStaleTemporaries(*links);
  DriveCPaths paths = folders;
  for (auto [path, name] :
       {std::pair{&paths.game, kGameLinkName}, std::pair{&paths.overlay, kOverlayLinkName}}) {
    if (readsBackUnchanged(*path)) {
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
