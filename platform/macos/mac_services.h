#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string_view>

#include "core/app_delegate.h"
#include "core/main_queue.h"
#include "core/platform_folders.h"
#include "core/preferences.h"

namespace quillfen::macos_platform {

// The standard user defaults: presence through objectForKey:, the value through integerForKey:
// (so a stored value that is not a number reads as the platform reads it), setInteger:forKey:
// and synchronize.
class UserDefaultsPreferences final : public Preferences {
 public:
  std::optional<std::int64_t> integerForKey(std::string_view key) const override;
  void setInteger(std::int64_t value, std::string_view key) override;
  Status synchronize() override;
};

// The main bundle's resource folder (Contents/Resources of the application).
class MainBundle final : public Bundle {
 public:
  std::optional<std::filesystem::path> resourceFolder() const override;
};

// The first of the user's Application Support folders.
class ApplicationSupportFolders final : public UserFolders {
 public:
  Result<std::filesystem::path> applicationSupportFolder() const override;
  // The per-user temporary folder (NSTemporaryDirectory), private to the user.
  std::optional<std::filesystem::path> runtimeFolder() const override;
};

// dispatch_async on the main queue.
class DispatchMainQueue final : public MainQueue {
 public:
  void post(std::function<void()> block) override;
};

AppServices macServices();

}  // namespace quillfen::macos_platform
