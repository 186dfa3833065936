// A stand-in for DOSBox-X in tests. It records what it was given and then behaves as the test
// asks, steered by the environment that it inherits from the launcher:
//
//   QLF_STANDIN_DIR   folder for the records; each run writes <dir>/<pid>/ with
//                       program     the program name it was started with (argv[0])
//                       args        every argument after the program name, each ended by a NUL
//                       conf        the bytes of the file named after -conf (absent if unreadable)
//                       env         its environment, each NAME=VALUE ended by a NUL
//                       clock       CLOCK_MONOTONIC in nanoseconds at the start of main
//                       mount       "ok" when [autoexec] mounted drive C, else "failed"
//                       game        the path through which QLF.BAT was reached (absent if not)
//                       overlay     the path through which the overlay folder was reached
//                       signals     "ignored:" and "blocked:", each followed by the numbers of the
//                                   signals that it started with ignored or blocked, one line each
//                       started     empty; made last, so the other records are complete
//                       terminated  empty; made when SIGTERM arrives
//   QLF_STANDIN_SAVE  a file name: once QLF.BAT is reached, the "game" writes a file of that name
//                     to drive C, which lands where DOSBox-X would put it (the overlay folder when
//                     one is mounted, else the game folder; nowhere when the overlay cannot be
//                     reached)
//
// Drive C follows what a real DOSBox-X was measured to do with the [autoexec] lines
// `mount c "<game>" >NUL` and `mount -t overlay c "<folder>" >NUL`: each folder is checked with its
// bytes as written, but every later access re-reads those bytes in code page 437 and converts them
// to UTF-8, so a non-ASCII path mounts and is then not found. A relative path is relative to the
// working folder; an overlay is refused when one of the two paths is relative and the other not.
// Each [autoexec] line is a batch line first: "%%" becomes "%", "%1" to "%9" become nothing (there
// are no arguments), "%NAME%" becomes that variable of the DOS environment (PATH is "Z:\", any
// other nothing), and every "\" of a mount path becomes "/". A game mount path over 276 bytes
// crashes it (SIGSEGV, as measured: 276 works, 277 crashes), an overlay path over 500 bytes is not
// mounted. Control bytes in a mount path it reads wrong, as measured: with 0x01, 0x0B, 0x0C or
// 0x1F in the overlay's path the overlay is not mounted (the game writes into its own folder),
// with 0x07, 0x08, 0x09 or 0x1B the overlay takes the writes and loses them, and with 0x01 or a
// tab in the game folder's path QLF.BAT is not found. QLF.BAT is run from the overlay folder when
// it holds a file of that very name (a link followed; one that leads nowhere counts as none, and
// so does a name in another case); a folder of that name there, or a record of its deletion
// (hidesQlfBat), leaves it unfound; otherwise it is the game folder's.
// With the one argument --version it answers as DOSBox-X does, before anything else: a blank
// line, then its version line ("DOSBox-X version …") on standard output, and exit status 1.
//   QLF_STANDIN_SAY   a line (or several, with line breaks) that it writes to its standard error
//                     first thing
//   QLF_STANDIN_PRINT a line that it writes to its standard output next, as DOSBox 0.74 writes
//                     its messages
//   QLF_STANDIN_MODE  run (default: until SIGTERM, then exit 0), exit (at once, status 0),
//                     exit-code=N, crash (SIGSEGV), ignore-term (until SIGKILL), hold-term
//                     (SIGTERM blocked: it stays pending, until SIGKILL), fork-exit
//                     (leaves a child of its own running and exits; its pid goes to
//                     <dir>/<pid>/grandchild), fork-streams-exit (the same, but the child keeps
//                     only descriptors 0, 1 and 2, and so not the launcher's lock, as a program
//                     that DOSBox-X starts may), fork-setsid-exit (the same as fork-exit, but the
//                     child leaves the process group for a session of its own first),
//                     fork-setsid-run (the same, and this process runs on), fork-hidden-exit (as
//                     fork-setsid-exit, and the child makes itself undumpable, so that no other
//                     process of its user can read its descriptors), fork-hidden-run (the same, and
//                     this process runs on), flood (writes 16 MiB to standard output, then makes
//                     <dir>/<pid>/flooded and runs), flood-errors (the same to standard error),
//                     close-streams (closes 0, 1 and 2, then runs)
//   QLF_STANDIN_SLOT  the save slot that host key + S and host key + L use (1 unless given), as
//                     DOSBox-X's [dosbox] saveslot sets it
//
// From before it makes "started" on, while it runs (and in a child that it leaves running),
// SIGUSR1 stands for host key + S and SIGUSR2 for host key + L, and each does what a DOSBox-X
// release does with the launcher's configuration (no dialog for a remark), writing to its standard
// error what its log writes there: a save writes <savedir>/<slot>.sav (the folder after -savedir,
// else "save" in its working folder, which it does not make) and says "LOG: Saving state to slot:
// N", then "LOG: [HH:MM:SS]: Saved. (Slot N)", or "LOG: Failed to save the current state." where
// the file cannot be written; a load says "LOG: Loading state from slot: N", then
// "LOG: [HH:MM:SS]: Loaded. (Slot N)", or "LOG: No saved slot - N (<file>)" where there is none
// (DOSBox-X's dialogs about the failures are left out).
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

