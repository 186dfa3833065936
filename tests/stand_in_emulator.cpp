// A stand-in for DOSBox-X in tests. It records what it was given and then behaves as the test
// asks, steered by the environment that it inherits from the launcher:
//
//   QLF_STANDIN_DIR   folder for the records; each run writes <dir>/<pid>/ with
//                       args        every argument after the program name, each ended by a NUL
//                       conf        the bytes of the file named after -conf (absent if unreadable)
//                       clock       CLOCK_MONOTONIC in nanoseconds at the start of main
//                       started     empty; made last, so the other records are complete
//                       terminated  empty; made when SIGTERM arrives
//   QLF_STANDIN_MODE  run (default: until SIGTERM, then exit 0), exit (at once, status 0),
//                     exit-code=N, crash (SIGSEGV), ignore-term (until SIGKILL), fork-exit
//                     (leaves a child of its own running and exits; its pid goes to
//                     <dir>/<pid>/grandchild), flood (writes 16 MiB to standard output, then
//                     runs), close-streams (closes 0, 1 and 2, then runs)
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Globals only because the SIGTERM handler needs the marker path.
std::string recordFolder;
std::string terminatedMarker;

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

[[noreturn]] void runUntilSignalled() {
  for (;;) {
    ::pause();
  }
}

}  // namespace

int main(int argc, char** argv) {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  const long long startNanoseconds =
      static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;

  const char* mode = std::getenv("QLF_STANDIN_MODE");
  const std::string behaviour = mode != nullptr ? mode : "run";

  if (behaviour == "ignore-term") {
    ::signal(SIGTERM, SIG_IGN);
  } else {
    ::signal(SIGTERM, onTerminate);
  }

  if (const char* dir = std::getenv("QLF_STANDIN_DIR"); dir != nullptr && dir[0] != '\0') {
    recordFolder = std::string(dir) + "/" + std::to_string(::getpid());
    ::mkdir(dir, 0755);
    ::mkdir(recordFolder.c_str(), 0755);
    terminatedMarker = recordFolder + "/terminated";

    std::string arguments;
    std::string configFile;
    for (int i = 1; i < argc; ++i) {
      arguments += argv[i];
      arguments += '\0';
      if (std::strcmp(argv[i], "-conf") == 0 && i + 1 < argc) {
        configFile = argv[i + 1];
      }
    }
    writeFile(recordFolder + "/args", arguments);
    if (!configFile.empty()) {
      std::ifstream in(configFile, std::ios::binary);
      if (in) {
        writeFile(recordFolder + "/conf", std::string(std::istreambuf_iterator<char>(in),
                                                      std::istreambuf_iterator<char>()));
      }
    }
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
  if (behaviour == "fork-exit") {
    const pid_t child = ::fork();
    if (child == 0) {
      ::signal(SIGTERM, SIG_DFL);
      runUntilSignalled();
    }
    if (!recordFolder.empty()) {
      writeFile(recordFolder + "/grandchild", std::to_string(child));
    }
    return 0;
  }
  if (behaviour == "flood") {
    const std::vector<char> block(1 << 16, 'x');
    for (int i = 0; i < 256; ++i) {
      if (::write(STDOUT_FILENO, block.data(), block.size()) < 0) {
        break;
      }
    }
  }
  if (behaviour == "close-streams") {
    ::close(STDIN_FILENO);
    ::close(STDOUT_FILENO);
    ::close(STDERR_FILENO);
  }
  runUntilSignalled();
}
