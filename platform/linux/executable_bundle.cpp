/*
 * Derives the install's folders from the executable's path, each method extending the result of
 * another and passing on its absence. Nothing is cached, and only resourceFolder checks that its
 * answer exists.
 */
#include "platform/linux/executable_bundle.h"

#include <system_error>

#include "core/base/product.h"

namespace quillfen::linux_platform {

namespace fs = std::filesystem;

ExecutableBundle::ExecutableBundle() = default;

ExecutableBundle::ExecutableBundle(fs::path executable) : executable_(std::move(executable)) {}

std::optional<fs::path> ExecutableBundle::installFolder() const {
  std::error_code ec;
  fs::path executable;
  if (executable_) {
    executable = *executable_;
  } else {
    // The kernel's link names the program file itself, so a start through a symlink elsewhere
    // still finds the install.
    executable = fs::read_symlink("/proc/self/exe", ec);
    if (ec) {
      return std::nullopt;
    }
  }
  // Normalised first, or a "." would count as a folder: /opt/q/bin/./app gives /opt/q, not
  // /opt/q/bin.
  fs::path folder = fs::absolute(executable, ec).lexically_normal().parent_path().parent_path();
  if (ec) {
    return std::nullopt;
  }
  return folder;
}

std::optional<fs::path> ExecutableBundle::shareFolder() const {
  const auto install = installFolder();
  if (!install) {
    return std::nullopt;
  }
  return *install / "share";
}

std::optional<fs::path> ExecutableBundle::libraryFolder() const {
  const auto install = installFolder();
  if (!install) {
    return std::nullopt;
  }
  return *install / "lib" / product::kPackage;
}

std::optional<fs::path> ExecutableBundle::expectedResourceFolder() const {
  const auto share = shareFolder();
  if (!share) {
    return std::nullopt;
  }
  return *share / product::kPackage;
}

std::optional<fs::path> ExecutableBundle::resourceFolder() const {
  auto folder = expectedResourceFolder();
  std::error_code ec;
  // Taking `ec` makes a folder that cannot be examined count as absent instead of throwing.
  if (!folder || !fs::is_directory(*folder, ec)) {
    return std::nullopt;
  }
  return folder;
}

}  // namespace quillfen::linux_platform
