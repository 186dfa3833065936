#pragma once

// Error, a failure that the user can meet, and Result<T>, a value or the Error that kept it:
//   Result<std::filesystem::path> folder = supportDir(folders); if (!folder) return folder.error();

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
  // For a system error, the system's reason, in the user's language where the system has it
  // (describe puts the few that a status names into it where the system has not).
  std::string systemReason{};

  // In English, as logs and tests read it.
  std::string description() const { return describe(*this, untranslated()); }

  friend bool operator==(const Error&, const Error&) = default;
};

// Either a value or the Error that prevented it; nothing in the core throws across its API.
// - It converts implicitly from a T and from an Error, so that a function returns either as it
//   is (`return path;`, `return launcherError(…);`, `return other.error();`). C++23's
//   std::expected takes an error only as std::unexpected(…), so moving to it changes each such
//   return, not just the name.
// - value(), operator* and operator-> require has_value(), and error() requires !has_value():
//   asserted in debug builds, undefined behaviour otherwise. A caller tests it first.
// - It is [[nodiscard]]: no failure goes unlooked at by accident.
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
  const Error& error() const {
    assert(!has_value());
    return std::get<Error>(state_);
  }

 private:
  std::variant<T, Error> state_;
};

// Success without a value, or the error that prevented it, with the contract above; `return {};`
// is success.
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
