#include "platform/linux/engine_version.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/types.h>

#include <chrono>
#include <vector>

#include "tests/support/launcher_install.h"

namespace quillfen {
namespace {

namespace fs = std::filesystem;
using testing::readFile;
using testing::waitFor;
using testing::writeFile;

// A shell script as the engine.
fs::path engineScript(const fs::path& folder, const std::string& body) {
  const fs::path engine = folder / "engine";
  writeFile(engine, "#!/bin/sh\n" + body);
  fs::permissions(engine, fs::perms(0755));
  return engine;
}

// Each process that a script recorded in the files `records` has gone after the question
// (reaped, or a zombie whose parent has yet to reap it); one that is left is ended, so that a
// failure leaves nothing running.
void expectAllGone(const std::vector<fs::path>& records) {
  for (const auto& record : records) {
    ASSERT_TRUE(fs::exists(record)) << record << " was never written";
    const pid_t pid = static_cast<pid_t>(std::stol(readFile(record)));
    const bool gone = waitFor([&] { return testing::processGone(pid) || testing::isZombie(pid); });
    EXPECT_TRUE(gone) << "the engine's " << record.filename() << " (" << pid
                      << ") outlived the question";
    if (!gone) {
      ::kill(pid, SIGKILL);
    }
  }
}

// The start of an engine script that leaves three programs running and waits until each has
// written its pid into `folder`: a child in the engine's group, one in a session of its own, and
// one orphaned in another session (its parent has gone); none holds the engine's output.
std::string leavesThreeBehind(const fs::path& folder) {
  const std::string f = folder.string();
  return "sleep 600 >/dev/null 2>&1 & echo $! > '" + f + "/child'\n" +
         "setsid sh -c 'echo $$ > \"" + f + "/session\"; exec sleep 600' >/dev/null 2>&1 &\n" +
         "setsid sh -c 'sh -c \"echo \\$\\$ > " + f +
         "/orphan; exec sleep 600\" &' >/dev/null 2>&1 &\n" + "while [ ! -s '" + f +
         "/child' ] || [ ! -s '" + f + "/session' ] || [ ! -s '" + f +
         "/orphan' ]; do sleep 0.01; done\n";
}

// An engine that never answers `quillfen --version`: the question gives it 2 s and ends all that
// it started, also what left its group and its session.
TEST(EngineVersion, AnEngineThatNeverAnswersIsEndedWithAllThatItStarted) {
  testing::LauncherInstall install;
  const fs::path& root = install.root();
  const fs::path engine = engineScript(root, leavesThreeBehind(root) + "exec sleep 600\n");
  const auto asked = std::chrono::steady_clock::now();
  EXPECT_EQ(linux_platform::engineVersionLine(engine), std::nullopt);
  // Well under the 10 s that it used to wait, whatever the machine's load.
  EXPECT_LT(std::chrono::steady_clock::now() - asked, std::chrono::seconds(8));
  expectAllGone({root / "child", root / "session", root / "orphan"});
}

// One that answers and leaves programs running: its line is taken, and they are ended.
TEST(EngineVersion, AnEngineThatAnswersLeavesNothingRunning) {
  testing::LauncherInstall install;
  const fs::path& root = install.root();
  const fs::path engine =
      engineScript(root, leavesThreeBehind(root) + "echo 'DOSBox-X version 2026.08.02 SDL2'\n");
  EXPECT_EQ(linux_platform::engineVersionLine(engine), "DOSBox-X version 2026.08.02 SDL2");
  expectAllGone({root / "child", root / "session", root / "orphan"});
}

// The line reaches the player's terminal: cleaned as a status text is, no escape sequence, control
// or format character passes, and runs of blanks are one space.
TEST(EngineVersion, TheLineIsCleanedAsAStatusTextIs) {
  struct Case {
    const char* name;
    std::string printed;  // printf's format
    std::optional<std::string> line;
  };
  const Case cases[] = {
      {"a title and a screen clear", R"(\033]0;owned\007DOSBox-X version 2026.08.02\033[2J SDL2\n)",
       "]0;ownedDOSBox-X version 2026.08.02[2J SDL2"},
      {"120 spaces", "DOSBox-X version 1" + std::string(120, ' ') + "forged\\r\\n",
       "DOSBox-X version 1 forged"},
      {"format characters", R"(DOSBox-X\342\200\213 version\357\273\277 2\n)",
       "DOSBox-X version 2"},
      {"lines that are blank once cleaned", R"(\033\007\r\n\342\201\240\nDOSBox 0.74\n)",
       "DOSBox 0.74"},
      {"nothing but escapes", R"(\033\007\n)", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing::LauncherInstall install;
    const fs::path engine = engineScript(install.root(), "printf '" + c.printed + "'\n");
    EXPECT_EQ(linux_platform::engineVersionLine(engine), c.line);
  }
}

}  // namespace
}  // namespace quillfen
