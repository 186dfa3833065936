#include "core/places/start_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <memory>
#include <string>

#include "core/base/launcher_error.h"
#include "core/base/product.h"
#include "core/base/system_reason.h"
#include "core/places/folder_trust.h"
#include "core/places/locations.h"
#include "core/process/file_descriptor.h"
#include "core/process/posix_io.h"

namespace quillfen {

namespace fs = std::filesystem;

namespace {

bool equalIgnoringCase(std::string_view a, std::string_view b) {
  const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                            [&](char x, char y) { return lower(x) == lower(y); });
}

Error notRestored(Message wording, int errnum = 0) {
  return Error{LauncherErrorCode::startFileNotRestored, std::move(wording),
               errnum != 0 ? systemErrorReason(errnum) : std::string()};
}

Error cannotMove(const fs::path& copy, const fs::path& aside, int errnum) {
  Error error = notRestored(launcherError(LauncherErrorCode::startFileNotRestored).wording, errnum);
  error.wording.withFileName("path", copy.string()).withFileName("folder", aside.string());
  return error;
}

// A folder open at `descriptor` that is the player's alone, as the support folder must be.
bool isPlayersAlone(int descriptor) {
  struct stat status {};
  return ::fstat(descriptor, &status) == 0 && S_ISDIR(status.st_mode) &&
         status.st_uid == ::geteuid() && whatOthersMay(descriptor) == OthersMay::nothing;
}

Error leftThere(const fs::path& folder, const fs::path& entry) {
  return notRestored(Message(
                         // TRANSLATORS: {folder} is the player's drive C folder, or the folder
                         // beside it that takes the player's own QLF.BAT; {path} is that QLF.BAT,
                         // or DOSBox-X's record that it was deleted.
                         "{folder} belongs to another user or others may write to it, so {path} "
                         "stays where it is and the game's own QLF.BAT cannot start")
                         .withFileName("folder", folder.string())
                         .withFileName("path", entry.string()));
}

struct DirectoryCloser {
  void operator()(DIR* directory) const { ::closedir(directory); }
};

// The names at the top of the folder open at `descriptor`: those of the start file, and those of
// records that hide it.
struct StartFileEntries {
  std::vector<std::string> copies;
  std::vector<std::string> records;
  // The errno with which the folder could not be read; 0 when it was read whole.
  int failure = 0;
};

StartFileEntries startFileEntries(int descriptor) {
  StartFileEntries found;
  const int listed = ::dup(descriptor);
  if (listed < 0) {
    found.failure = errno;
    return found;
  }
  const std::unique_ptr<DIR, DirectoryCloser> directory(::fdopendir(listed));
  if (!directory) {
    found.failure = errno;
    ::close(listed);
    return found;
  }
  errno = 0;
  while (const dirent* entry = ::readdir(directory.get())) {
    const std::string_view name = entry->d_name;
    if (equalIgnoringCase(name, kStartFileName)) {
      found.copies.emplace_back(name);
    } else if (hidesStartFile(name)) {
      found.records.emplace_back(name);
    }
  }
  if (errno != 0) {
    found.failure = errno;
    return found;
  }
  // In a fixed order, so that the kept names follow the entries' names and not the folder's.
  std::sort(found.copies.begin(), found.copies.end());
  std::sort(found.records.begin(), found.records.end());
  return found;
}

// "QLF.BAT" taken at `now` as "QLF-20261218-153012.BAT", then "QLF-20261218-153012-2.BAT", …
std::string keptName(const std::string& name, const std::tm& now, int attempt) {
  const auto dot = name.rfind('.');
  const std::string stem = dot == std::string::npos ? name : name.substr(0, dot);
  const std::string extension = dot == std::string::npos ? "" : name.substr(dot);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &now);
  std::string kept = stem + "-" + stamp;
  if (attempt > 1) {
    kept += "-" + std::to_string(attempt);
  }
  return kept + extension;
}