extern char** environ;

namespace {

// Code page 437's upper half, as DOSBox-X converts it back to UTF-8.
constexpr const char* kCodePage437High[128] = {
    "Ç", "ü", "é", "â", "ä", "à", "å", "ç", "ê", "ë", "è", "ï", "î", "ì", "Ä", "Å",
    "É", "æ", "Æ", "ô", "ö", "ò", "û", "ù", "ÿ", "Ö", "Ü", "¢", "£", "¥", "₧", "ƒ",
    "á", "í", "ó", "ú", "ñ", "Ñ", "ª", "º", "¿", "⌐", "¬", "½", "¼", "¡", "«", "»",
    "░", "▒", "▓", "│", "┤", "╡", "╢", "╖", "╕", "╣", "║", "╗", "╝", "╜", "╛", "┐",
    "└", "┴", "┬", "├", "─", "┼", "╞", "╟", "╚", "╔", "╩", "╦", "╠", "═", "╬", "╧",
    "╨", "╤", "╥", "╙", "╘", "╒", "╓", "╫", "╪", "┘", "┌", "█", "▄", "▌", "▐", "▀",
    "α", "ß", "Γ", "π", "Σ", "σ", "µ", "τ", "Φ", "Θ", "Ω", "δ", "∞", "φ", "ε", "∩",
    "≡", "±", "≥", "≤", "⌠", "⌡", "÷", "≈", "°", "∙", "·", "√", "ⁿ", "²", "■", "\u00A0",
};

std::string reReadInCodePage437(const std::string& bytes) {
  std::string text;
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    text += byte < 0x80 ? std::string(1, c) : std::string(kCodePage437High[byte - 0x80]);
  }
  return text;
}

