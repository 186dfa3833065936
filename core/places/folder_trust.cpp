#include "core/places/folder_trust.h"

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <system_error>
#include <vector>

namespace quillfen {

namespace fs = std::filesystem;

namespace {

bool ownedByUsOrRoot(const struct stat& status) {
  return status.st_uid == 0 || status.st_uid == ::geteuid();
}

// Whether a user other than this one may belong to `group`: a member that it names, or a user
// whose own group it is. A group that cannot be looked up may hold anyone.
bool othersMayBeInGroup(gid_t group) {
  const uid_t me = ::geteuid();
  std::vector<char> buffer(16384);
  struct group entry {};
  struct group* found = nullptr;
  if (::getgrgid_r(group, &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr) {
    return true;
  }
  for (char** member = found->gr_mem; member != nullptr && *member != nullptr; ++member) {
    struct passwd user {};
    struct passwd* known = nullptr;
    std::vector<char> userBuffer(16384);
    if (::getpwnam_r(*member, &user, userBuffer.data(), userBuffer.size(), &known) != 0 ||
        known == nullptr || known->pw_uid != me) {
      return true;
    }
  }
  // The user private group of a desktop's umask 002 has none but its user.
  bool others = false;
  ::setpwent();
  while (const struct passwd* user = ::getpwent()) {
    if (user->pw_gid == group && user->pw_uid != me) {
      others = true;
      break;
    }
  }
  ::endpwent();
  return others;
}

// Whether users other than this one (and root) may write into a folder with `status`.
bool othersMayWrite(const struct stat& status) {
  return (status.st_mode & S_IWOTH) != 0 ||
         ((status.st_mode & S_IWGRP) != 0 && othersMayBeInGroup(status.st_gid));
}

// Deep enough for any chain of links that the system itself would follow.
constexpr int kLongestChain = 40;

bool othersCanRedirect(const fs::path& path, int depth) {
  if (depth > kLongestChain) {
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

std::optional<fs::path> folderOthersCanChange(const fs::path& folder) {
  std::error_code ec;
  const fs::path real = fs::canonical(folder, ec);
  if (ec) {
    return folder;
  }
  fs::path current;
  for (const auto& part : real) {
    current /= part;
    struct stat status {};
    if (::lstat(current.c_str(), &status) != 0 || !S_ISDIR(status.st_mode) ||
        !ownedByUsOrRoot(status)) {
      return current;
    }
    // In a sticky folder only an entry's owner (root or this user, checked next) can replace it.
    const bool sticky = (status.st_mode & S_ISVTX) != 0;
    if (!sticky && othersMayWrite(status)) {
      return current;
    }
  }
  return std::nullopt;
}

bool isOwnClosedFolder(const fs::path& folder) {
  struct stat status {};
  return ::stat(folder.c_str(), &status) == 0 && S_ISDIR(status.st_mode) &&
         status.st_uid == ::geteuid() && (status.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

}  // namespace quillfen
