#pragma once

#include <cassert>
#include <optional>
#include <string>
#include <utility>
#include <variant>

#include "core/message.h"

namespace quillfen {

// An error that the user can meet. The shell shows only its description (`describe`); `domain`
// and `code` let callers and tests tell errors apart without parsing text.
struct Error {
  std::string domain;
  long code = 0;
  // In English.
  std::string description;
  // The description in parts, for the user's language: the launcher's own wording (what failed),
  // and for a system error the system's reason, which is in the user's language already.
  std::optional<Message> wording{};
  std::string systemReason{};

  // The same error, whatever the parts it was made from.
  friend bool operator==(const Error& a, const Error& b) {
    return a.domain == b.domain && a.code == b.code && a.description == b.description;
  }
};

// The description in the translator's language.
std::string describe(const Error& error, const Translator& translator);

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
