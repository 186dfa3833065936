/*
 * Decides from owners and permission bits whether another user could interfere with a path. One
 * check walks the path part by part and, at each symbolic link, examines the link and the folder
 * that holds it, then recurses into the target. The other looks at a single folder.
 */
#include "core/folder_trust.h"

#include <sys/stat.h>
#include <unistd.h>

#include <system_error>

namespace quillfen {

namespace fs = std::filesystem;

namespace {

bool ownedByUsOrRoot(const struct stat& status) {
  return status.st_uid == 0 || status.st_uid == ::geteuid();
}

// Deep enough for any chain of links that the system itself would follow.
constexpr int kLongestChain = 40;

bool othersCanRedirect(const fs::path& path, int depth) {
  if (depth > kLongestChain) {
    // Also what ends the recursion when links form a loop.
    return true;
  }
  fs::path current;
  for (const auto& part : path) {
    current /= part;
    struct stat status {};
    if (::lstat(current.c_str(), &status) != 0) {
      return false;  // nothing there yet, so no link to turn
    }
    if (!S_ISLNK(status.st_mode)) {
      continue;
    }
    struct stat folder {};
    // A root-owned folder of mode 1777 passes, because the sticky bit keeps others from replacing
    // a link that is not theirs; mode 0777 fails.
    if (!ownedByUsOrRoot(status) || ::stat(current.parent_path().c_str(), &folder) != 0 ||
        !ownedByUsOrRoot(folder) ||
        ((folder.st_mode & (S_IWGRP | S_IWOTH)) != 0 && (folder.st_mode & S_ISVTX) == 0)) {
      return true;
    }
    std::error_code ec;
    const fs::path target = fs::read_symlink(current, ec);
    if (ec) {
      return true;
    }
    // A relative target counts from the link's folder: /a/b leading to ../c is checked as /a/../c.
    if (othersCanRedirect(target.is_absolute() ? target : current.parent_path() / target,
                          depth + 1)) {
      return true;
    }
  }
  return false;
}

}  // namespace

bool othersCanRedirect(const fs::path& path) {
  return othersCanRedirect(path, 0);
}

bool isOwnClosedFolder(const fs::path& folder) {
  struct stat status {};
  return ::stat(folder.c_str(), &status) == 0 && S_ISDIR(status.st_mode) &&
         status.st_uid == ::geteuid() && (status.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

}  // namespace quillfen
