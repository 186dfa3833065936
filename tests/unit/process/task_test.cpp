#include "core/process/task.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <atomic>
#include <mutex>
#include <thread>

#include "core/emulator/emulator_error_line.h"
#include "tests/support/test_support.h"

namespace quillfen {
namespace {

namespace fs = std::filesystem;
using testing::standInEmulator;
using testing::standInRuns;
using testing::TempFolder;
using testing::waitFor;

// The grace period of the tests that wait it out.
constexpr std::chrono::milliseconds kShortGrace{300};

class TaskTest : public ::testing::Test {
 protected:
  void SetUp() override { environment_.set("QLF_STANDIN_DIR", records().string()); }
  void TearDown() override {
    testing::killStandIns(records());
    EXPECT_TRUE(waitFor([] { return testing::zombieChildren().empty(); }));
  }
  fs::path records() const { return folder_.path() / "records"; }

  // Counts handler calls and remembers the thread that made them.
  struct HandlerLog {
    std::mutex mutex;
    int calls = 0;
    std::thread::id thread;
    ExitOutcome outcome;
    int count() {
      std::lock_guard lock(mutex);
      return calls;
    }
    ExitOutcome last() {
      std::lock_guard lock(mutex);
      return outcome;
    }
  };
  Task::TerminationHandler handlerFor(const std::shared_ptr<HandlerLog>& log) {
    return [log](const ExitOutcome& outcome) {
      std::lock_guard lock(log->mutex);
      ++log->calls;
      log->thread = std::this_thread::get_id();
      log->outcome = outcome;
    };
  }

