#include "core/process/escaped_descendants.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>
#include <thread>
#include <utility>

#include "core/process/child_spawn.h"
#include "core/process/posix_io.h"

namespace quillfen {

namespace {

constexpr std::chrono::milliseconds kPoll{10};
// After SIGKILL a process ends as soon as it runs; this only bounds a wait on one that cannot.
constexpr std::chrono::milliseconds kAfterKill{2000};

}  // namespace

std::shared_ptr<EscapedDescendants> EscapedDescendants::adopt() {
  if (!becomeChildSubreaper()) {
    return nullptr;
  }
  return std::make_shared<EscapedDescendants>(PassKey{});
}

Result<void> EscapedDescendants::launch(Task& task) {
  const std::lock_guard lock(mutex_);
  // Read before the child exists, so that it holds for one that has ended (and been reaped) by
  // the time its start could be read.
  const std::uint64_t before = startTimeNow();
  if (auto launched = task.launch(); !launched) {
    return launched;
  }
  const pid_t pid = task.processIdentifier();
  const auto info = processInfo(pid);
  own_.push_back(
      OwnChild{pid, info ? std::optional(info->startTime) : std::optional<std::uint64_t>()});
  if (!firstStart_) {
    firstStart_ = before;
  }
  return {};
}

std::vector<ProcessInfo> EscapedDescendants::adoptedChildren() {
  std::vector<ProcessInfo> adopted;
  if (!firstStart_) {
    return adopted;
  }
  const auto children = childrenOf(::getpid());
  const auto isOwn = [](const OwnChild& own, const ProcessInfo& child) {
    return own.pid == child.pid && (!own.startTime || *own.startTime == child.startTime);
  };
  // A task's child that has been reaped is forgotten: its pid may come back as anything.
  std::erase_if(own_, [&](const OwnChild& own) {
    return std::none_of(children.begin(), children.end(),
                        [&](const ProcessInfo& child) { return isOwn(own, child); });
  });
  const pid_t group = ::getpgrp();
  for (const auto& child : children) {
    if (child.group == group || child.startTime < *firstStart_ ||
        std::any_of(own_.begin(), own_.end(),
                    [&](const OwnChild& own) { return isOwn(own, child); })) {
      continue;
    }
    adopted.push_back(child);
  }
  return adopted;
}

bool EscapedDescendants::reapOrWatch(const ProcessInfo& child) {
  if (watched_.contains(child.pid)) {
    return !child.zombie;
  }
  if (child.zombie) {
    reapChild(child.pid);
    return false;
  }
  watch(child.pid);
  return true;
}

void EscapedDescendants::watch(pid_t pid) {
  try {
    std::thread([self = shared_from_this(), pid] {
      // Without reaping: the pid stays this child's while a signal may still be sent to it.
      siginfo_t info{};
      while (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT) != 0 &&
             errno == EINTR) {
      }
      const std::lock_guard lock(self->mutex_);
      reapChild(pid);
      self->watched_.erase(pid);
      // What it started has come back by now.
      for (const auto& child : self->adoptedChildren()) {
        self->reapOrWatch(child);
      }
    }).detach();
    watched_.insert(pid);
  } catch (const std::system_error&) {
    // No thread: the next look reaps it.
  }
}

bool EscapedDescendants::reapEnded() {
  const std::lock_guard lock(mutex_);
  bool running = false;
  for (const auto& child : adoptedChildren()) {
    running = reapOrWatch(child) || running;
  }
  return running;
}

bool EscapedDescendants::endAll(std::chrono::milliseconds grace, const std::stop_token& stop) {
  int signal = SIGTERM;
  auto deadline = std::chrono::steady_clock::now() + grace;
  // Each gets each signal once; what comes back meanwhile gets it when it is first seen.
  std::vector<std::pair<pid_t, std::uint64_t>> signalled;
  for (;;) {
    bool running = false;
    {
      const std::lock_guard lock(mutex_);
      for (const auto& child : adoptedChildren()) {
        if (!reapOrWatch(child)) {
          continue;
        }
        running = true;
        const std::pair seen{child.pid, child.startTime};
        if (std::find(signalled.begin(), signalled.end(), seen) == signalled.end()) {
          // Not reaped (that only happens under this lock), so the pid is still this child's.
          ::kill(child.pid, signal);
          signalled.push_back(seen);
        }
      }
    }
    if (!running) {
      return true;
    }
    if (stop.stop_requested()) {
      return false;
    }
    const auto now = std::chrono::steady_clock::now();
    if (now >= deadline) {
      if (signal == SIGKILL) {
        return false;  // one that cannot end is let go
      }
      signal = SIGKILL;
      signalled.clear();
      deadline = now + kAfterKill;
      continue;
    }
    std::this_thread::sleep_for(kPoll);
  }
}

}  // namespace quillfen
