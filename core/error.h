#pragma once

#include <cassert>
#include <string>
#include <utility>
#include <variant>

namespace quillfen {

// An error that the user can meet. The shell shows only `description`; `domain` and `code` let
// callers and tests tell errors apart without parsing text.
struct Error {
  std::string domain;
  long code = 0;
  std::string description;

  friend bool operator==(const Error&, const Error&) = default;
};

// Either a value or the error that prevented it. Nothing in the core throws across its API.
template <class T>
class [[nodiscard]] Result {
 public:
  Result(T value) : state_(std::move(value)) {}      // NOLINT(google-explicit-constructor)
  Result(Error error) : state_(std::move(error)) {}  // NOLINT(google-explicit-constructor)

  bool ok() const { return std::holds_alternative<T>(state_); }
  explicit operator bool() const { return ok(); }

  const T& value() const& {
    assert(ok());
    return std::get<T>(state_);
  }
  T&& value() && {
    assert(ok());
    return std::get<T>(std::move(state_));
  }
  const Error& error() const {
    assert(!ok());
    return std::get<Error>(state_);
  }

 private:
  std::variant<T, Error> state_;
};

struct Done {
  friend bool operator==(Done, Done) = default;
};
using Status = Result<Done>;

}  // namespace quillfen
