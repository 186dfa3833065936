#include "core/emulator/emulator_log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "core/base/launcher_error.h"
#include "core/places/folder_trust.h"
#include "core/places/locations.h"

namespace quillfen {

namespace fs = std::filesystem;

namespace {

std::string logName(int age) {
  if (age == 0) {
    return std::string(kEmulatorLogName);
  }
  const std::string name(kEmulatorLogName);
  const auto dot = name.rfind('.');
  return name.substr(0, dot) + "." + std::to_string(age) + name.substr(dot);
}

}  // namespace

Result<EmulatorLog> openEmulatorLog(const fs::path& folder) {
  const Message cannotWrite = Message("Cannot write {path}").withFileName("path", folder.string());
  // Another user who could change a folder on the way or turn a link on it (one of theirs in the
  // folder's place, say) would choose where the log goes: nothing is made there.
  if (exposedWayTo(folder)) {
    return launcherError(LauncherErrorCode::foreignLogFolder, folder.string());
  }
  if (auto made = createFolder(folder.parent_path()); !made) {
    return made.error();
  }
  // The player's alone from the start: what a game prints may name the player's files.
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
    return systemError(
        // TRANSLATORS: {path} is a folder of the launcher's (for its settings, the player's saves
        // or the emulator's log), followed by the system's reason.
        errno, Message("Cannot create folder {path}").withFileName("path", folder.string()));
  }
  // Checked on the folder that is open, so that nobody can turn a link on the path elsewhere
  // after the check: another user could read the log or put a link in its place.
  const FileDescriptor directory(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!directory.valid()) {
    return systemError(errno, cannotWrite);
  }
  struct stat opened {};
  if (::fstat(directory.get(), &opened) != 0 || opened.st_uid != ::geteuid() ||
      whatOthersMay(directory.get()) != OthersMay::nothing) {
    return launcherError(LauncherErrorCode::foreignLogFolder, folder.string());
  }
  // The log is written through the open folder, but the status names it by its path: another
  // user who could swap a folder on the way would have the player read their file as its log.
  if (folderOthersCanChange(folder) || linkOthersCanTurn(folder)) {
    return launcherError(LauncherErrorCode::foreignLogFolder, folder.string());
  }
  // Oldest first; a name that is missing is no fault. A link is moved as the link it is.
  for (int age = kKeptLogs - 1; age > 0; --age) {
    ::renameat(directory.get(), logName(age - 1).c_str(), directory.get(), logName(age).c_str());
  }
  const std::string name = logName(0);
  // The name is free now; anything found there was put there meanwhile, and is not written to.
  FileDescriptor file(::openat(directory.get(), name.c_str(),
                               O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (!file.valid()) {
    return systemError(
        errno, Message("Cannot write {path}").withFileName("path", (folder / name).string()));
  }
  struct stat made {};
  ::fstat(file.get(), &made);
  return EmulatorLog{std::move(file), folder / name, made.st_dev, made.st_ino};
}

std::optional<fs::path> currentLogPath(const fs::path& path, dev_t device, ino_t inode) {
  for (int age = 0; age < kKeptLogs; ++age) {
    const fs::path candidate = path.parent_path() / logName(age);
    struct stat status {};
    if (::lstat(candidate.c_str(), &status) == 0 && S_ISREG(status.st_mode) &&
        status.st_dev == device && status.st_ino == inode) {
      return candidate;
    }
  }
  return std::nullopt;
}

}  // namespace quillfen
