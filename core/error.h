#pragma once

#include <cassert>
#include <string>
#include <utility>
#include <variant>

#include "core/message.h"

namespace quillfen {

struct Error;

// The error's description in the translator's language.
std::string describe(const Error& error, const Translator& translator);

// An error that the user can meet. The shell shows only its description; `domain` and `code` let
// callers and tests tell errors apart without parsing text.
struct Error {
  std::string domain;
  long code = 0;
  // What failed, in the launcher's own words.
  Message wording{""};
  // For a system error, the system's reason, which is in the user's language already.
  std::string systemReason{};

  // In English, as logs and tests read it.
  std::string description() const { return describe(*this, untranslated()); }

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
