#include "platform/linux/engine_version.h"

#include <gtest/gtest.h>
#include <sys/types.h>

#include <chrono>

#include "tests/support/launcher_install.h"

namespace quillfen {
namespace {

namespace fs = std::filesystem;
using testing::readFile;
using testing::waitFor;
using testing::writeFile;

// An engine that never answers `quillfen --version` and leaves a program of its own behind: the
// question gives it 2 s and ends all that it started.
TEST(EngineVersion, AnEngineThatNeverAnswersIsEndedWithItsGroupWellWithinItsDeadline) {
  testing::LauncherInstall install;
  const fs::path engine = install.root() / "silent-engine";
  const fs::path childFile = install.root() / "child";
  writeFile(engine,
            "#!/bin/sh\nsleep 600 &\necho $! > \"" + childFile.string() + "\"\nexec sleep 600\n");
  fs::permissions(engine, fs::perms(0755));
  const auto asked = std::chrono::steady_clock::now();
  EXPECT_EQ(linux_platform::engineVersionLine(engine), std::nullopt);
  // Well under the 10 s that it used to wait, whatever the machine's load.
  EXPECT_LT(std::chrono::steady_clock::now() - asked, std::chrono::seconds(8));
  ASSERT_TRUE(fs::exists(childFile));
  const pid_t child = static_cast<pid_t>(std::stol(readFile(childFile)));
  EXPECT_TRUE(waitFor([&] { return testing::processGone(child) || testing::isZombie(child); }))
      << "the engine's own child outlived the question";
}

}  // namespace
}  // namespace quillfen
