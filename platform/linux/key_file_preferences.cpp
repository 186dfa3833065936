#include "platform/linux/key_file_preferences.h"

#include <fcntl.h>
#include <glib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <optional>
#include <string>
#include <system_error>

#include "core/base/launcher_error.h"
#include "core/places/atomic_file.h"
#include "core/places/folder_trust.h"
#include "core/places/locations.h"
#include "core/process/file_descriptor.h"
#include "platform/linux/xdg_folders.h"

namespace quillfen::linux_platform {

namespace fs = std::filesystem;

namespace {

constexpr const char* kGroup = "Preferences";

struct KeyFileFree {
  void operator()(GKeyFile* keyFile) const { g_key_file_free(keyFile); }
};
using KeyFile = std::unique_ptr<GKeyFile, KeyFileFree>;

struct GFree {
  void operator()(void* memory) const { g_free(memory); }
};

struct ErrorFree {
  void operator()(GError* error) const { g_error_free(error); }
};
using ErrorPointer = std::unique_ptr<GError, ErrorFree>;

// Far above any file this launcher writes (one group, a few keys), far below what could stall a
// start.
constexpr std::size_t kMaximumFileSize = 64 * 1024;

// The file's bytes when it is a regular file (or a link to one) of a sane size; absent for
// anything else. Never waits: a pipe that nobody writes to, a socket or a device at the path would
// otherwise hold the start before the window exists.
std::optional<std::string> readRegularFile(const fs::path& file) {
  const FileDescriptor in(::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
  struct stat status {};
  if (!in.valid() || ::fstat(in.get(), &status) != 0 || !S_ISREG(status.st_mode) ||
      status.st_size > static_cast<off_t>(kMaximumFileSize)) {
    return std::nullopt;
  }
  // One byte more than allowed tells a file that grew since fstat from one that fits.
  std::string contents(kMaximumFileSize + 1, '\0');
  std::size_t length = 0;
  while (length < contents.size()) {
    const ssize_t got = ::read(in.get(), contents.data() + length, contents.size() - length);
    if (got < 0 && errno == EINTR) {
      continue;
    }
    if (got < 0) {
      return std::nullopt;
    }
    if (got == 0) {
      break;
    }
    length += static_cast<std::size_t>(got);
  }
  if (length > kMaximumFileSize) {
    return std::nullopt;
  }
  contents.resize(length);
  return contents;
}

// Null when the file is missing, unreadable, not a regular file or not a key file.
KeyFile load(const fs::path& file) {
  const auto contents = readRegularFile(file);
  if (!contents) {
    return nullptr;
  }
  KeyFile keyFile(g_key_file_new());
  GError* raw = nullptr;
  const GKeyFileFlags flags =
      static_cast<GKeyFileFlags>(G_KEY_FILE_KEEP_COMMENTS | G_KEY_FILE_KEEP_TRANSLATIONS);
  if (!g_key_file_load_from_data(keyFile.get(), contents->data(), contents->size(), flags, &raw)) {
    ErrorPointer error(raw);
    return nullptr;
  }
  return keyFile;
}

// The file to replace for `path`: where its chain of links ends when that is a regular file or
// nothing yet (its folder is made when missing, so that a link stays a link); `path` itself when
// it is no link, or when the link leads to anything else (a device, a pipe, a folder, a loop),
// which a save must never replace. A link on the way that another user could turn (one of theirs,
// or one in a folder whose entries they may change) refuses the save: it could lead to any file
// of the user's.
Result<fs::path> saveTarget(const fs::path& path) {
  if (const auto link = linkOthersCanTurn(path)) {
    return Error{std::make_error_code(std::errc::permission_denied),
                 Message(
                     // TRANSLATORS: {path} is a link on the way to the preference file.
                     "Cannot save through the link {path}: another user could turn it to "
                     "any file")
                     .withFileName("path", link->string())};
  }
  fs::path current = path;
  for (int depth = 0; depth < 40; ++depth) {
    std::error_code ec;
    const auto status = fs::symlink_status(current, ec);
    if (fs::is_symlink(status)) {
      const fs::path next = fs::read_symlink(current, ec);
      if (ec) {
        return path;
      }
      current = next.is_absolute() ? next : current.parent_path() / next;
      continue;
    }
    if (current == path) {
      return path;
    }
    if (fs::is_regular_file(status) || status.type() == fs::file_type::not_found) {
      return current;
    }
    return path;
  }
  return path;
}

}  // namespace

KeyFilePreferences::KeyFilePreferences() = default;

KeyFilePreferences::KeyFilePreferences(fs::path file) : file_(std::move(file)) {}

std::optional<fs::path> KeyFilePreferences::file() const {
  if (file_) {
    return file_;
  }
  auto folder = userConfigFolder();
  if (!folder) {
    return std::nullopt;
  }
  return folder.value() / kProductFolderName / "preferences.ini";
}

std::optional<std::int64_t> KeyFilePreferences::integerForKey(std::string_view key) const {
  if (const auto held = unsaved_.find(key); held != unsaved_.end()) {
    return held->second;
  }
  const auto path = file();
  if (!path) {
    return std::nullopt;
  }
  const KeyFile keyFile = load(*path);
  if (!keyFile) {
    return std::nullopt;
  }
  const std::string name(key);
  GError* raw = nullptr;
  const gint64 value = g_key_file_get_int64(keyFile.get(), kGroup, name.c_str(), &raw);
  if (raw != nullptr) {
    ErrorPointer error(raw);
    return std::nullopt;
  }
  return value;
}

void KeyFilePreferences::setInteger(std::int64_t value, std::string_view key) {
  unsaved_.insert_or_assign(std::string(key), value);
}

Result<void> KeyFilePreferences::synchronize() {
  if (unsaved_.empty()) {
    return {};
  }
  const auto named = file();
  if (!named) {
    return systemError(ENOENT, Message("Cannot find the preferences folder (HOME is not set)"));
  }
  // A preference file that is a link (as dotfile managers keep them) stays one: the file that it
  // points to is what gets replaced.
  const auto target = saveTarget(*named);
  if (!target) {
    return target.error();
  }
  const fs::path& path = target.value();
  KeyFile keyFile = load(path);
  if (!keyFile) {
    keyFile.reset(g_key_file_new());
  }
  for (const auto& [key, value] : unsaved_) {
    g_key_file_set_int64(keyFile.get(), kGroup, key.c_str(), value);
  }
  gsize length = 0;
  const std::unique_ptr<gchar, GFree> data(g_key_file_to_data(keyFile.get(), &length, nullptr));

  if (auto made = createFolder(path.parent_path()); !made) {
    return made.error();
  }
  if (auto written = writeFileAtomically(path, std::string_view(data.get(), length)); !written) {
    return written.error();
  }
  unsaved_.clear();
  return {};
}

}  // namespace quillfen::linux_platform
