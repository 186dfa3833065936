#include "core/places/folder_trust.h"

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <system_error>
#include <vector>

#if defined(__linux__)
#include <endian.h>
#include <linux/posix_acl.h>
#include <linux/posix_acl_xattr.h>
#include <sys/xattr.h>
#endif

namespace quillfen {

namespace fs = std::filesystem;

namespace {

// Permission bits as in a mode's "other" triple and in an ACL entry.
constexpr unsigned kRead = 04;
constexpr unsigned kWrite = 02;
constexpr unsigned kSearch = 01;

bool trustedUser(uid_t user) {
  return user == 0 || user == ::geteuid();
}

bool ownedByUsOrRoot(const struct stat& status) {
  return trustedUser(status.st_uid);
}

// Whether a user other than this one and root may belong to `group`: a member that it names, or a
// user whose own group it is. A group that cannot be looked up may hold anyone.
bool othersMayBeInGroup(gid_t group) {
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
        known == nullptr || !trustedUser(known->pw_uid)) {
      return true;
    }
  }
  // The user private group of a desktop's umask 002 has none but its user.
  bool others = false;
  ::setpwent();
  while (const struct passwd* user = ::getpwent()) {
    if (user->pw_gid == group && !trustedUser(user->pw_uid)) {
      others = true;
      break;
    }
  }
  ::endpwent();
  return others;
}

// One entry of a POSIX access ACL.
struct AclEntry {
  std::uint16_t tag;
  std::uint16_t permissions;
  std::uint32_t id;
};

// An entry's access ACL beyond its mode bits: empty when it has none (the mode bits are then the
// whole of it), absent when it cannot be read.
using AccessAcl = std::optional<std::vector<AclEntry>>;

#if defined(__linux__)

// The kernel's own form of the ACL (the system.posix_acl_access attribute), read with lgetxattr
// or fgetxattr rather than libacl: its acl_get_file follows a link, so between the lstat and the
// read a link put in place could answer for another entry, and its acl_get_fd needs a descriptor
// that a folder without read permission or a FIFO cannot give without harm. The format is the
// kernel's stable interface, declared in <linux/posix_acl_xattr.h>.
template <typename Get>
AccessAcl readAcl(Get get) {
  std::vector<char> bytes;
  for (int attempt = 0; attempt < 4; ++attempt) {
    const ssize_t size = get(nullptr, 0);
    if (size < 0) {
      // None set, or a file system without ACLs: the mode bits say it all.
      if (errno == ENODATA || errno == ENOTSUP || errno == EOPNOTSUPP) {
        return std::vector<AclEntry>();
      }
      return std::nullopt;
    }
    bytes.resize(static_cast<std::size_t>(size));
    const ssize_t got = get(bytes.data(), bytes.size());
    if (got >= 0) {
      bytes.resize(static_cast<std::size_t>(got));
      break;
    }
    if (errno != ERANGE) {  // grown meanwhile: ask again
      return std::nullopt;
    }
    bytes.clear();
  }
  posix_acl_xattr_header header{};
  if (bytes.size() < sizeof header ||
      (bytes.size() - sizeof header) % sizeof(posix_acl_xattr_entry) != 0) {
    return std::nullopt;
  }
  std::memcpy(&header, bytes.data(), sizeof header);
  if (le32toh(header.a_version) != POSIX_ACL_XATTR_VERSION) {
    return std::nullopt;
  }
  std::vector<AclEntry> entries;
  for (std::size_t at = sizeof header; at < bytes.size(); at += sizeof(posix_acl_xattr_entry)) {
    posix_acl_xattr_entry entry{};
    std::memcpy(&entry, bytes.data() + at, sizeof entry);
    entries.push_back({le16toh(entry.e_tag), le16toh(entry.e_perm), le32toh(entry.e_id)});
  }
  return entries;
}

constexpr const char* kAclName = "system.posix_acl_access";

AccessAcl accessAcl(const fs::path& entry) {
  return readAcl([&](void* buffer, std::size_t size) {
    return ::lgetxattr(entry.c_str(), kAclName, buffer, size);
  });
}

AccessAcl accessAcl(int descriptor) {
  return readAcl([&](void* buffer, std::size_t size) {
    return ::fgetxattr(descriptor, kAclName, buffer, size);
  });
}

// Whether the ACL grants any of `wanted` to anyone but this user and root (the owner is judged
// apart, and "other:" is the mode's other bits).
bool aclGrantsOthers(const struct stat& status, const std::vector<AclEntry>& entries,
                     unsigned wanted) {
  unsigned mask = 07;
  for (const auto& entry : entries) {
    if (entry.tag == ACL_MASK) {
      mask = entry.permissions;
    }
  }
  for (const auto& entry : entries) {
    const bool granted = (entry.permissions & mask & wanted) != 0;
    switch (entry.tag) {
      case ACL_USER_OBJ:
      case ACL_MASK:
      case ACL_OTHER:
        break;
      case ACL_USER:
        if (granted && !trustedUser(entry.id)) {
          return true;
        }
        break;
      case ACL_GROUP_OBJ:
        if (granted && othersMayBeInGroup(status.st_gid)) {
          return true;
        }
        break;
      case ACL_GROUP:
        if (granted && othersMayBeInGroup(entry.id)) {
          return true;
        }
        break;
      default:
        return true;  // a kind of entry that this launcher does not know
    }
  }
  return false;
}

#else

