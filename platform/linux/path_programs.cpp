/*
 * Looks a bare program name up along a colon-separated list of folders, read afresh from the
 * environment unless the object was given its own list.
 */
#include "platform/linux/path_programs.h"

#include <unistd.h>

#include <cstdlib>
#include <system_error>

namespace quillfen::linux_platform {

namespace fs = std::filesystem;

namespace {

std::string currentSearchPath() {
  if (const char* path = std::getenv("PATH"); path != nullptr) {
    return path;
  }
  // Asked without a buffer, confstr gives the length including the closing NUL, which the resize
  // below drops again.
  const std::size_t size = ::confstr(_CS_PATH, nullptr, 0);
  std::string fallback(size, '\0');
  if (size > 0) {
    ::confstr(_CS_PATH, fallback.data(), size);
    fallback.resize(size - 1);
  }
  return fallback;
}

// Folders usually pass access() with X_OK too, hence the regular-file test.
bool isExecutableFile(const fs::path& path) {
  std::error_code ec;
  return fs::is_regular_file(path, ec) && ::access(path.c_str(), X_OK) == 0;
}

}  // namespace

std::optional<fs::path> PathPrograms::find(std::string_view name) const {
  // A name starting with '/' would replace the folder when joined to it.
  if (name.empty() || name.find('/') != std::string_view::npos) {
    return std::nullopt;
  }
  const std::string searchPath = searchPath_ ? *searchPath_ : currentSearchPath();
  std::string_view rest = searchPath;
  // With "/a:b:/c", "/a" is tried, "b" skipped and "/c" tried last, as no colon follows it.
  while (true) {
    const std::size_t colon = rest.find(':');
    const std::string_view folder = rest.substr(0, colon);
    if (!folder.empty() && folder.front() == '/') {
      fs::path candidate = fs::path(folder) / name;
      if (isExecutableFile(candidate)) {
        return candidate.lexically_normal();
      }
    }
    if (colon == std::string_view::npos) {
      return std::nullopt;
    }
    rest.remove_prefix(colon + 1);
  }
}

}  // namespace quillfen::linux_platform
