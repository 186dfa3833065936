#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/base/message.h"
#include "tests/support/process_table.h"

namespace quillfen {
class Preferences;
}

namespace quillfen::testing {

// A fresh folder for one test, removed with everything in it when the test ends.
class TempFolder {
 public:
  TempFolder();
  // At a path fixed beforehand (anything left there is removed first), for a process whose
  // environment names it from the start.
  explicit TempFolder(std::filesystem::path fixed);
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  ~TempFolder();
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// Sets environment variables for the life of the object and restores them afterwards. A variable
// that already has the value is left alone, so that a process whose environment was set before
// its toolkit started threads (setenv beside another thread's getenv is a data race) never
// writes to it again.
class ScopedEnvironment {
 public:
  ScopedEnvironment() = default;
  ScopedEnvironment(const ScopedEnvironment&) = delete;
  ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;
  ~ScopedEnvironment();
  void set(const std::string& name, const std::string& value);
  void unset(const std::string& name);
  // Leaves what was set in place for the rest of the process.
  void keep() { saved_.clear(); }
  // Whether every set() and unset() found the environment as asked already.
  bool changedNothing() const { return saved_.empty(); }

 private:
  void remember(const std::string& name);
  std::map<std::string, std::optional<std::string>> saved_;
};

// The user's language for the life of the object, as a desktop session sets it: LANGUAGE (absent:
// unset) over the locale `locale` (LANG; LC_ALL and LC_MESSAGES unset), read by setlocale, which
// also makes gettext look its texts up afresh. Afterwards the environment is restored and the
// process is back in the C locale that a program starts in.
class ScopedLanguage {
 public:
  explicit ScopedLanguage(std::optional<std::string> language,
                          const std::string& locale = "C.UTF-8");
  ScopedLanguage(const ScopedLanguage&) = delete;
  ScopedLanguage& operator=(const ScopedLanguage&) = delete;
  ~ScopedLanguage();

 private:
  ScopedEnvironment environment_;
};

// Makes the French locale in Latin-1 (fr_FR.ISO-8859-1) inside `folder`, for LOCPATH; false when
// this machine cannot (localedef without the locales package's sources).
bool makeLatin1FrenchLocale(const std::filesystem::path& folder);
// Makes the locale `language`.`charset` (he_IL.ISO-8859-8) inside `folder`, for LOCPATH; false
// when this machine cannot.
bool makeLocale(const std::filesystem::path& folder, const std::string& language,
                const std::string& charset);

// Sends this process's standard error to a file for the life of the object.
class StandardErrorToFile {
 public:
  explicit StandardErrorToFile(const std::filesystem::path& file);
  StandardErrorToFile(const StandardErrorToFile&) = delete;
  StandardErrorToFile& operator=(const StandardErrorToFile&) = delete;
  ~StandardErrorToFile();

 private:
  int saved_;
};

// How long a test waits for an event unless it says otherwise: ample for a launcher or an
// emulator to start under a sanitizer on a busy two-core machine, and only ever spent in full
// when the test fails.
inline constexpr std::chrono::seconds kEventDeadline{30};

// Polls `predicate` until it holds or `timeout` has passed; answers whether it held, and when it
// did not, says how long it waited (the assertion's own text says for what).
::testing::AssertionResult waitFor(const std::function<bool()>& predicate,
                                   std::chrono::milliseconds timeout = kEventDeadline);

// Stores the chooser index `index` as the launcher does; answers whether it was held and saved at
// once, and when not, why.
::testing::AssertionResult storesAndSaves(Preferences& preferences, std::int64_t index);

std::string readFile(const std::filesystem::path& file);
// The last `count` lines of `text` for a failure's message, introduced by `what`: "<what> ends:"
// and the lines, or "<what> is empty".
std::string lastLines(const std::string& text, const std::string& what, std::size_t count = 20);
void writeFile(const std::filesystem::path& file, const std::string& contents);
// Adds the ACL entries `entries` ("u:65534:rwx", "g:0:rwx,m::r-x") to `entry` with setfacl, as a
// player would: a mask among them is kept, else setfacl widens the mask to let every entry through.
::testing::AssertionResult setAcl(const std::filesystem::path& entry, const std::string& entries);
void makeExecutable(const std::filesystem::path& file);
// A Unix socket bound and listening at `at` (nobody ever connects); its descriptor, -1 on failure.
int listeningSocketAt(const std::filesystem::path& at);
// A pipe whose two ends close on exec, so that no child started meanwhile keeps one open.
bool makePipe(int ends[2]);
// The names of the entries in `folder`, sorted; none when it cannot be read.
std::vector<std::string> entryNames(const std::filesystem::path& folder);
// The emulator lock files (".emulator-XXXXXX") in a support folder, sorted.
std::vector<std::string> lockFiles(const std::filesystem::path& supportFolder);

// The threads of this process before a test starts any: a sanitizer's runtime starts a thread of
// its own with the program's first one (ThreadSanitizer does), so one thread is started and
// joined first, and the count then holds only the test's own.
int threadCountBeforeTheTest();

// processState, threadCount and openDescriptorCount come from here, one file per platform.
bool isZombie(pid_t pid);
bool processGone(pid_t pid);
// Children of this process that are zombies.
std::vector<pid_t> zombieChildren();
// Children of this process that have not ended.
std::vector<pid_t> liveChildren();

// What the stand-in emulator recorded for one run.
struct StandInRun {
  pid_t pid = -1;
  std::filesystem::path folder;
  // The program name that it was started with: the engine's path as the launcher found it.
  std::string program() const;
  std::vector<std::string> arguments() const;
  std::vector<std::string> environment() const;
  std::optional<std::string> config() const;
  bool terminated() const;
  // What drive C became: whether the game folder mounted, and the paths through which QLF.BAT
  // and the overlay folder were reached (absent when they were not).
  bool mounted() const;
  std::optional<std::string> reachedGame() const;
  std::optional<std::string> reachedOverlay() const;
};

// The runs recorded in a stand-in record folder, each once its records are complete.
std::vector<StandInRun> standInRuns(const std::filesystem::path& recordFolder);
// Kills with SIGKILL every recorded run that still exists (and grandchildren it left).
void killStandIns(const std::filesystem::path& recordFolder);

// The stand-in emulator built with the tests.
std::filesystem::path standInEmulator();

// What the tests' own children get: the grace period after SIGTERM that the emulator gets, and
// the words for a failed start.
inline constexpr std::chrono::milliseconds kChildGrace{1000};
inline Message startFailure() {
  return Message("Cannot start the test's program");
}

}  // namespace quillfen::testing