// macOS has ACLs of its own kind (acl_get_link_np, extended entries), which are not read: there
// the rule stands on the mode bits alone.
AccessAcl accessAcl(const fs::path&) {
  return std::vector<AclEntry>();
}

AccessAcl accessAcl(int) {
  return std::vector<AclEntry>();
}

bool aclGrantsOthers(const struct stat&, const std::vector<AclEntry>&, unsigned) {
  return false;
}

#endif

// Whether anyone but this user and root is granted any of `wanted` by the mode bits and the ACL
// of an entry (not its owner: that is judged apart).
bool grantsOthers(const struct stat& status, const AccessAcl& acl, unsigned wanted) {
  if (!acl) {
    return true;
  }
  if ((status.st_mode & wanted) != 0) {  // "other", which no mask limits
    return true;
  }
  if (acl->empty()) {
    return ((status.st_mode >> 3) & wanted) != 0 && othersMayBeInGroup(status.st_gid);
  }
  // The mode's group bits are the mask now; what the owning group has is in the ACL.
  return aclGrantsOthers(status, *acl, wanted);
}

// Deep enough for any chain of links that the system itself would follow.
constexpr int kLongestChain = 40;

// Where the chain of links from `entry` ends, when every link on it is this user's or root's.
std::optional<fs::path> chainEnd(const fs::path& entry) {
  fs::path current = entry;
  for (int hop = 0; hop <= kLongestChain; ++hop) {
    struct stat status {};
    if (::lstat(current.c_str(), &status) != 0) {
      return std::nullopt;
    }
    if (!S_ISLNK(status.st_mode)) {
      return current;
    }
    if (!ownedByUsOrRoot(status)) {
      return std::nullopt;
    }
    std::error_code ec;
    const fs::path target = fs::read_symlink(current, ec);
    if (ec) {
      return std::nullopt;
    }
    current = target.is_absolute() ? target : current.parent_path() / target;
  }
  return std::nullopt;
}

OthersMay judge(const struct stat& status, const AccessAcl& acl) {
  if (!ownedByUsOrRoot(status)) {
    return OthersMay::change;
  }
  if (!grantsOthers(status, acl, kWrite)) {
    return OthersMay::nothing;
  }
  return S_ISDIR(status.st_mode) && (status.st_mode & S_ISVTX) != 0 ? OthersMay::addEntries
                                                                    : OthersMay::change;
}

// The folder that holds `entry` as a path names it.
fs::path holder(const fs::path& entry) {
  const fs::path parent = entry.parent_path();
  return parent.empty() ? fs::path(".") : parent;
}

std::optional<fs::path> linkOthersCanTurn(const fs::path& path, int depth) {
  if (depth > kLongestChain) {
    return path;
  }
  fs::path current;
  for (const auto& part : path) {
    current /= part;
    struct stat status {};
    if (::lstat(current.c_str(), &status) != 0) {
      return std::nullopt;  // nothing there yet, so no link to turn
    }
    if (!S_ISLNK(status.st_mode)) {
      continue;
    }
    // In a sticky folder only the link's owner, checked here, could replace it.
    if (!ownedByUsOrRoot(status) || whatOthersMay(holder(current)) == OthersMay::change) {
      return current;
    }
    std::error_code ec;
    const fs::path target = fs::read_symlink(current, ec);
    if (ec) {
      return current;
    }
    if (auto turned = linkOthersCanTurn(
            target.is_absolute() ? target : current.parent_path() / target, depth + 1)) {
      return turned;
    }
  }
  return std::nullopt;
}

}  // namespace

OthersMay whatOthersMay(const fs::path& entry) {
  const auto end = chainEnd(entry);
  struct stat status {};
  if (!end || ::lstat(end->c_str(), &status) != 0) {
    return OthersMay::change;
  }
  return judge(status, accessAcl(*end));
}

OthersMay whatOthersMay(int descriptor) {
  struct stat status {};
  if (::fstat(descriptor, &status) != 0) {
    return OthersMay::change;
  }
  return judge(status, accessAcl(descriptor));
}

bool othersMayLookInto(const fs::path& folder) {
  const auto end = chainEnd(folder);
  struct stat status {};
  return !end || ::lstat(end->c_str(), &status) != 0 || !ownedByUsOrRoot(status) ||
         grantsOthers(status, accessAcl(*end), kRead | kSearch);
}

std::optional<fs::path> linkOthersCanTurn(const fs::path& path) {
  return linkOthersCanTurn(path, 0);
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
    // In a sticky folder only an entry's owner (root or this user, checked next) can replace it.
    if (::lstat(current.c_str(), &status) != 0 || !S_ISDIR(status.st_mode) ||
        whatOthersMay(current) == OthersMay::change) {
      return current;
    }
  }
  return std::nullopt;
}

bool isOwnClosedFolder(const fs::path& folder) {
  struct stat status {};
  return ::stat(folder.c_str(), &status) == 0 && S_ISDIR(status.st_mode) &&
         status.st_uid == ::geteuid() && whatOthersMay(folder) == OthersMay::nothing;
}

std::optional<fs::path> exposedWayTo(const fs::path& folder) {
  fs::path existing = folder;
  struct stat status {};
  while (::lstat(existing.c_str(), &status) != 0) {
    const fs::path parent = existing.parent_path();
    if (parent.empty() || parent == existing) {
      return std::nullopt;
    }
    existing = parent;
  }
  if (auto link = linkOthersCanTurn(existing)) {
    return link;
  }
  if (::stat(existing.c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) {
    return std::nullopt;
  }
  return folderOthersCanChange(existing);
}

}  // namespace quillfen
