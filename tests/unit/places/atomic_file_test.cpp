#include "core/places/atomic_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <functional>

#include "tests/support/fault_install.h"

namespace quillfen {
namespace {

namespace fs = std::filesystem;
using testing::FaultInstall;

// Under `ulimit -f 0` the configuration cannot be written: the start says so with the system's
// reason, the launcher lives on, and no temporary file is left behind.
TEST(AtomicFile, AFileSizeLimitFailsTheStartWithItsReasonAndLeavesNoTemporary) {
  FaultInstall install;
  const auto output = install.runProbe({"file-limit=0", "play", "index"});
  EXPECT_EQ(output.exitStatus, 0) << output.text;
  EXPECT_EQ(output.lastStatus(), "Launch failed: Cannot write " + install.configFile().string() +
                                     ": " + std::strerror(EFBIG))
      << output.text;
  EXPECT_NE(output.text.find("index: "), std::string::npos) << "it did not go on";
  EXPECT_EQ(testing::standInRuns(install.records()).size(), 0u);
  for (const auto& name : testing::entryNames(install.supportFolder())) {
    EXPECT_TRUE(name == "captures" || name == "drive-c" || name == "save") << name;
  }
}

// Beside the target, whatever befalls the write: the complete new contents (in the file's old
// mode), or the old entry as it was; never a temporary left over.
TEST(AtomicFile, ReadersSeeTheOldOrTheWholeNewFileAndNoTemporaryStays) {
  const mode_t mask = ::umask(022);
  ::umask(mask);
  const fs::perms fresh = fs::perms(0666 & ~mask);
  const struct {
    const char* name;
    // Makes what is at the target before the write.
    std::function<void(const fs::path&)> arrange;
    Durability durability;
    bool written;
    fs::perms mode;  // of the file written
  } cases[] = {
      {"no file yet", [](const fs::path&) {}, Durability::flushed, true, fresh},
      {"a private file",
       [](const fs::path& target) {
         testing::writeFile(target, "old");
         fs::permissions(target, fs::perms(0600));
       },
       Durability::flushed, true, fs::perms(0600)},
      {"a file replaced only", [](const fs::path& target) { testing::writeFile(target, "old"); },
       Durability::replaceOnly, true, fresh},
      {"a folder in the way",
       [](const fs::path& target) { fs::create_directories(target / "kept"); }, Durability::flushed,
       false, fs::perms::none},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing::TempFolder folder;
    const fs::path target = folder.path() / "dosbox-x.conf";
    c.arrange(target);
    const auto written = writeFileAtomically(target, "new\ncontents\n", c.durability);
    EXPECT_EQ(static_cast<bool>(written), c.written);
    if (c.written) {
      EXPECT_EQ(testing::readFile(target), "new\ncontents\n");
      EXPECT_EQ(fs::status(target).permissions() & fs::perms::all, c.mode);
    } else {
      EXPECT_EQ(written.error().code.category(), std::generic_category());
      EXPECT_TRUE(fs::is_directory(target / "kept"));
    }
    EXPECT_EQ(testing::entryNames(folder.path()), std::vector<std::string>{"dosbox-x.conf"});
  }
}

}  // namespace
}  // namespace quillfen
