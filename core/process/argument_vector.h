#pragma once

// ArgumentVector, the argv or envp that exec takes, made before a spawn.

#include <string>
#include <utility>
#include <vector>

namespace quillfen {

// The NUL-ended array of C strings that exec and posix_spawn take (an argv or an envp), owning
// the strings it points into; made before a spawn, so the child's side allocates nothing.
class ArgumentVector {
 public:
  explicit ArgumentVector(std::vector<std::string> entries) : entries_(std::move(entries)) {
    pointers_.reserve(entries_.size() + 1);
    for (auto& entry : entries_) {
      pointers_.push_back(entry.data());
    }
    pointers_.push_back(nullptr);
  }
  // The strings stay where they are: no copy may point into another's.
  ArgumentVector(const ArgumentVector&) = delete;
  ArgumentVector& operator=(const ArgumentVector&) = delete;

  char* const* data() const { return pointers_.data(); }

 private:
  std::vector<std::string> entries_;
  std::vector<char*> pointers_;
};

}  // namespace quillfen
