// The launcher's inner costs: building the configuration text and the argument list, and reading
// the saved choice from its file.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "core/emulator_command_line.h"
#include "core/emulator_config.h"
#include "core/screen_size.h"
#include "platform/linux/key_file_preferences.h"

namespace {

const std::filesystem::path kSupport = "/home/someone/.local/share/Quillfen";
const quillfen::ConfigPaths kPaths{kSupport / "mapper-qlf.map",
                                   kSupport / "captures",
                                   {"/usr/share/quillfen/dos", kSupport / "drive-c"}};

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
    auto arguments = quillfen::emulatorArguments(option, config);
    benchmark::DoNotOptimize(arguments);
  }
}
BENCHMARK(argumentList);

void savedChoice(benchmark::State& state) {
  std::string folder = (std::filesystem::temp_directory_path() / "quillfen-bench-XXXXXX").string();
  if (::mkdtemp(folder.data()) == nullptr) {
    state.SkipWithError("mkdtemp failed");
    return;
  }
  const auto file = std::filesystem::path(folder) / "preferences.ini";
  std::ofstream(file) << "[Preferences]\nqlf.game.screenScaleIndex=2\n";
  quillfen::linux_platform::KeyFilePreferences preferences(file);
  for (auto _ : state) {
    benchmark::DoNotOptimize(quillfen::selectedSizeIndex(preferences));
  }
  std::filesystem::remove_all(folder);
}
BENCHMARK(savedChoice);

}  // namespace

BENCHMARK_MAIN();
