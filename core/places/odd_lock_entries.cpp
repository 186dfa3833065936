#include "core/places/odd_lock_entries.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <system_error>

#include "core/places/emulator_lock.h"
#include "core/places/folder_trust.h"

namespace quillfen {

namespace fs = std::filesystem;

std::vector<fs::path> oddLockEntries(const fs::path& supportFolder) {
  std::vector<fs::path> odd;
  std::error_code ec;
  for (auto it = fs::directory_iterator(supportFolder, ec); !ec && it != fs::directory_iterator();
       it.increment(ec)) {
    const fs::path& path = it->path();
    if (!path.filename().string().starts_with(kEmulatorLockPrefix)) {
      continue;
    }
    // The entry itself, never what a link leads to; one that has gone meanwhile is no matter.
    struct stat status {};
    // A lock file is the player's own regular file that nobody else may change, as the start
    // takes it (emulator_lock.cpp).
    if (::lstat(path.c_str(), &status) != 0) {
      continue;
    }
    const bool suspect = !S_ISREG(status.st_mode) || status.st_uid != ::geteuid() ||
                         whatOthersMay(path) != OthersMay::nothing;
    // The rule counts an entry that has just gone as one it cannot vouch for: an ended
    // emulator's lock file, removed between the two looks, is none of these.
    if (suspect && ::lstat(path.c_str(), &status) == 0) {
      odd.push_back(path);
    }
  }
  std::sort(odd.begin(), odd.end());
  return odd;
}

}  // namespace quillfen
