// What in a support folder is named as a lock file is and is none of the player's, which a start
// leaves alone and the status names.
#include "core/places/odd_lock_entries.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>

#include "tests/support/fault_install.h"
#include "tests/support/test_support.h"

namespace quillfen {
namespace {

namespace fs = std::filesystem;
using testing::kUnprivilegedId;
using testing::writeFile;

TEST(OddLockEntries, OnlyThePlayersOwnRegularFilesAreLockFiles) {
  struct Case {
    const char* name;
    bool needsRoot;
    // Makes the entry `entry` (the folder also holds `elsewhere`, a file of the player's).
    std::function<void(const fs::path& entry, const fs::path& elsewhere)> make;
    bool odd;
  };
  const Case cases[] = {
      {"a lock file of the player's", false,
       [](const fs::path& entry, const fs::path&) { writeFile(entry, "1 2\n"); }, false},
      {"an empty one", false, [](const fs::path& entry, const fs::path&) { writeFile(entry, ""); },
       false},
      {"another user's file", true,
       [](const fs::path& entry, const fs::path&) {
         writeFile(entry, "1 2\n");
         ASSERT_EQ(::chown(entry.c_str(), kUnprivilegedId, kUnprivilegedId), 0);
       },
       true},
      {"a folder", false,
       [](const fs::path& entry, const fs::path&) { fs::create_directory(entry); }, true},
      {"a link to a lock file of the player's", false,
       [](const fs::path& entry, const fs::path& elsewhere) {
         fs::create_symlink(elsewhere, entry);
       },
       true},
      {"a dangling link", false,
       [](const fs::path& entry, const fs::path& elsewhere) {
         fs::create_symlink(elsewhere / "none", entry);
       },
       true},
      {"a FIFO", false,
       [](const fs::path& entry, const fs::path&) { ASSERT_EQ(::mkfifo(entry.c_str(), 0600), 0); },
       true},
      {"a socket", false,
       [](const fs::path& entry, const fs::path&) {
         const int socket = testing::listeningSocketAt(entry);
         ASSERT_GE(socket, 0);
         ::close(socket);
       },
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.needsRoot && ::geteuid() != 0) {
      continue;  // only root can give a file to another user
    }
    const testing::TempFolder folder;
    const fs::path elsewhere = folder.path() / "elsewhere";
    writeFile(elsewhere, "1 2\n");
    const fs::path entry = folder.path() / ".emulator-a1B2c3";
    c.make(entry, elsewhere);
    // Beside it, entries of other names, odd as they may be, are no matter.
    fs::create_directory(folder.path() / "emulator-x");
    fs::create_symlink(elsewhere, folder.path() / ".launch-lock");
    const auto odd = oddLockEntries(folder.path());
    EXPECT_EQ(odd, c.odd ? std::vector<fs::path>{entry} : std::vector<fs::path>{});
    // And it is still there, as it was.
    std::error_code ec;
    EXPECT_NE(fs::symlink_status(entry, ec).type(), fs::file_type::not_found);
  }
}

TEST(OddLockEntries, SeveralAreSortedAndAMissingFolderHasNone) {
  const testing::TempFolder folder;
  for (const char* name : {".emulator-c", ".emulator-a", ".emulator-b"}) {
    fs::create_directory(folder.path() / name);
  }
  writeFile(folder.path() / ".emulator-0", "");
  EXPECT_EQ(oddLockEntries(folder.path()),
            (std::vector<fs::path>{folder.path() / ".emulator-a", folder.path() / ".emulator-b",
                                   folder.path() / ".emulator-c"}));
  EXPECT_EQ(oddLockEntries(folder.path() / "none"), std::vector<fs::path>{});
}

}  // namespace
}  // namespace quillfen
