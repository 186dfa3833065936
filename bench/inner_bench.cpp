// The launcher's inner costs: building the configuration text and the argument list, reading the
// saved choice from its file, making a status text (glued from English pieces as it once was, as a
// message in English, and as a message in German from the build's catalogue), and the looks
// through /proc that a restart takes between the old emulator's end and the new one's spawn (each
// reads every process of the machine: their cost grows with the machine's process count, which
// the run prints).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "core/base/message.h"
#include "core/emulator/emulator_command_line.h"
#include "core/emulator/emulator_config.h"
#include "core/process/process_inspection.h"
#include "core/sizes/screen_size.h"
#include "platform/linux/gettext_translator.h"
#include "platform/linux/key_file_preferences.h"

namespace {

// Must stay above kPaths, which is built from it: namespace-scope objects in one file are
// initialised in order of definition.
const std::filesystem::path kSupport = "/home/someone/.local/share/Quillfen";
const quillfen::ConfigPaths kPaths{kSupport / "mapper-qlf.map",
                                   kSupport / "captures",
                                   {"/usr/share/quillfen/dos", kSupport / "drive-c"}};

// The option is looked up before the loop, so the timing covers building the text alone.
// DoNotOptimize keeps the compiler from dropping a result that nothing reads.
void configurationText(benchmark::State& state) {
  const auto& option = quillfen::sizeOptions()[3];
  for (auto _ : state) {
    auto text = quillfen::emulatorConfigText(option, kPaths);
    benchmark::DoNotOptimize(text);
  }
}
BENCHMARK(configurationText);

void argumentList(benchmark::State& state) {
  const auto& option = quillfen::sizeOptions()[3];
  const std::filesystem::path config = "/home/someone/.local/share/Quillfen/dosbox-x.conf";
  for (auto _ : state) {
    auto arguments = quillfen::emulatorArguments(option, config, {});
    benchmark::DoNotOptimize(arguments);
  }
}
BENCHMARK(argumentList);

void savedChoice(benchmark::State& state) {
  // Not const, because mkdtemp overwrites the six X's in place with a unique suffix.
  std::string folder = (std::filesystem::temp_directory_path() / "quillfen-bench-XXXXXX").string();
  if (::mkdtemp(folder.data()) == nullptr) {
    // SkipWithError only marks the run as failed; the return is what leaves the function.
    state.SkipWithError("mkdtemp failed");
    return;
  }
  const auto file = std::filesystem::path(folder) / "preferences.ini";
  // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
  // file before the preferences are made from it.
  std::ofstream(file) << "[Preferences]\nqlf.game.screenScaleIndex=2\n";
  quillfen::linux_platform::KeyFilePreferences preferences(file);
  for (auto _ : state) {
    benchmark::DoNotOptimize(quillfen::savedSizeIndex(preferences));
  }
  std::filesystem::remove_all(folder);
}
BENCHMARK(savedChoice);

// A windowed row: the status texts name it by its title.
const std::string kTitle = quillfen::sizeOptions()[3].title;

void statusTextGlued(benchmark::State& state) {
  for (auto _ : state) {
    std::string text = "Running at " + kTitle + " \u2014 play in the game window.";
    benchmark::DoNotOptimize(text);
  }
}
BENCHMARK(statusTextGlued);

// Shared by the English and German runs, so they differ only in the translator. Each iteration
// builds the message anew, fills in {size} and translates it.
void statusText(benchmark::State& state, const quillfen::Translator& translator) {
  for (auto _ : state) {
    auto text =
        quillfen::Message("Running at {size} \u2014 play in the game window.").with("size", kTitle);
    benchmark::DoNotOptimize(text.in(translator));
  }
}

void statusTextEnglish(benchmark::State& state) {
  statusText(state, quillfen::untranslated());
}
BENCHMARK(statusTextEnglish);

void statusTextGerman(benchmark::State& state) {
  ::setenv("LANGUAGE", "de", 1);
  ::setenv("LANG", "C.UTF-8", 1);
  std::setlocale(LC_ALL, "");
  const quillfen::linux_platform::GettextTranslator german(quillfen::linux_platform::kTextDomain,
                                                           QLF_STAGED_CATALOGUES);
  if (german.translate("Play") == std::string_view("Play")) {
    // No return is needed: after an error the loop in statusText runs no iterations, and the
    // locale below is still put back.
    state.SkipWithError("no German catalogue in the build");
  }
  statusText(state, german);
  // The locale belongs to the whole process, so a benchmark run after this one would inherit it.
  std::setlocale(LC_ALL, "C");
}
BENCHMARK(statusTextGerman);

// How many processes the machine runs: what the looks through /proc below read.
void countProcesses(benchmark::State& state) {
  std::size_t count = 0;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const auto name = entry.path().filename().string();
    count += !name.empty() && name.find_first_not_of("0123456789") == std::string::npos;
  }
  state.counters["processes"] = static_cast<double>(count);
}

// Whether the old emulator's group still has members, once it has ended.
void groupLook(benchmark::State& state) {
  countProcesses(state);
  for (auto _ : state) {
    benchmark::DoNotOptimize(quillfen::groupHasOtherLiveMembers(::getpgrp()));
  }
}
BENCHMARK(groupLook)->Unit(benchmark::kMillisecond);

// Who holds an emulator's lock file (every process's descriptors read).
void lockHolderLook(benchmark::State& state) {
  countProcesses(state);
  std::string folder = (std::filesystem::temp_directory_path() / "quillfen-bench-XXXXXX").string();
  if (::mkdtemp(folder.data()) == nullptr) {
    state.SkipWithError("mkdtemp failed");
    return;
  }
  const auto file = std::filesystem::path(folder) / "lock";
  const int descriptor = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  struct stat status {};
  if (descriptor < 0 || ::flock(descriptor, LOCK_EX) != 0 || ::fstat(descriptor, &status) != 0) {
    state.SkipWithError("no lock file");
  } else {
    for (auto _ : state) {
      benchmark::DoNotOptimize(quillfen::lockHolders(status.st_dev, status.st_ino));
    }
  }
  if (descriptor >= 0) {
    ::close(descriptor);
  }
  std::filesystem::remove_all(folder);
}
BENCHMARK(lockHolderLook)->Unit(benchmark::kMillisecond);

}  // namespace

// Supplies main, which runs what the BENCHMARK lines registered during static initialisation.
BENCHMARK_MAIN();
