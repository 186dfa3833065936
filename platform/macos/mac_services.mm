#include "platform/macos/mac_services.h"

#import <Foundation/Foundation.h>
#include <dispatch/dispatch.h>

#include <cerrno>
#include <memory>
#include <string>

#include "core/base/launcher_error.h"
#include "platform/macos/ns_string.h"

namespace quillfen::macos_platform {

std::optional<std::int64_t> UserDefaultsPreferences::integerForKey(std::string_view key) const {
  NSUserDefaults* defaults = [NSUserDefaults standardUserDefaults];
  NSString* name = toNSString(key);
  if ([defaults objectForKey:name] == nil) {
    return std::nullopt;
  }
  return static_cast<std::int64_t>([defaults integerForKey:name]);
}

void UserDefaultsPreferences::setInteger(std::int64_t value, std::string_view key) {
  [[NSUserDefaults standardUserDefaults] setInteger:static_cast<NSInteger>(value)
                                             forKey:toNSString(key)];
}

Result<void> UserDefaultsPreferences::synchronize() {
  if ([[NSUserDefaults standardUserDefaults] synchronize]) {
    return {};
  }
  // The user defaults give no reason of their own.
  return systemError(EIO, Message("Cannot save the preferences"));
}

std::optional<std::filesystem::path> MainBundle::resourceFolder() const {
  NSURL* resources = [[NSBundle mainBundle] resourceURL];
  if (resources == nil) {
    return std::nullopt;
  }
  return std::filesystem::path([resources fileSystemRepresentation]);
}

Result<std::filesystem::path> ApplicationSupportFolders::applicationSupportFolder() const {
  NSArray<NSURL*>* folders =
      [[NSFileManager defaultManager] URLsForDirectory:NSApplicationSupportDirectory
                                             inDomains:NSUserDomainMask];
  if (folders.count == 0) {
    return systemError(ENOENT, Message("Cannot find the Application Support folder"));
  }
  return std::filesystem::path([folders.firstObject fileSystemRepresentation]);
}

Result<std::filesystem::path> ApplicationSupportFolders::logFolder() const {
  NSArray<NSURL*>* folders = [[NSFileManager defaultManager] URLsForDirectory:NSLibraryDirectory
                                                                    inDomains:NSUserDomainMask];
  if (folders.count == 0) {
    return systemError(ENOENT, Message("Cannot find the home folder"));
  }
  return std::filesystem::path([folders.firstObject fileSystemRepresentation]) / "Logs";
}

std::optional<std::filesystem::path> ApplicationSupportFolders::runtimeFolder() const {
  NSString* folder = NSTemporaryDirectory();
  if (folder.length == 0) {
    return std::nullopt;
  }
  return std::filesystem::path(folder.fileSystemRepresentation).lexically_normal();
}

void DispatchMainQueue::post(std::function<void()> block) {
  // The block owns its copy of the work; it runs on the main thread.
  auto work = std::make_shared<std::function<void()>>(std::move(block));
  dispatch_async(dispatch_get_main_queue(), ^{
    (*work)();
  });
}

std::string BundleTranslator::displayFileName(std::string_view fileName) const {
  // A file name holds no NUL; one cut off at a NUL is shown as far as it goes.
  const std::string name(fileName.substr(0, fileName.find('\0')));
  NSString* shown = [[NSFileManager defaultManager] stringWithFileSystemRepresentation:name.c_str()
                                                                                length:name.size()];
  if (shown == nil) {
    return Translator::displayFileName(fileName);
  }
  return std::string(shown.precomposedStringWithCanonicalMapping.UTF8String);
}

std::string_view BundleTranslator::translate(const char* id) const {
  const auto known = answers_.find(id);
  if (known != answers_.end()) {
    return known->second;
  }
  std::string answer = id;
  if (NSString* key = [NSString stringWithUTF8String:id]) {
    NSString* localized = [[NSBundle mainBundle] localizedStringForKey:key
                                                                 value:key
                                                                 table:@"Localizable"];
    if (const char* bytes = [localized UTF8String]) {
      answer = bytes;
    }
  }
  return answers_.emplace(id, std::move(answer)).first->second;
}

}  // namespace quillfen::macos_platform
