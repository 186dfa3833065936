#include "core/places/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <random>
#include <string>

#include "core/base/launcher_error.h"
#include "core/process/file_descriptor.h"
#include "core/process/posix_io.h"

namespace quillfen {

namespace fs = std::filesystem;

namespace {

// Removes the temporary file unless it was renamed into place.
class TemporaryFile {
 public:
  explicit TemporaryFile(fs::path path) : path_(std::move(path)) {}
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;
  ~TemporaryFile() {
    if (!path_.empty()) {
      ::unlink(path_.c_str());
    }
  }
  const fs::path& path() const { return path_; }
  void release() { path_.clear(); }

 private:
  fs::path path_;
};

std::string randomSuffix() {
  std::random_device device;
  std::uniform_int_distribution<unsigned> digit(0, 35);
  std::string suffix;
  for (int i = 0; i < 10; ++i) {
    const unsigned d = digit(device);
    suffix += static_cast<char>(d < 10 ? '0' + d : 'a' + (d - 10));
  }
  return suffix;
}

}  // namespace

std::string temporaryNamePrefix(std::string_view name) {
  // Built by appending: GCC 12 at -O3 warns falsely (-Wrestrict) on a chain of operator+.
  std::string prefix(".");
  prefix.append(name).append(".tmp-");
  return prefix;
}

Result<void> writeFileAtomically(const fs::path& target, std::string_view contents,
                                 Durability durability) {
  const bool flush = durability == Durability::flushed;
  const fs::path folder = target.parent_path();
  // TRANSLATORS: {path} is a file of the launcher's (its preferences, the emulator's settings),
  // followed by the system's reason.
  const Message what = Message("Cannot write {path}").withFileName("path", target.string());

  // O_EXCL with a fresh random name, not mkstemp: the file then gets the usual permissions
  // (0666 less the umask) instead of mkstemp's 0600.
  const std::string prefix = temporaryNamePrefix(target.filename().string());
  fs::path temporaryPath;
  int fd = -1;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    temporaryPath = folder / (prefix + randomSuffix());
    fd = ::open(temporaryPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) {
      return systemError(errno, what);
    }
  }
  if (fd < 0) {
    return systemError(EEXIST, what);
  }
  FileDescriptor file(fd);
  TemporaryFile temporary(temporaryPath);

  // A file that is replaced keeps its permissions: a private file stays private.
  if (struct stat existing{}; ::stat(target.c_str(), &existing) == 0 && S_ISREG(existing.st_mode)) {
    ::fchmod(file.get(), existing.st_mode & 07777);
  }
  if (!writeAll(file.get(), contents) || (flush && ::fsync(file.get()) != 0)) {
    return systemError(errno, what);
  }
  if (file.close() != 0) {
    return systemError(errno, what);
  }
  if (::rename(temporary.path().c_str(), target.c_str()) != 0) {
    return systemError(errno, what);
  }
  temporary.release();

  if (flush) {
    // Make the rename itself durable; the new file is in place whatever this answers.
    FileDescriptor directory(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (directory.valid()) {
      ::fsync(directory.get());
    }
  }
  return {};
}

}  // namespace quillfen
