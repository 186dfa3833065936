#pragma once

#include <cassert>
#include <optional>
#include <string>
#include <system_error>
#include <utility>
#include <variant>

#include "core/base/message.h"

namespace quillfen {

struct Error;

// The error's description in the translator's language.
std::string describe(const Error& error, const Translator& translator);

// An error that the user can meet. The shell shows only its description; `code` lets callers and
// tests tell errors apart without parsing text: the launcher's own (LauncherErrorCode, in the
// launcher's category) or the system's errno (the generic category).
struct Error {
  std::error_code code;
  // What failed, in the launcher's own words.
  Message wording{""};
  // For a system error, the system's reason, which is in the user's language already.
  std::string systemReason{};

  // In English, as logs and tests read it.
  std::string description() const { return describe(*this, untranslated()); }

  friend bool operator==(const Error&, const Error&) = default;
};

// Either a value or the error that prevented it, with the surface of C++23's std::expected (so
// that moving to it is a rename). Nothing in the core throws across its API.
template <class T>
class [[nodiscard]] Result {
 public:
  using value_type = T;
  using error_type = Error;

  Result(T value) : state_(std::move(value)) {}      // NOLINT(google-explicit-constructor)
  Result(Error error) : state_(std::move(error)) {}  // NOLINT(google-explicit-constructor)

  bool has_value() const { return std::holds_alternative<T>(state_); }
  explicit operator bool() const { return has_value(); }

  const T& value() const& {
    assert(has_value());
    return std::get<T>(state_);
  }
  T&& value() && {
    assert(has_value());
    return std::get<T>(std::move(state_));
  }
  const T& operator*() const& { return value(); }
  T&& operator*() && { return std::move(*this).value(); }
  const T* operator->() const { return &value(); }
  template <class U>
  T value_or(U&& fallback) const& {
    return has_value() ? value() : static_cast<T>(std::forward<U>(fallback));
  }
  const Error& error() const {
    assert(!has_value());
    return std::get<Error>(state_);
  }

 private:
  std::variant<T, Error> state_;
};

// Success without a value, or the error that prevented it; `return {};` is success.
template <>
class [[nodiscard]] Result<void> {
 public:
  using value_type = void;
  using error_type = Error;

  Result() = default;
  Result(Error error) : error_(std::move(error)) {}  // NOLINT(google-explicit-constructor)

  bool has_value() const { return !error_.has_value(); }
  explicit operator bool() const { return has_value(); }
  void value() const { assert(has_value()); }
  const Error& error() const {
    assert(!has_value());
    return *error_;
  }

 private:
  std::optional<Error> error_;
};

}  // namespace quillfen