  TempFolder folder_;
  testing::ScopedEnvironment environment_;
};

TEST_F(TaskTest, PassesEachArgumentAsItIs) {
  const std::vector<std::string> arguments{"-conf",      "/a folder/with blanks/dosbox-x.conf",
                                           "",           "quote\" and 'single'",
                                           "$HOME",      "new\nline",
                                           "; rm -rf /", "Zoë × —"};
  Task task;
  task.setExecutable(standInEmulator(), testing::startFailure());
  task.setArguments(arguments);
  ASSERT_TRUE(task.launch());
  ASSERT_TRUE(waitFor([&] { return standInRuns(records()).size() == 1; }));
  EXPECT_EQ(standInRuns(records())[0].arguments(), arguments);
  EXPECT_EQ(standInRuns(records())[0].pid, task.processIdentifier());
  task.terminate(testing::kChildGrace);
}

TEST_F(TaskTest, RunsUntilTerminatedThenCallsTheHandlerOnceOnItsOwnThread) {
  auto log = std::make_shared<HandlerLog>();
  Task task;
  task.setExecutable(standInEmulator(), testing::startFailure());
  task.setTerminationHandler(handlerFor(log));
  ASSERT_TRUE(task.launch());
  ASSERT_TRUE(waitFor([&] { return standInRuns(records()).size() == 1; }));
  EXPECT_TRUE(task.isRunning());
  EXPECT_EQ(log->count(), 0);

  task.terminate(testing::kChildGrace);
  ASSERT_TRUE(waitFor([&] { return log->count() == 1; }));
  EXPECT_FALSE(task.isRunning());
  EXPECT_TRUE(standInRuns(records())[0].terminated());
  EXPECT_NE(log->thread, std::this_thread::get_id());
  // Reaped: no zombie is left, and a late terminate() has nobody to signal.
  EXPECT_TRUE(testing::processGone(task.processIdentifier()));
  task.terminate(testing::kChildGrace);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(log->count(), 1);
}

TEST_F(TaskTest, NoticesEveryKindOfEndAndTellsHowItEnded) {
  struct Case {
    const char* mode;
    bool signalled;
    int code;
  };
  for (const Case& c :
       {Case{"exit", false, 0}, Case{"exit-code=3", false, 3}, Case{"crash", true, SIGSEGV}}) {
    environment_.set("QLF_STANDIN_MODE", c.mode);
    auto log = std::make_shared<HandlerLog>();
    Task task;
    task.setExecutable(standInEmulator(), testing::startFailure());
    task.setTerminationHandler(handlerFor(log));
    ASSERT_TRUE(task.launch()) << c.mode;
    ASSERT_TRUE(waitFor([&] { return log->count() == 1; })) << c.mode;
    EXPECT_FALSE(task.isRunning()) << c.mode;
    EXPECT_TRUE(testing::processGone(task.processIdentifier())) << c.mode;
    EXPECT_EQ(log->last().signalled, c.signalled) << c.mode;
    EXPECT_EQ(log->last().code, c.code) << c.mode;
    EXPECT_FALSE(log->last().requested) << c.mode;
  }
}

// Stop must stop: a child that ignores SIGTERM (DOSBox-X while its mapper is open) is killed at
// the end of its grace period, also when the Task has gone meanwhile.
TEST_F(TaskTest, AChildThatIgnoresSigtermIsKilledAfterItsGracePeriod) {
  environment_.set("QLF_STANDIN_MODE", "ignore-term");
  for (const bool keepTask : {true, false}) {
    SCOPED_TRACE(keepTask ? "task kept" : "task gone");
    fs::remove_all(records());
    auto log = std::make_shared<HandlerLog>();
    auto task = std::make_unique<Task>();
    task->setExecutable(standInEmulator(), testing::startFailure());
    task->setTerminationHandler(handlerFor(log));
    ASSERT_TRUE(task->launch());
    ASSERT_TRUE(waitFor([&] { return standInRuns(records()).size() == 1; }));
    const pid_t pid = task->processIdentifier();
    const auto asked = std::chrono::steady_clock::now();
    task->terminate(kShortGrace);
    // It returned at once, and the child ignored the request.
    EXPECT_TRUE(task->isRunning());
    if (!keepTask) {
      task.reset();
    }
    ASSERT_TRUE(waitFor([&] { return log->count() == 1; }));
    EXPECT_GE(std::chrono::steady_clock::now() - asked, kShortGrace);
    EXPECT_TRUE(log->last().signalled);
    EXPECT_EQ(log->last().code, SIGKILL);
    EXPECT_TRUE(log->last().requested);
    EXPECT_TRUE(testing::processGone(pid));
  }
}

// The emulator started through a wrapper script that does not exec: terminate() ends what the
// child started too (the whole process group), also what ignores SIGTERM, and the end is told
// only once all of it has ended.
TEST_F(TaskTest, TerminateEndsWhatTheChildStartedToo) {
  const fs::path wrapper = folder_.path() / "wrapper";
  testing::writeFile(wrapper, "#!/bin/sh\n\"" + standInEmulator().string() + "\" \"$@\"\necho\n");
  testing::makeExecutable(wrapper);
  for (const char* mode : {"run", "ignore-term"}) {
    SCOPED_TRACE(mode);
    fs::remove_all(records());
    environment_.set("QLF_STANDIN_MODE", mode);
    auto log = std::make_shared<HandlerLog>();
    Task task;
    task.setExecutable(wrapper, testing::startFailure());
    task.setTerminationHandler(handlerFor(log));
    ASSERT_TRUE(task.launch());
    ASSERT_TRUE(waitFor([&] { return standInRuns(records()).size() == 1; }));
    const auto inner = standInRuns(records())[0];
    ASSERT_NE(inner.pid, task.processIdentifier());
    task.terminate(kShortGrace);
    ASSERT_TRUE(waitFor([&] { return log->count() == 1; }))
        << "the wrapper " << (testing::processGone(task.processIdentifier()) ? "ended" : "runs");
    EXPECT_TRUE(log->last().requested);
    // Once told, nothing of it runs (the inner one may still wait for its parent to reap it).
    EXPECT_TRUE(testing::processGone(inner.pid) || testing::isZombie(inner.pid))
        << "the wrapped emulator outlived Stop";
  }
}

// What the child writes to its standard error still reaches this process's own, and its last
// line comes with its end.
TEST_F(TaskTest, TheLastLineOfTheChildsErrorOutputComesWithItsEnd) {
  environment_.set("QLF_STANDIN_MODE", "exit-code=1");
  environment_.set("QLF_STANDIN_SAY", "E_Exit: Can't init SDL x11 not available  ");
  const fs::path errors = folder_.path() / "stderr";
  auto log = std::make_shared<HandlerLog>();
  {
    testing::StandardErrorToFile redirect(errors);
    Task task;
    task.setExecutable(standInEmulator(), testing::startFailure());
    task.setTerminationHandler(handlerFor(log));
    task.setErrorLineFilter(emulatorErrorLine);
    ASSERT_TRUE(task.launch());
    ASSERT_TRUE(waitFor([&] { return log->count() == 1; }));
  }
  EXPECT_EQ(log->last().code, 1);
  EXPECT_EQ(log->last().lastErrorLine, "E_Exit: Can't init SDL x11 not available");
  EXPECT_NE(testing::readFile(errors).find("E_Exit: Can't init SDL x11 not available  \n"),
            std::string::npos);
}

// An emulator's output is the game's to shape (a file name that it logs): nothing that it writes
// may reorder the status sentence around the reason, forge a second line into it, or draw over
// it. Each as the attack wrote it.
TEST_F(TaskTest, TheKeptLineCannotReorderOrForgeTheStatus) {
  environment_.set("QLF_STANDIN_MODE", "exit-code=1");
  const std::pair<const char*, const char*> cases[] = {
      // An override inside an override: one pass that takes out the inner one would join the
      // outer one's bytes into U+202E.
      {"E_Exit: Cannot open \xE2\xE2\x80\xAA\x80\xAE"
       "ELIF.TXT",
       "E_Exit: Cannot open \uFFFD\uFFFD\uFFFD"
       "ELIF.TXT"},
      {"E_Exit: a\u202E\u2066b\u2069\u202C\u200E\u200F\u061C c", "E_Exit: ab c"},
      // A carriage return ends the line; what follows is a line of its own, and no reason.
      {"E_Exit: Cannot open der\rRunning at 2\u00D7 \u2014 play in the game window.",
       "E_Exit: Cannot open der"},
      {"E_Exit: m\x1B[13]\x07\x7F\u0085\u009B"
       "31m \u2028x\u2029y\tz",
       "E_Exit: m[13] 31m x y z"},
  };
  for (const auto& [said, kept] : cases) {
    SCOPED_TRACE(said);
    environment_.set("QLF_STANDIN_SAY", said);
    auto log = std::make_shared<HandlerLog>();
    testing::StandardErrorToFile redirect(folder_.path() / "stderr");
    Task task;
    task.setExecutable(standInEmulator(), testing::startFailure());
    task.setTerminationHandler(handlerFor(log));
    task.setErrorLineFilter(emulatorErrorLine);
    ASSERT_TRUE(task.launch());
    ASSERT_TRUE(waitFor([&] { return log->count() == 1; }));
    EXPECT_EQ(log->last().lastErrorLine, kept);
  }
}

TEST_F(TaskTest, DestroyingATaskLeavesItsChildRunningAndStillReapsIt) {
  auto log = std::make_shared<HandlerLog>();
  pid_t pid = -1;
  {
    Task task;
    task.setExecutable(standInEmulator(), testing::startFailure());
    task.setTerminationHandler(handlerFor(log));
    ASSERT_TRUE(task.launch());
    pid = task.processIdentifier();
  }
  ASSERT_TRUE(waitFor([&] { return standInRuns(records()).size() == 1; }));
  EXPECT_FALSE(testing::processGone(pid));
  ::kill(pid, SIGTERM);
  ASSERT_TRUE(waitFor([&] { return log->count() == 1; }));
  EXPECT_TRUE(waitFor([&] { return testing::processGone(pid); }));
}

TEST_F(TaskTest, StartsThatTheSystemRefusesFailWithItsOwnError) {
  const fs::path folder = folder_.path();
  testing::writeFile(folder / "not-executable", "#!/bin/sh\n");
  testing::writeFile(folder / "not-a-program", "just text, no interpreter line\n");
  testing::makeExecutable(folder / "not-a-program");
  fs::create_directories(folder / "a-folder");
  struct Case {
    fs::path executable;
    int errnum;
  };
  const Case cases[] = {
      {folder / "missing", ENOENT},
      {folder / "not-executable", EACCES},
      {folder / "not-a-program", ENOEXEC},
      {folder / "a-folder", EACCES},
  };
  for (const auto& c : cases) {
    auto log = std::make_shared<HandlerLog>();
    Task task;
    // In the caller's words, with the system's reason after them.
    task.setExecutable(c.executable,
                       Message("Cannot start {path}").with("path", c.executable.string()));
    task.setTerminationHandler(handlerFor(log));
    const auto launched = task.launch();
    ASSERT_FALSE(launched) << c.executable;
    EXPECT_EQ(launched.error().code, std::error_code(c.errnum, std::generic_category()))
        << c.executable;
    EXPECT_EQ(launched.error().description(),
              "Cannot start " + c.executable.string() + ": " + strerror(c.errnum));
    EXPECT_FALSE(task.isRunning());
    task.terminate(testing::kChildGrace);
    EXPECT_EQ(log->count(), 0);
  }
}

TEST_F(TaskTest, ManyChildrenLeaveNoThreadDescriptorOrZombieBehind) {
  environment_.set("QLF_STANDIN_MODE", "exit");
  environment_.unset("QLF_STANDIN_DIR");
  const int threadsBefore = testing::threadCountBeforeTheTest();
  const int descriptorsBefore = testing::openDescriptorCount();
  auto log = std::make_shared<HandlerLog>();
  constexpr int kChildren = 200;
  for (int i = 0; i < kChildren; ++i) {
    Task task;
    task.setExecutable(standInEmulator(), testing::startFailure());
    task.setTerminationHandler(handlerFor(log));
    ASSERT_TRUE(task.launch());
  }
  ASSERT_TRUE(waitFor([&] { return log->count() == kChildren; }));
  EXPECT_TRUE(waitFor([&] { return testing::threadCount() == threadsBefore; }))
      << testing::threadCount() << " threads, " << threadsBefore << " before";
  EXPECT_EQ(testing::openDescriptorCount(), descriptorsBefore);
  EXPECT_TRUE(testing::zombieChildren().empty());
}

}  // namespace
}  // namespace quillfen
