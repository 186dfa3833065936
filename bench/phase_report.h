#pragma once

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace quillfen::bench {

// What each phase of a benchmark missed, told on standard error as it happens and counted for the
// exit status, so that a run that measured less than it should says which phase and step.
class PhaseReport {
 public:
  explicit PhaseReport(std::string program) : program_(std::move(program)) {}

  void failed(const std::string& phase, const std::string& what) {
    std::fprintf(stderr, "%s: phase \"%s\" failed: %s\n", program_.c_str(), phase.c_str(),
                 what.c_str());
    std::fflush(stderr);
    failures_.push_back(phase + ": " + what);
  }

  bool anyFailed() const { return !failures_.empty(); }

  // The line after the tables: what was missed, or nothing.
  void summarize() const {
    if (failures_.empty()) {
      return;
    }
    std::printf("\n%s: %zu step(s) missed their deadline; the cells above leave them out:\n",
                program_.c_str(), failures_.size());
    for (const auto& failure : failures_) {
      std::printf("- %s\n", failure.c_str());
    }
  }

 private:
  std::string program_;
  std::vector<std::string> failures_;
};

// Polls `done` every `step` until it holds or `limit` has passed; answers whether it held.
template <typename Predicate>
bool within(std::chrono::milliseconds limit, Predicate done,
            std::chrono::microseconds step = std::chrono::milliseconds(5)) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() >= deadline) {
      return false;
    }
    std::this_thread::sleep_for(step);
  }
  return true;
}

}  // namespace quillfen::bench
