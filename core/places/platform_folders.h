#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

#include "core/base/error.h"

namespace quillfen {

// The folder that holds the program's own resources (the engine and the game), asked afresh at
// every call. Absent when the program has none.
class Bundle {
 public:
  virtual ~Bundle() = default;
  virtual std::optional<std::filesystem::path> resourceFolder() const = 0;
  // Where the resources are looked for, whether they are there or not, for an error to name;
  // absent when the program cannot tell.
  virtual std::optional<std::filesystem::path> expectedResourceFolder() const {
    return std::nullopt;
  }
};

// The programs installed on the system beside the launcher's own (on Linux, those along PATH),
// looked for afresh at every call.
class InstalledPrograms {
 public:
  virtual ~InstalledPrograms() = default;
  // The first executable file called `name`; absent when there is none.
  virtual std::optional<std::filesystem::path> find(std::string_view name) const = 0;
};

// The user's folder for application data (Application Support on macOS, the XDG data folder on
// Linux), asked afresh at every call. It need not exist yet.
class UserFolders {
 public:
  virtual ~UserFolders() = default;
  virtual Result<std::filesystem::path> applicationSupportFolder() const = 0;
  // The user's own folder for files that live only while they are logged in (XDG_RUNTIME_DIR on
  // Linux, the per-user temporary folder on macOS), asked afresh at every call. Absent when the
  // platform names none; callers check that it is private before they use it.
  virtual std::optional<std::filesystem::path> runtimeFolder() const = 0;
  // The user's folder for logs (the XDG state folder on Linux, Library/Logs on macOS), asked
  // afresh at every call. It need not exist yet.
  virtual Result<std::filesystem::path> logFolder() const = 0;
};

}  // namespace quillfen
