#include "tests/support/test_support.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "core/sizes/screen_size.h"
#include "tests/support/process_table.h"

namespace quillfen::testing {

namespace fs = std::filesystem;

ScopedLanguage::ScopedLanguage(std::optional<std::string> language, const std::string& locale) {
  // LC_ALL and LC_MESSAGES would override LANG, so they go first. setlocale reads the environment
  // when called with an empty name, which is why it comes after every change.
  environment_.unset("LC_ALL");
  environment_.unset("LC_MESSAGES");
  environment_.set("LANG", locale);
  if (language) {
    environment_.set("LANGUAGE", *language);
  } else {
    environment_.unset("LANGUAGE");
  }
  std::setlocale(LC_ALL, "");
}

ScopedLanguage::~ScopedLanguage() {
  // This body runs before the member environment_ is destroyed, so the locale is reset first and
  // the variables come back afterwards.
  std::setlocale(LC_ALL, "C");
}

bool makeLatin1FrenchLocale(const fs::path& folder) {
  return makeLocale(folder, "fr_FR", "ISO-8859-1");
}

bool makeLocale(const fs::path& folder, const std::string& language, const std::string& charset) {
  // The single quotes let the folder contain spaces, but not a single quote. Output is discarded,
  // so the exit status is the only sign of failure.
  const std::string command = "localedef -i " + language + " -f " + charset + " '" +
                              (folder / (language + "." + charset)).string() + "' >/dev/null 2>&1";
  return std::system(command.c_str()) == 0;
}

// The copy of the old descriptor is numbered 3 or higher, clear of the standard three, and closes
// on exec so that children do not inherit it.
StandardErrorToFile::StandardErrorToFile(const fs::path& file)
    : saved_(::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3)) {
  // Text still buffered belongs to the old target, so it is flushed before the descriptor changes.
  // The destructor flushes for the same reason, the other way round.
  std::fflush(stderr);
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  ::dup2(fd, STDERR_FILENO);
  ::close(fd);
}

StandardErrorToFile::~StandardErrorToFile() {
  std::fflush(stderr);
  ::dup2(saved_, STDERR_FILENO);
  ::close(saved_);
}

TempFolder::TempFolder() {
  // mkdtemp writes the chosen name over the X's, so it needs a mutable string. isStandIn looks for
  // the same "quillfen-test-" prefix; change both together.
  std::string pattern = (fs::temp_directory_path() / "quillfen-test-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) {
    throw std::runtime_error("mkdtemp failed");
  }
  path_ = pattern;
}

TempFolder::TempFolder(fs::path fixed) : path_(std::move(fixed)) {
  std::error_code ec;
  fs::remove_all(path_, ec);
  // create_directories also answers false when the folder already exists, so leftovers that
  // remove_all could not clear make this throw instead of being reused.
  if (!fs::create_directories(path_, ec)) {
    throw std::runtime_error("cannot make " + path_.string() + ": " + ec.message());
  }
  fs::permissions(path_, fs::perms::owner_all, ec);
}

TempFolder::~TempFolder() {
  std::error_code ec;
  // Tests take permissions away; give them back so that everything can be removed.
  for (auto it = fs::recursive_directory_iterator(
           path_, fs::directory_options::skip_permission_denied, ec);
       !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    // The next increment opens this directory, so its permissions must be back before then.
    // Symlinks are passed over because fs::permissions follows them and would alter a target that
    // may lie outside the folder.
    if (it->is_directory(ec) && !it->is_symlink(ec)) {
      fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
    }
  }
  fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
  fs::remove_all(path_, ec);
}

ScopedEnvironment::~ScopedEnvironment() {
  for (const auto& [name, value] : saved_) {
    if (value) {
      ::setenv(name.c_str(), value->c_str(), 1);
    } else {
      ::unsetenv(name.c_str());
    }
  }
}

void ScopedEnvironment::remember(const std::string& name) {
  // Only the first value seen is kept: if a variable goes from "a" to "b" to "c", the destructor
  // restores "a". An empty optional records that it was unset, and the destructor then unsets it
  // again.
  if (saved_.count(name) == 0) {
    const char* current = std::getenv(name.c_str());
    saved_[name] = current ? std::optional<std::string>(current) : std::nullopt;
  }
}

void ScopedEnvironment::set(const std::string& name, const std::string& value) {
  const char* current = std::getenv(name.c_str());
  // Returning before remember() keeps saved_ empty, which is what changedNothing() reports.
  if (current != nullptr && value == current) {
    return;
  }
  remember(name);
  ::setenv(name.c_str(), value.c_str(), 1);
}

void ScopedEnvironment::unset(const std::string& name) {
  if (std::getenv(name.c_str()) == nullptr) {
    return;
  }
  remember(name);
  ::unsetenv(name.c_str());
}

