#include "core/install_errors.h"

namespace quillfen {

// Inside an application bundle the parts' own names say where they are.
Error missingFileError(LauncherErrorCode code, const std::filesystem::path& /*lookedFor*/) {
  return launcherError(code);
}

Error engineNotExecutableError(const std::filesystem::path& /*engine*/) {
  return launcherError(LauncherErrorCode::missingEngine);
}

}  // namespace quillfen