// Renames without replacing anything: fails with EEXIST when `to` is taken.
int renameWithoutReplacing(int fromFolder, const char* from, int toFolder, const char* to) {
#if defined(__APPLE__)
  return ::renameatx_np(fromFolder, from, toFolder, to, RENAME_EXCL);
#else
  if (::renameat2(fromFolder, from, toFolder, to, RENAME_NOREPLACE) == 0) {
    return 0;
  }
  if (errno != EINVAL && errno != ENOSYS) {
    return -1;
  }
  // A file system that cannot refuse to replace: the name is looked at first. Only the player
  // and root may add to the folder, and no other start runs meanwhile (the start lock).
  struct stat status {};
  if (::fstatat(toFolder, to, &status, AT_SYMLINK_NOFOLLOW) == 0) {
    errno = EEXIST;
    return -1;
  }
  if (errno != ENOENT) {
    return -1;
  }
  return ::renameat(fromFolder, from, toFolder, to);
#endif
}

// For a drive-c on another file system than the support folder (a link of the player's to
// another disk): a regular file is copied whole, flushed, and only then removed. Answers 0, or
// the errno with which it failed, having left the original where it was and no partial copy.
int copyThenRemove(int fromFolder, const char* from, int toFolder, const char* to) {
  struct stat status {};
  if (::fstatat(fromFolder, from, &status, AT_SYMLINK_NOFOLLOW) != 0) {
    return errno;
  }
  if (!S_ISREG(status.st_mode)) {
    return EXDEV;  // a link, a folder, …: moved only as a whole
  }
  const FileDescriptor source(
      ::openat(fromFolder, from, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (!source.valid() || ::fstat(source.get(), &status) != 0) {
    return errno;
  }
  if (!S_ISREG(status.st_mode)) {
    return EXDEV;
  }
  FileDescriptor target(::openat(toFolder, to, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                                 status.st_mode & 0777));
  if (!target.valid()) {
    return errno;
  }
  int failure = 0;
  char buffer[65536];
  for (;;) {
    const ssize_t got = readRetrying(source.get(), buffer, sizeof buffer);
    if (got < 0) {
      failure = errno;
      break;
    }
    if (got == 0) {
      break;
    }
    if (!writeAll(target.get(), std::string_view(buffer, static_cast<std::size_t>(got)))) {
      failure = errno != 0 ? errno : EIO;
      break;
    }
  }
  if (failure == 0 && (::fsync(target.get()) != 0 || target.close() != 0 ||
                       ::fsync(toFolder) != 0 || ::unlinkat(fromFolder, from, 0) != 0)) {
    failure = errno;
  }
  if (failure != 0) {
    ::unlinkat(toFolder, to, 0);
  }
  return failure;
}

}  // namespace

bool hidesStartFile(std::string_view entryName) {
  // As DOSBox-X 2026.08.02 reads them (src/dos/drive_overlay.cpp, Overlay_Drive::update_cache):
  // the prefix compared with case, one character skipped after it, the operation up to the next
  // "_", the name after it.
  constexpr std::string_view kPrefix = ".DBOVERLAY";
  if (entryName.size() <= kPrefix.size() + 5 || !entryName.starts_with(kPrefix)) {
    return false;
  }
  const std::string_view rest = entryName.substr(kPrefix.size() + 1);
  const auto underscore = rest.find('_');
  if (underscore == std::string_view::npos || underscore == 0) {
    return false;
  }
  const std::string_view operation = rest.substr(0, underscore);
  return (operation == "DEL" || operation == "RMD") &&
         equalIgnoringCase(rest.substr(underscore + 1), kStartFileName);
}

Result<StartFileRestored> restoreGameStartFile(const fs::path& supportFolder,
                                               std::chrono::system_clock::time_point now) {
  const fs::path driveC = supportFolder / kDriveCFolderName;
  const fs::path aside = supportFolder / kAsideFolderName;
  const FileDescriptor support(::open(supportFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  // Drive-c as DOSBox-X reaches it: a link of the player's there is followed.
  const std::string driveName(kDriveCFolderName);
  const std::string asideName(kAsideFolderName);
  const FileDescriptor drive(support.valid() ? ::openat(support.get(), driveName.c_str(),
                                                        O_RDONLY | O_DIRECTORY | O_CLOEXEC)
                                             : -1);
  const auto cannotRead = [&](int errnum) {
    return notRestored(
        // TRANSLATORS: {path} is the player's drive C folder, followed by the system's reason.
        Message("Cannot read {path}").withFileName("path", driveC.string()), errnum);
  };
  if (!drive.valid()) {
    return cannotRead(errno);
  }
  const auto entries = startFileEntries(drive.get());
  if (entries.failure != 0) {
    return cannotRead(entries.failure);
  }
  StartFileRestored restored;
  if (entries.copies.empty() && entries.records.empty()) {
    return restored;
  }
  if (!isPlayersAlone(drive.get())) {
    const std::string& first =
        entries.copies.empty() ? entries.records.front() : entries.copies.front();
    return leftThere(driveC, driveC / first);
  }
  if (!entries.copies.empty()) {
    // Made the player's alone: what the game printed into a batch file may be anything.
    if (::mkdirat(support.get(), asideName.c_str(), 0700) != 0 && errno != EEXIST) {
      return cannotMove(driveC / entries.copies.front(), aside, errno);
    }
    // Never through a link, which could lead out of the support folder.
    const FileDescriptor kept(::openat(support.get(), asideName.c_str(),
                                       O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!kept.valid()) {
      return cannotMove(driveC / entries.copies.front(), aside, errno);
    }
    if (!isPlayersAlone(kept.get())) {
      return leftThere(aside, driveC / entries.copies.front());
    }
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    std::tm local{};
    ::localtime_r(&seconds, &local);
    for (const auto& copy : entries.copies) {
      int failure = EEXIST;
      std::string name;
      for (int attempt = 1; failure == EEXIST && attempt <= 1000; ++attempt) {
        name = keptName(copy, local, attempt);
        failure = renameWithoutReplacing(drive.get(), copy.c_str(), kept.get(), name.c_str()) == 0
                      ? 0
                      : errno;
        if (failure == EXDEV) {
          failure = copyThenRemove(drive.get(), copy.c_str(), kept.get(), name.c_str());
        }
      }
      if (failure != 0) {
        return cannotMove(driveC / copy, aside, failure);
      }
      restored.keptCopies.push_back(aside / name);
    }
  }
  for (const auto& record : entries.records) {
    // A link is removed as the link it is. A folder under such a name, which DOSBox-X never makes
    // but reads as a record all the same, is not emptied: the start fails and names it.
    if (::unlinkat(drive.get(), record.c_str(), 0) != 0) {
      return notRestored(Message(
                             // TRANSLATORS: {path} is DOSBox-X's record, on the player's drive C,
                             // that the game's QLF.BAT was deleted; the system's reason follows.
                             "Cannot remove {path}, which marks the game's QLF.BAT as deleted")
                             .withFileName("path", (driveC / record).string()),
                         errno);
    }
    restored.deletionUndone = true;
  }
  return restored;
}

std::vector<Message> restoredStartFileLines(const StartFileRestored& restored) {
  std::vector<Message> lines;
  for (const auto& copy : restored.keptCopies) {
    lines.push_back(
        // TRANSLATORS: the first line of the emulator's log, written by the launcher ({name} is
        // the game's name, "Quillfen"); {path} is where the player's own QLF.BAT, which would have
        // run instead of the game's, is now.
        Message("[{name}] Your own QLF.BAT on drive C was moved to {path}, so that the game's "
                "own starts.")
            .with("name", product::kName)
            // As the path is, made valid UTF-8: a log is read in an editor or searched, never
            // laid out in the window, where a file name may carry marks for its line breaks.
            .with("path", copy.string()));
  }
  if (restored.deletionUndone) {
    lines.push_back(
        // TRANSLATORS: a line at the start of the emulator's log, written by the launcher ({name}
        // is the game's name, "Quillfen").
        Message("[{name}] The game's QLF.BAT had been deleted from drive C; it is back and "
                "starts.")
            .with("name", product::kName));
  }
  return lines;
}

}  // namespace quillfen