bool isFolder(const std::string& path) {
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

bool isFile(const std::string& path) {
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

// Whether an entry at the top of an overlay folder is a record by which DOSBox-X hides the
// game folder's QLF.BAT as deleted, as its Overlay_Drive::update_cache reads them at the mount:
// ".DBOVERLAY" (with case), any one character, the operation up to the next "_" ("DEL", or "RMD",
// which counts as a deleted file too), then the name in any case; more than 15 bytes in all, and
// any kind of entry. When the game deletes QLF.BAT it writes ".DBOVERLAY_DEL_QLF.BAT", holding
// the 5 bytes "empty".
bool hidesQlfBat(const std::string& name) {
  const std::string prefix = ".DBOVERLAY";
  if (name.size() <= prefix.size() + 5 || name.compare(0, prefix.size(), prefix) != 0) {
    return false;
  }
  const std::string rest = name.substr(prefix.size() + 1);
  const auto underscore = rest.find('_');
  if (underscore == std::string::npos || underscore == 0) {
    return false;
  }
  const std::string operation = rest.substr(0, underscore);
  std::string file = rest.substr(underscore + 1);
  std::transform(file.begin(), file.end(), file.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return (operation == "DEL" || operation == "RMD") && file == "QLF.BAT";
}

bool overlayHidesQlfBat(const std::string& overlay) {
  DIR* folder = ::opendir(overlay.c_str());
  if (folder == nullptr) {
    return false;
  }
  bool hidden = false;
  while (const dirent* entry = ::readdir(folder)) {
    hidden = hidden || hidesQlfBat(entry->d_name);
  }
  ::closedir(folder);
  return hidden;
}

// The path between the quotes of `line` when it is `prefix` + '"' + path + '"', optionally with
// its output sent to NUL (which only hides the mount's report).
std::optional<std::string> quotedAfter(std::string line, const std::string& prefix) {
  const std::string toNul = " >NUL";
  if (line.size() > toNul.size() &&
      line.compare(line.size() - toNul.size(), toNul.size(), toNul) == 0) {
    line.resize(line.size() - toNul.size());
  }
  if (line.size() < prefix.size() + 2 || line.compare(0, prefix.size(), prefix) != 0 ||
      line[prefix.size()] != '"' || line.back() != '"') {
    return std::nullopt;
  }
  return line.substr(prefix.size() + 1, line.size() - prefix.size() - 2);
}

// A batch line as DOSBox-X expands it before it runs it.
std::string expandBatchLine(const std::string& line) {
  std::string expanded;
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (line[i] != '%' || i + 1 >= line.size()) {
      expanded += line[i];
    } else if (line[i + 1] == '%') {
      expanded += '%';
      ++i;
    } else if (line[i + 1] >= '0' && line[i + 1] <= '9') {
      ++i;
    } else if (const auto end = line.find('%', i + 1); end != std::string::npos) {
      std::string name = line.substr(i + 1, end - i - 1);
      std::transform(name.begin(), name.end(), name.begin(),
                     [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
      expanded += name == "PATH" ? "Z:\\" : "";
      i = end;
    } else {
      expanded += line[i];
    }
  }
  return expanded;
}

std::string withSlashes(std::string path) {
  std::replace(path.begin(), path.end(), '\\', '/');
  return path;
}

bool holdsAnyOf(const std::string& path, const char* bytes) {
  return path.find_first_of(bytes) != std::string::npos;
}

constexpr std::size_t kLongestGameMount = 276;
constexpr std::size_t kLongestOverlayMount = 500;

// What drive C became after the [autoexec] lines of `config`.
struct DriveC {
  bool crashed = false;
  bool mounted = false;
  std::optional<std::string> game;  // where QLF.BAT was found
  bool overlayMounted = false;
  std::optional<std::string> overlay;  // where the overlay folder was found
  bool gameUnfound = false;            // a game path that it mounts but searches wrong
};

DriveC runAutoexec(const std::string& config) {
  DriveC drive;
  std::string base;
  bool inAutoexec = false;
  std::string::size_type start = 0;
  while (start <= config.size()) {
    const auto end = std::min(config.find('\n', start), config.size());
    const std::string line = config.substr(start, end - start);
    start = end + 1;
    if (!line.empty() && line.front() == '[') {
      inAutoexec = line == "[autoexec]";
      continue;
    }
    if (!inAutoexec) {
      continue;
    }
    if (auto overlay = quotedAfter(expandBatchLine(line), "mount -t overlay c ")) {
      overlay = withSlashes(*overlay);
      if (overlay->size() > kLongestOverlayMount || holdsAnyOf(*overlay, "\x01\x0B\x0C\x1F")) {
        continue;
      }
      const bool losesWrites = holdsAnyOf(*overlay, "\x07\x08\x09\x1B");
      const bool sameKind = (base.rfind('/', 0) == 0) == (overlay->rfind('/', 0) == 0);
      if (drive.mounted && sameKind && isFolder(*overlay)) {
        drive.overlayMounted = true;
        if (!losesWrites && isFolder(reReadInCodePage437(*overlay))) {
          drive.overlay = reReadInCodePage437(*overlay);
        }
      }
    } else if (const auto game = quotedAfter(expandBatchLine(line), "mount c ")) {
      base = withSlashes(*game);
      if (base.size() > kLongestGameMount) {
        drive.crashed = true;
        return drive;
      }
      drive.mounted = isFolder(base);
      drive.gameUnfound = holdsAnyOf(base, "\x01\x09");
    } else if (line == "QLF.BAT" && drive.mounted && !drive.gameUnfound) {
      if (drive.overlay) {
        const std::string own = *drive.overlay + "/QLF.BAT";
        if (isFile(own)) {
          drive.game = own;
          continue;
        }
        if (isFolder(own) || overlayHidesQlfBat(*drive.overlay)) {
          continue;
        }
      }
      const std::string found = reReadInCodePage437(base) + "/QLF.BAT";
      if (isFile(found)) {
        drive.game = found;
      }
    }
  }
  return drive;
}

// Globals only because the SIGTERM handler needs the marker path.
std::string recordFolder;
std::string terminatedMarker;

// Host key + S and host key + L, as the signals that stand for them have asked.
volatile sig_atomic_t saveAsked = 0;
volatile sig_atomic_t loadAsked = 0;
// The save-state folder and slot that they use.
std::string saveFolder = "save";
int saveSlot = 1;
// The signal mask to wait with: the one it runs with, but for the two signals.
sigset_t waitMask;

void writeFile(const std::string& path, const std::string& data) {
  const std::string temporary = path + ".tmp";
  std::ofstream out(temporary, std::ios::binary);
  out.write(data.data(), static_cast<std::streamsize>(data.size()));
  out.close();
  std::rename(temporary.c_str(), path.c_str());
}

void onTerminate(int) {
  // Only async-signal-safe calls here.
  if (!terminatedMarker.empty()) {
    const int fd = ::open(terminatedMarker.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd >= 0) {
      ::close(fd);
    }
  }
  ::_exit(0);
}

void onSaveKeys(int) {
  saveAsked = 1;
}

void onLoadKeys(int) {
  loadAsked = 1;
}

// A line as DOSBox-X's log writes it to its standard error.
void logLine(const std::string& text) {
  std::fprintf(stderr, "LOG: %s\n", text.c_str());
  std::fflush(stderr);
}

// The time that DOSBox-X stamps a done save or load with.
std::string timeStamp() {
  const std::time_t now = std::time(nullptr);
  char stamp[16] = "";
  std::strftime(stamp, sizeof stamp, "%H:%M:%S", std::localtime(&now));
  return std::string("[") + stamp + "]: ";
}

void saveState() {
  const std::string slot = std::to_string(saveSlot);
  logLine("Saving state to slot: " + slot);
  std::ofstream state(saveFolder + "/" + slot + ".sav", std::ios::binary | std::ios::trunc);
  state << "DOSBox-X save state of the stand-in";
  state.close();
  logLine(state ? timeStamp() + "Saved. (Slot " + slot + ")" : "Failed to save the current state.");
}

void loadState() {
  const std::string slot = std::to_string(saveSlot);
  logLine("Loading state from slot: " + slot);
  const std::string file = saveFolder + "/" + slot + ".sav";
  logLine(isFile(file) ? timeStamp() + "Loaded. (Slot " + slot + ")"
                       : "No saved slot - " + slot + " (" + file + ")");
}

// Host key + S and + L are taken in turn, never inside a signal handler.
void takeSaveStateKeys() {
  sigset_t keys;
  sigemptyset(&keys);
  sigaddset(&keys, SIGUSR1);
  sigaddset(&keys, SIGUSR2);
  ::sigprocmask(SIG_BLOCK, &keys, &waitMask);
  sigdelset(&waitMask, SIGUSR1);
  sigdelset(&waitMask, SIGUSR2);
  struct sigaction save {};
  save.sa_handler = onSaveKeys;
  ::sigaction(SIGUSR1, &save, nullptr);
  struct sigaction load {};
  load.sa_handler = onLoadKeys;
  ::sigaction(SIGUSR2, &load, nullptr);
}

[[noreturn]] void runUntilSignalled() {
  for (;;) {
    ::sigsuspend(&waitMask);
    if (saveAsked) {
      saveAsked = 0;
      saveState();
    }
    if (loadAsked) {
      loadAsked = 0;
      loadState();
    }
  }
}

}  // namespace

// The signals that this process started with ignored, and blocked.
std::string startingSignals() {
  std::string ignored = "ignored:";
  std::string blocked = "blocked:";
  sigset_t mask;
  sigemptyset(&mask);
  ::sigprocmask(SIG_BLOCK, nullptr, &mask);
  for (int signal = 1; signal < 32; ++signal) {
    struct sigaction action {};
    if (::sigaction(signal, nullptr, &action) == 0 && action.sa_handler == SIG_IGN) {
      ignored += " " + std::to_string(signal);
    }
    if (sigismember(&mask, signal) == 1) {
      blocked += " " + std::to_string(signal);
    }
  }
  return ignored + "\n" + blocked + "\n";
}

int main(int argc, char** argv) {
  const std::string signals = startingSignals();
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  const long long startNanoseconds =
      static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;

  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    std::printf("\nDOSBox-X version stand-in, the launcher tests' own emulator.\n");
    return 1;
  }

  const char* mode = std::getenv("QLF_STANDIN_MODE");
  const std::string behaviour = mode != nullptr ? mode : "run";

  if (behaviour == "ignore-term") {
    ::signal(SIGTERM, SIG_IGN);
  } else if (behaviour == "hold-term") {
    // Blocked, SIGTERM stays pending where a test can see that it was sent (and when); the
    // launcher's SIGKILL at the end of the grace period ends this run.
    sigset_t term;
    sigemptyset(&term);
    sigaddset(&term, SIGTERM);
    ::sigprocmask(SIG_BLOCK, &term, nullptr);
  } else {
    ::signal(SIGTERM, onTerminate);
  }
  takeSaveStateKeys();
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::strcmp(argv[i], "-savedir") == 0) {
      saveFolder = argv[i + 1];
    }
  }
  if (const char* slot = std::getenv("QLF_STANDIN_SLOT"); slot != nullptr && slot[0] != '\0') {
    saveSlot = std::atoi(slot);
  }
  if (const char* say = std::getenv("QLF_STANDIN_SAY"); say != nullptr && say[0] != '\0') {
    std::fprintf(stderr, "%s\n", say);
    std::fflush(stderr);
  }
  if (const char* print = std::getenv("QLF_STANDIN_PRINT"); print != nullptr && print[0] != '\0') {
    std::printf("%s\n", print);
    std::fflush(stdout);
  }

  if (const char* dir = std::getenv("QLF_STANDIN_DIR"); dir != nullptr && dir[0] != '\0') {
    recordFolder = std::string(dir) + "/" + std::to_string(::getpid());
    ::mkdir(dir, 0755);
    ::mkdir(recordFolder.c_str(), 0755);
    terminatedMarker = recordFolder + "/terminated";

    std::string arguments;
    std::string configFile;
    std::string config;
    for (int i = 1; i < argc; ++i) {
      arguments += argv[i];
      arguments += '\0';
      if (std::strcmp(argv[i], "-conf") == 0 && i + 1 < argc) {
        configFile = argv[i + 1];
      }
    }
    writeFile(recordFolder + "/program", argc > 0 ? argv[0] : "");
    writeFile(recordFolder + "/args", arguments);
    std::string variables;
    for (char** variable = environ; *variable != nullptr; ++variable) {
      variables += *variable;
      variables += '\0';
    }
    writeFile(recordFolder + "/env", variables);
    if (!configFile.empty()) {
      std::ifstream in(configFile, std::ios::binary);
      if (in) {
        config.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        writeFile(recordFolder + "/conf", config);
      }
    }
    const DriveC drive = runAutoexec(config);
    if (drive.crashed) {
      writeFile(recordFolder + "/started", "");
      ::signal(SIGSEGV, SIG_DFL);
      ::raise(SIGSEGV);
    }
    writeFile(recordFolder + "/mount", drive.mounted ? "ok" : "failed");
    if (drive.game) {
      writeFile(recordFolder + "/game", *drive.game);
    }
    if (drive.overlay) {
      writeFile(recordFolder + "/overlay", *drive.overlay);
    }
    const char* save = std::getenv("QLF_STANDIN_SAVE");
    if (drive.game && save != nullptr && save[0] != '\0') {
      // Writes to drive C go to the overlay when there is one; one that cannot be reached loses
      // them.
      const std::optional<std::string> target =
          drive.overlayMounted ? drive.overlay
                               : std::optional(drive.game->substr(0, drive.game->rfind('/')));
      if (target) {
        writeFile(*target + "/" + save, "saved by the game\r\n");
      }
    }
    writeFile(recordFolder + "/signals", signals);
    writeFile(recordFolder + "/clock", std::to_string(startNanoseconds));
    writeFile(recordFolder + "/started", "");
  }

  if (behaviour == "exit") {
    return 0;
  }
  if (behaviour.rfind("exit-code=", 0) == 0) {
    return std::atoi(behaviour.c_str() + std::strlen("exit-code="));
  }
  if (behaviour == "crash") {
    ::signal(SIGSEGV, SIG_DFL);
    ::raise(SIGSEGV);
    return 1;
  }
  const bool runsOn = behaviour == "fork-setsid-run" || behaviour == "fork-hidden-run";
  const bool hidden = behaviour == "fork-hidden-exit" || behaviour == "fork-hidden-run";
  const bool onlyStreams = behaviour == "fork-streams-exit";
  if (behaviour == "fork-exit" || behaviour == "fork-setsid-exit" || runsOn || hidden ||
      onlyStreams) {
    // The child says when it is set up, so that it is set up when this process has ended.
    int ready[2];
    if (::pipe(ready) != 0) {
      return 1;
    }
    const pid_t child = ::fork();
    if (child == 0) {
      if (behaviour != "fork-exit" && !onlyStreams) {
        ::setsid();
      }
      if (hidden) {
        ::prctl(PR_SET_DUMPABLE, 0);
      }
      ::signal(SIGTERM, SIG_DFL);
      ::close(ready[0]);
      ::close(ready[1]);
      if (onlyStreams) {
        for (int descriptor = 3; descriptor < 1024; ++descriptor) {
          ::close(descriptor);
        }
      }
      runUntilSignalled();
    }
    ::close(ready[1]);
    char byte = 0;
    while (::read(ready[0], &byte, 1) < 0 && errno == EINTR) {
    }
    ::close(ready[0]);
    if (!recordFolder.empty()) {
      writeFile(recordFolder + "/grandchild", std::to_string(child));
    }
    if (!runsOn) {
      return 0;
    }
  }
  if (behaviour == "flood" || behaviour == "flood-errors") {
    const int output = behaviour == "flood" ? STDOUT_FILENO : STDERR_FILENO;
    std::vector<char> block(1 << 16, 'x');
    block.back() = '\n';
    for (int i = 0; i < 256; ++i) {
      if (::write(output, block.data(), block.size()) < 0) {
        break;
      }
    }
    if (!recordFolder.empty()) {
      writeFile(recordFolder + "/flooded", "");
    }
  }
  if (behaviour == "close-streams") {
    ::close(STDIN_FILENO);
    ::close(STDOUT_FILENO);
    ::close(STDERR_FILENO);
  }
  runUntilSignalled();
}
