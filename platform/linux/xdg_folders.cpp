/*
 * Works out the user's folders from environment variables, accepting a value only when it begins
 * with '/'. The data, config and state folders share one routine that falls back to a path below
 * the home folder, so they can fail only when their variable is unusable and no home is found.
 * Nothing here creates a folder or checks that it exists.
 */
#include "platform/linux/xdg_folders.h"

#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/base/launcher_error.h"

namespace quillfen::linux_platform {

namespace fs = std::filesystem;

namespace {

Result<fs::path> homeFolder() {
  if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/') {
    return fs::path(home).lexically_normal();
  }
  // sysconf answers -1 when it knows no limit, so a fixed size stands in.
  long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
  passwd entry{};
  passwd* found = nullptr;
  const int rc = ::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found);
  // getpwuid_r returns 0 with a null result when the user has no entry, so success is judged by
  // `found`, and ENOENT fills in for the missing error code.
  if (found == nullptr || entry.pw_dir == nullptr || entry.pw_dir[0] != '/') {
    return systemError(rc != 0 ? rc : ENOENT, Message("Cannot find the home folder"));
  }
  return fs::path(entry.pw_dir).lexically_normal();
}

Result<fs::path> baseFolder(const char* variable, const char* fallbackBelowHome) {
  if (const char* value = std::getenv(variable); value != nullptr && value[0] == '/') {
    // Normalizing keeps a final slash: "/data/" has an empty file name and becomes "/data", while
    // "/" has no relative part and stays whole.
    fs::path folder = fs::path(value).lexically_normal();
    // No trailing separator: callers append names and show the path.
    if (folder.has_relative_path() && !folder.has_filename()) {
      folder = folder.parent_path();
    }
    return folder;
  }
  auto home = homeFolder();
  if (!home) {
    return home.error();
  }
  return home.value() / fallbackBelowHome;
}

}  // namespace

Result<fs::path> userDataFolder() {
  return baseFolder("XDG_DATA_HOME", ".local/share");
}

Result<fs::path> userConfigFolder() {
  return baseFolder("XDG_CONFIG_HOME", ".config");
}

Result<fs::path> userStateFolder() {
  return baseFolder("XDG_STATE_HOME", ".local/state");
}

Result<fs::path> XdgUserFolders::applicationSupportFolder() const {
  return userDataFolder();
}

Result<fs::path> XdgUserFolders::logFolder() const {
  return userStateFolder();
}

// Unlike the other folders this one has no fallback below home; the caller gets nothing instead.
std::optional<fs::path> XdgUserFolders::runtimeFolder() const {
  if (const char* value = std::getenv("XDG_RUNTIME_DIR"); value != nullptr && value[0] == '/') {
    return fs::path(value).lexically_normal();
  }
  return std::nullopt;
}

}  // namespace quillfen::linux_platform