::testing::AssertionResult storesAndSaves(Preferences& preferences, std::int64_t index) {
  const StoredSize stored = storeSizeIndex(preferences, index);
  if (!stored.stored) {
    return ::testing::AssertionFailure() << index << " was not held";
  }
  if (stored.saveFailure) {
    return ::testing::AssertionFailure() << "not saved: " << stored.saveFailure->description();
  }
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult waitFor(const std::function<bool()>& predicate,
                                   std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  // The predicate is tested before the clock, so a condition that already holds succeeds even with
  // a zero timeout, and one that comes true during the last sleep still counts. A predicate that
  // blocks is not interrupted.
  while (!predicate()) {
    if (std::chrono::steady_clock::now() > deadline) {
      return ::testing::AssertionFailure()
             << "it did not happen within " << timeout.count() / 1000.0 << " s";
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return ::testing::AssertionSuccess();
}

int threadCountBeforeTheTest() {
  long number = -1;
  std::thread([&number] { number = currentThreadNumber(); }).join();
  // The system wakes the joiner a moment before it stops counting the thread.
  waitFor([&] { return !threadCounted(number); });
  return threadCount();
}

std::string lastLines(const std::string& text, const std::string& what, std::size_t count) {
  if (text.empty()) {
    return what + " is empty";
  }
  // Back from the end (a last newline ends the last line) to the count-th line's start.
  std::size_t start = text.size() - (text.back() == '\n' ? 1 : 0);
  // For "a\nb\nc\n" and a count of 2, start begins at 5, passes the newline before "c" at 4 and
  // stops at 2, giving "b\nc\n". With fewer lines than asked for, start reaches 0 and the whole
  // text is returned.
  for (std::size_t newlines = 0; start > 0; --start) {
    if (text[start - 1] == '\n' && ++newlines == count) {
      break;
    }
  }
  return what + " ends:\n" + text.substr(start);
}

std::string readFile(const fs::path& file) {
  // A file that cannot be opened reads as an empty string; use readIfPresent where absence must be
  // told apart.
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeFile(const fs::path& file, const std::string& contents) {
  fs::create_directories(file.parent_path());
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(contents.data(), static_cast<std::streamsize>(contents.size()));
}

::testing::AssertionResult setAcl(const fs::path& entry, const std::string& entries) {
  // posix_spawnp takes pointers to mutable characters, so each argument gets a string of its own
  // that outlives the call. No shell is involved, so paths need no quoting.
  std::string program = "setfacl";
  std::string option = "-m";
  std::string given = entries;
  std::string path = entry.string();
  std::array<char*, 5> arguments{program.data(), option.data(), given.data(), path.data(), nullptr};
  pid_t child = -1;
  if (::posix_spawnp(&child, "setfacl", nullptr, nullptr, arguments.data(), environ) != 0) {
    return ::testing::AssertionFailure() << "setfacl could not be started (scripts/setup --tests)";
  }
  int status = 0;
  // A signal can interrupt the wait; trying again keeps the child from being left as a zombie.
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    return ::testing::AssertionFailure()
           << "setfacl -m " << entries << " " << entry << " failed: status " << status;
  }
  return ::testing::AssertionSuccess();
}

void makeExecutable(const fs::path& file) {
  fs::permissions(file, fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec,
                  fs::perm_options::add);
}

int listeningSocketAt(const fs::path& at) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (fd < 0 || at.native().size() >= sizeof address.sun_path) {
    return -1;
  }
  std::strncpy(address.sun_path, at.c_str(), sizeof address.sun_path - 1);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(fd, 1) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

bool makePipe(int ends[2]) {
  // pipe2 is Linux's; macOS has only pipe.
  return ::pipe(ends) == 0 && ::fcntl(ends[0], F_SETFD, FD_CLOEXEC) == 0 &&
         ::fcntl(ends[1], F_SETFD, FD_CLOEXEC) == 0;
}

std::vector<std::string> entryNames(const fs::path& folder) {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(folder, ec)) {
    names.push_back(entry.path().filename().string());
  }
  // Directory order is unspecified, so sorting gives tests a stable list to compare. lockFiles
  // filters this list and so keeps the order.
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<std::string> lockFiles(const fs::path& supportFolder) {
  std::vector<std::string> found;
  for (auto& name : entryNames(supportFolder)) {
    if (name.starts_with(".emulator-")) {
      found.push_back(std::move(name));
    }
  }
  return found;
}

bool isZombie(pid_t pid) {
  // A process that does not exist has no state, which compares unequal to 'Z', so it is no zombie.
  return processState(pid) == 'Z';
}

bool processGone(pid_t pid) {
  // A zombie still has a state, so a dead child counts as gone only once it has been reaped.
  return !processState(pid).has_value();
}

std::vector<pid_t> zombieChildren() {
  std::vector<pid_t> zombies;
  for (const auto& child : childrenOfThisProcess()) {
    if (child.state == 'Z') {
      zombies.push_back(child.pid);
    }
  }
  return zombies;
}

std::vector<pid_t> liveChildren() {
  std::vector<pid_t> live;
  for (const auto& child : childrenOfThisProcess()) {
    if (child.state != 'Z') {
      live.push_back(child.pid);
    }
  }
  return live;
}

namespace {

// The entries of a record file whose entries each end with a NUL.
std::vector<std::string> nulSeparated(const fs::path& file) {
  std::vector<std::string> result;
  const std::string data = readFile(file);
  std::string::size_type start = 0;
  while (start < data.size()) {
    const auto end = data.find('\0', start);
    result.push_back(data.substr(start, end - start));
    start = end + 1;
  }
  return result;
}

}  // namespace

std::string StandInRun::program() const {
  return readFile(folder / "program");
}

std::vector<std::string> StandInRun::arguments() const {
  return nulSeparated(folder / "args");
}

std::vector<std::string> StandInRun::environment() const {
  return nulSeparated(folder / "env");
}

namespace {

std::optional<std::string> readIfPresent(const fs::path& file) {
  if (!fs::exists(file)) {
    return std::nullopt;
  }
  return readFile(file);
}

}  // namespace

std::optional<std::string> StandInRun::config() const {
  return readIfPresent(folder / "conf");
}

bool StandInRun::terminated() const {
  return fs::exists(folder / "terminated");
}

bool StandInRun::mounted() const {
  // Both a missing record and any content other than exactly "ok", such as "ok" with a newline,
  // answer false.
  return readIfPresent(folder / "mount") == "ok";
}

std::optional<std::string> StandInRun::reachedGame() const {
  return readIfPresent(folder / "game");
}

std::optional<std::string> StandInRun::reachedOverlay() const {
  return readIfPresent(folder / "overlay");
}

std::vector<StandInRun> standInRuns(const fs::path& recordFolder) {
  std::vector<StandInRun> runs;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(recordFolder, ec)) {
    // A folder without "started" is skipped, so callers can poll this function while a run is
    // still writing. The folder's name is then parsed as the pid.
    if (!fs::exists(entry.path() / "started")) {
      continue;
    }
    runs.push_back({static_cast<pid_t>(std::stol(entry.path().filename().string())), entry.path()});
  }
  return runs;
}

namespace {

// Recorded pids may have been handed to other processes since; only stand-ins are killed.
bool isStandIn(pid_t pid) {
  std::error_code ec;
  const auto found = executableOf(pid);
  if (!found) {
    return false;
  }
  const fs::path& exe = *found;
  // The stand-in itself, or a copy of it installed as the engine of a test's own install.
  // Resolved like the executable's path (on macOS the temporary folder lies behind a link).
  const std::string temporary =
      (fs::weakly_canonical(fs::temp_directory_path(), ec) / "quillfen-test-").string();
  // A copy must have both the file name and the prefix: with /tmp as the temporary folder,
  // /tmp/quillfen-test-Ab12Cd/dosbox-x matches, while /usr/bin/dosbox-x does not and is left
  // running.
  return exe == fs::canonical(standInEmulator(), ec) ||
         (exe.filename() == "dosbox-x" && exe.string().rfind(temporary, 0) == 0);
}

}  // namespace

void killStandIns(const fs::path& recordFolder) {
  std::error_code ec;
  // Our own children first: one may not have made its record folder yet.
  for (const auto& child : childrenOfThisProcess()) {
    if (isStandIn(child.pid)) {
      ::kill(child.pid, SIGKILL);
    }
  }
  for (const auto& entry : fs::directory_iterator(recordFolder, ec)) {
    const std::string name = entry.path().filename().string();
    // Names with anything but digits are no pids, and std::stol would throw on a name with no
    // leading number.
    if (name.find_first_not_of("0123456789") != std::string::npos) {
      continue;
    }
    const pid_t pid = static_cast<pid_t>(std::stol(name));
    if (isStandIn(pid)) {
      ::kill(pid, SIGKILL);
    }
    if (fs::exists(entry.path() / "grandchild")) {
      const pid_t grandchild = static_cast<pid_t>(std::stol(readFile(entry.path() / "grandchild")));
      // kill() treats 0 and negative numbers as process groups or as every process it may signal,
      // so only a positive pid goes through. The grandchild is checked even when its parent has
      // already ended.
      if (grandchild > 0 && isStandIn(grandchild)) {
        ::kill(grandchild, SIGKILL);
      }
    }
  }
}

fs::path standInEmulator() {
  return QLF_STAND_IN_EMULATOR;
}

}  // namespace quillfen::testing
