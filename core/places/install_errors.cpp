#include "core/places/install_errors.h"

namespace quillfen {

Error missingFileError(LauncherErrorCode code, const std::filesystem::path& lookedFor,
                       InstallLayout layout) {
  Error error = launcherError(code);
  if (layout == InstallLayout::files) {
    // TRANSLATORS: {path} is a file or folder of the launcher's install, which is not there.
    error.wording = Message("Missing {path}").withFileName("path", lookedFor.string());
  }
  return error;
}

Error engineNotExecutableError(const std::filesystem::path& engine, InstallLayout layout) {
  Error error = launcherError(LauncherErrorCode::missingEngine);
  if (layout == InstallLayout::files) {
    // TRANSLATORS: {path} is the emulator's program file, which is there but may not be run.
    error.wording = Message("{path} is not executable").withFileName("path", engine.string());
  }
  return error;
}

}  // namespace quillfen
