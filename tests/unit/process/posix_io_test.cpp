// The system calls that every caller would otherwise wrap alike, each against a real pipe, child
// or signal: a signal in the middle of a call is retried past, and nothing is lost or doubled.
#include "core/process/posix_io.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "tests/support/test_support.h"

namespace quillfen {
namespace {

using testing::waitFor;

// SIGUSR1 handled without SA_RESTART for the life of the object, so that a blocking call that
// it interrupts fails with EINTR instead of going on by itself.
class InterruptingSignal {
 public:
  InterruptingSignal() {
    struct sigaction action {};
    action.sa_handler = [](int) { ++handled; };
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;
    ::sigaction(SIGUSR1, &action, &saved_);
  }
  // How many times the handler has run.
  static inline std::atomic<int> handled{0};
  InterruptingSignal(const InterruptingSignal&) = delete;
  InterruptingSignal& operator=(const InterruptingSignal&) = delete;
  ~InterruptingSignal() { ::sigaction(SIGUSR1, &saved_, nullptr); }

 private:
  struct sigaction saved_ {};
};

// Runs `call` on a thread of its own; once that thread sleeps in it, interrupts it.
class InterruptedCall {
 public:
  explicit InterruptedCall(std::function<void()> call)
      : thread_([this, call = std::move(call)] {
          number_ = testing::currentThreadNumber();
          call();
        }) {}
  InterruptedCall(const InterruptedCall&) = delete;
  InterruptedCall& operator=(const InterruptedCall&) = delete;
  ~InterruptedCall() {
    if (thread_.joinable()) {
      thread_.join();
    }
  }
  // Whether the thread was seen asleep in its call and the signal sent.
  ::testing::AssertionResult interrupt() {
    const bool asleep = waitFor([&] {
      const long number = number_.load();
      return number > 0 && testing::processState(static_cast<pid_t>(number)) == 'S';
    });
    if (!asleep) {
      return ::testing::AssertionFailure() << "the call never blocked";
    }
    const int before = InterruptingSignal::handled;
    ::pthread_kill(thread_.native_handle(), SIGUSR1);
    if (!waitFor([&] { return InterruptingSignal::handled > before; })) {
      return ::testing::AssertionFailure() << "the signal never reached the call";
    }
    return ::testing::AssertionSuccess();
  }
  void join() { thread_.join(); }

 private:
  std::atomic<long> number_{-1};
  std::thread thread_;
};

TEST(PosixIo, APipesEndsCloseOnExecAndCarryWhatIsWritten) {
  auto made = closeOnExecPipe();
  ASSERT_TRUE(made) << made.error().description();
  const Pipe pipe = std::move(made).value();
  EXPECT_NE(::fcntl(pipe.readEnd.get(), F_GETFD) & FD_CLOEXEC, 0);
  EXPECT_NE(::fcntl(pipe.writeEnd.get(), F_GETFD) & FD_CLOEXEC, 0);
  ASSERT_TRUE(writeAll(pipe.writeEnd.get(), "through"));
  char buffer[16] = {};
  EXPECT_EQ(readRetrying(pipe.readEnd.get(), buffer, sizeof buffer), 7);
  EXPECT_EQ(std::string(buffer), "through");
}

// A write that a signal interrupts before it has written anything, into a full pipe: every byte
// arrives once, in order.
TEST(PosixIo, AWriteInterruptedBeforeItWroteAnythingGoesOnAndLosesNothing) {
  if (testing::currentThreadNumber() < 0) {
    GTEST_SKIP() << "skipped: this system does not tell whether a thread sleeps";
  }
  InterruptingSignal signal;
  auto made = closeOnExecPipe();
  ASSERT_TRUE(made);
  const Pipe pipe = std::move(made).value();
  const int flags = ::fcntl(pipe.writeEnd.get(), F_GETFL);
  ASSERT_EQ(::fcntl(pipe.writeEnd.get(), F_SETFL, flags | O_NONBLOCK), 0);
  std::size_t filled = 0;
  while (::write(pipe.writeEnd.get(), "f", 1) == 1) {
    ++filled;
  }
  ASSERT_EQ(::fcntl(pipe.writeEnd.get(), F_SETFL, flags), 0);
  const std::string tail(100000, 't');
  bool written = false;
  InterruptedCall call([&] { written = writeAll(pipe.writeEnd.get(), tail); });
  ASSERT_TRUE(call.interrupt());
  std::string read;
  char buffer[65536];
  while (read.size() < filled + tail.size()) {
    pollfd ready{pipe.readEnd.get(), POLLIN, 0};
    const auto deadline = std::chrono::milliseconds(testing::kEventDeadline).count();
    if (::poll(&ready, 1, static_cast<int>(deadline)) != 1) {
      break;  // the writer gave up
    }
    const ssize_t got = readRetrying(pipe.readEnd.get(), buffer, sizeof buffer);
    ASSERT_GT(got, 0);
    read.append(buffer, static_cast<std::size_t>(got));
  }
  call.join();
  EXPECT_TRUE(written);
  EXPECT_EQ(read.size(), filled + tail.size());
  const std::string expected = std::string(filled, 'f') + tail;
  const auto differ = std::mismatch(read.begin(), read.end(), expected.begin(), expected.end());
  EXPECT_TRUE(read == expected) << "the bytes differ from byte " << (differ.first - read.begin())
                                << " on";
}

TEST(PosixIo, AReadInterruptedWhileItWaitsGoesOnToTheData) {
  if (testing::currentThreadNumber() < 0) {
    GTEST_SKIP() << "skipped: this system does not tell whether a thread sleeps";
  }
  InterruptingSignal signal;
  auto made = closeOnExecPipe();
  ASSERT_TRUE(made);
  const Pipe pipe = std::move(made).value();
  ssize_t got = -2;
  char buffer[8] = {};
  InterruptedCall call([&] { got = readRetrying(pipe.readEnd.get(), buffer, sizeof buffer); });
  ASSERT_TRUE(call.interrupt());
  ASSERT_TRUE(writeAll(pipe.writeEnd.get(), "data"));
  call.join();
  EXPECT_EQ(got, 4);
  EXPECT_EQ(std::string(buffer), "data");
}

TEST(PosixIo, AWriteToAPipeThatNobodyReadsFails) {
  auto made = closeOnExecPipe();
  ASSERT_TRUE(made);
  Pipe pipe = std::move(made).value();
  pipe.readEnd.close();
  const auto saved = ::signal(SIGPIPE, SIG_IGN);
  EXPECT_FALSE(writeAll(pipe.writeEnd.get(), "lost"));
  ::signal(SIGPIPE, saved);
}

// A child's wait status, however it ended; once reaped, there is nothing left to reap.
TEST(PosixIo, AChildIsReapedWithItsWaitStatusOnce) {
  const struct {
    const char* name;
    int how;  // an exit status, or minus a signal
  } cases[] = {{"exit 0", 0}, {"exit 3", 3}, {"killed", -SIGKILL}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const pid_t child = ::fork();
    if (child == 0) {
      if (c.how < 0) {
        ::raise(-c.how);
      }
      ::_exit(c.how);
    }
    ASSERT_GT(child, 0);
    const int status = reapChild(child);
    if (c.how < 0) {
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == -c.how) << status;
    } else {
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == c.how) << status;
    }
    EXPECT_EQ(reapChild(child), -1);
  }
}

}  // namespace
}  // namespace quillfen
