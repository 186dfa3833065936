#pragma once

// The macOS services behind the core's interfaces: user defaults, the main bundle, Application
// Support, the main dispatch queue and the bundle's strings.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "core/base/message.h"
#include "core/base/platform_services.h"

namespace quillfen::macos_platform {

// The standard user defaults: presence through objectForKey:, the value through integerForKey:
// (so a stored value that is not a number reads as the platform reads it), setInteger:forKey:
// and synchronize.
class UserDefaultsPreferences final : public Preferences {
 public:
  std::optional<std::int64_t> integerForKey(std::string_view key) const override;
  void setInteger(std::int64_t value, std::string_view key) override;
  Result<void> synchronize() override;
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
  // ~/Library/Logs, where Console finds a program's logs.
  Result<std::filesystem::path> logFolder() const override;
};

// dispatch_async on the main queue.
class DispatchMainQueue final : public MainQueue {
 public:
  void post(std::function<void()> block) override;
};

// The main bundle's localized strings (<language>.lproj/Localizable.strings, made from the
// catalogues by the build), in the user's preferred language; a text without one stays English.
class BundleTranslator final : public Translator {
 public:
  std::string_view translate(const char* id) const override;
  // As Finder shows it: decoded from the file system's representation and precomposed (the file
  // system may keep "é" as "e" and a combining accent).
  std::string displayFileName(std::string_view fileName) const override;

 private:
  // Each answer is kept, so that it lives as long as the translator; the node of an unordered
  // map keeps its place when the map grows.
  mutable std::unordered_map<std::string, std::string> answers_;
};

}  // namespace quillfen::macos_platform
