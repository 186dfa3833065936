// A child's standard error and output as the tee passes them on: into a bounded log, and the last
// line that a filter keeps. Each with the stand-in as the child.
#include "core/process/error_output_tee.h"

#include <fcntl.h>
#include <gtest/gtest.h>

#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/process/task.h"
#include "tests/support/test_support.h"

namespace quillfen {
namespace {

namespace fs = std::filesystem;
using testing::readFile;
using testing::TempFolder;
using testing::waitFor;

const std::string kCut = "\n[The rest of this start's output is left out.]\n";

class ErrorOutputTeeTest : public ::testing::Test {
 protected:
  void SetUp() override { environment_.set("QLF_STANDIN_MODE", "exit"); }

  // Runs the stand-in to its end with `setUp` applied to its task; answers its outcome.
  std::optional<ExitOutcome> run(const std::function<void(Task&)>& setUp) {
    struct Ended {
      std::mutex mutex;
      std::optional<ExitOutcome> outcome;
    };
    auto ended = std::make_shared<Ended>();
    Task task;
    task.setExecutable(testing::standInEmulator(), testing::startFailure());
    task.setTerminationHandler([ended](const ExitOutcome& outcome) {
      std::lock_guard lock(ended->mutex);
      ended->outcome = outcome;
    });
    setUp(task);
    EXPECT_TRUE(task.launch());
    const auto done = [&] {
      std::lock_guard lock(ended->mutex);
      return ended->outcome.has_value();
    };
    EXPECT_TRUE(waitFor(done)) << "the stand-in's end was never told";
    std::lock_guard lock(ended->mutex);
    return ended->outcome;
  }

  FileDescriptor openLog() const {
    return FileDescriptor(::open(log().c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
  }
  fs::path log() const { return folder_.path() / "dosbox.log"; }

  TempFolder folder_;
  testing::ScopedEnvironment environment_;
};

// Standard error first, then standard output, as the child wrote them: 6 + 7 + 8 = 21 bytes.
TEST_F(ErrorOutputTeeTest, TheLogHoldsBothStreamsInOrderUpToItsLimitAndSaysWhenItCutsThem) {
  environment_.set("QLF_STANDIN_SAY", "first\nsecond");
  environment_.set("QLF_STANDIN_PRINT", "printed");
  const struct {
    std::size_t limit;
    std::string logged;
  } cases[] = {
      {1 << 20, "first\nsecond\nprinted\n"},
      {22, "first\nsecond\nprinted\n"},
      {6, "first\n" + kCut},
      {9, "first\nsec" + kCut},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.limit);
    const auto outcome = run([&](Task& task) { task.setErrorLog(openLog(), c.limit); });
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->code, 0);
    EXPECT_EQ(readFile(log()), c.logged);
  }
}

// Only what the filter keeps can become the reason, as the filter shaped it, the last such line
// winning; a line is looked at up to its first kLongestReadLine bytes.
TEST_F(ErrorOutputTeeTest, TheLastLineThatTheFilterKeepsIsTheOneTold) {
  const ErrorLineFilter keepK = [](std::string_view line) -> std::optional<std::string> {
    if (!line.starts_with("k")) {
      return std::nullopt;
    }
    return "<" + std::string(line) + ">";
  };
  const std::string longLine(ErrorOutputTee::kLongestReadLine + 100, 'k');
  const struct {
    const char* name;
    std::string said;
    ErrorLineFilter filter;
    std::string told;
  } cases[] = {
      {"the last kept line", "k one\nother\nk two\nlast", keepK, "<k two>"},
      {"no line kept", "one\ntwo", keepK, ""},
      {"no filter", "k one\nk two", {}, ""},
      {"a long line", "k one\n" + longLine, keepK,
       "<" + longLine.substr(0, ErrorOutputTee::kLongestReadLine) + ">"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    environment_.set("QLF_STANDIN_SAY", c.said);
    const auto outcome = run([&](Task& task) {
      task.setErrorLog(openLog(), 1 << 20);
      task.setErrorLineFilter(c.filter);
    });
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->lastErrorLine, c.told);
    // The log keeps every line whole, whatever was kept.
    EXPECT_EQ(readFile(log()), c.said + "\n");
  }
}

// A watcher is told every line as it comes, in order (a carriage return ends one too, and a long
// one is told up to its first kLongestReadLine bytes), and all of them before the end is told.
TEST_F(ErrorOutputTeeTest, AWatcherIsToldEveryLineInOrderBeforeTheEnd) {
  const std::string longLine(ErrorOutputTee::kLongestReadLine + 100, 'w');
  environment_.set("QLF_STANDIN_SAY", "one\r\ntwo\n\nLOG: three\n" + longLine);
  environment_.set("QLF_STANDIN_PRINT", "printed");
  const std::vector<std::string> expected{
      "one",    "", "two", "", "LOG: three", longLine.substr(0, ErrorOutputTee::kLongestReadLine),
      "printed"};
  struct Watched {
    std::mutex mutex;
    std::vector<std::string> lines;
    std::optional<std::vector<std::string>> atTheEnd;
  };
  for (const bool logged : {true, false}) {
    SCOPED_TRACE(logged ? "with a log" : "without a log");
    auto watched = std::make_shared<Watched>();
    Task task;
    task.setExecutable(testing::standInEmulator(), testing::startFailure());
    if (logged) {
      task.setErrorLog(openLog(), 1 << 20);
    }
    task.setErrorLineWatcher([watched](std::string_view line) {
      std::lock_guard lock(watched->mutex);
      watched->lines.emplace_back(line);
    });
    task.setTerminationHandler([watched](const ExitOutcome&) {
      std::lock_guard lock(watched->mutex);
      watched->atTheEnd = watched->lines;
    });
    ASSERT_TRUE(task.launch());
    ASSERT_TRUE(task.waitUntilEnded(testing::kEventDeadline))
        << "the stand-in's end was never told";
    std::lock_guard lock(watched->mutex);
    ASSERT_TRUE(watched->atTheEnd.has_value());
    // Without a log, standard output is the launcher's own and not looked at.
    std::vector<std::string> told = expected;
    if (!logged) {
      told.pop_back();
    }
    EXPECT_EQ(*watched->atTheEnd, told);
    EXPECT_EQ(watched->lines, told);
  }
}

}  // namespace
}  // namespace quillfen
