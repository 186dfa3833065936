#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/controller/app_delegate.h"
#include "tests/support/test_support.h"

namespace quillfen::testing {

// Where installs and data folders are put that DOSBox does not read back as written, or reads
// only through a link: each must still reach the game, with its writes in drive-c.
struct InstallPlace {
  const char* name;
  std::string install;  // the install's folder, as LauncherInstall takes it
  std::string data;     // the data folder's
};
const std::vector<InstallPlace>& unusualInstallPlaces();

// A launcher install in a temporary folder, as a test's whole world: bin/ and share/quillfen/
// with the game folder and the stand-in emulator as the engine, and HOME and the XDG folders
// pointed inside it (the data folder's name has a blank, like Application Support), and a
// private runtime folder. The stand-in records into records(). Every stand-in still running is
// killed at the end. Where QLF_TEST_WORLD names a folder, the install is made there, so that a
// process can point its environment at it once, before a toolkit starts threads
// (fixTheWorldForThisProcess), and no install changes it again.
class LauncherInstall {
 public:
  // The install goes into a folder of this name inside the temporary folder, and the user's data
  // into the other.
  explicit LauncherInstall(std::string appFolderName = "app",
                           std::string dataFolderName = "data home");
  LauncherInstall(const LauncherInstall&) = delete;
  LauncherInstall& operator=(const LauncherInstall&) = delete;
  ~LauncherInstall();

  const std::filesystem::path& root() const { return folder_.path(); }
  std::filesystem::path executable() const { return root() / appFolder_ / "bin" / "quillfen"; }
  std::filesystem::path resources() const { return root() / appFolder_ / "share" / "quillfen"; }
  // Where the launcher's GTK shell module is.
  std::filesystem::path libraryFolder() const { return root() / appFolder_ / "lib" / "quillfen"; }
  std::filesystem::path engine() const { return resources() / "Engine" / "dosbox-x"; }
  std::filesystem::path records() const { return root() / "records"; }
  std::filesystem::path dataFolder() const { return root() / dataFolder_; }
  std::filesystem::path supportFolder() const { return dataFolder() / "Quillfen"; }
  // Where the emulator's output goes, one file per start.
  std::filesystem::path logFolder() const { return root() / "state" / "Quillfen"; }
  std::filesystem::path emulatorLog() const { return logFolder() / "dosbox.log"; }
  // The launcher's errors for a missing engine and start file: each names where it was looked for.
  std::string missingEngineText() const { return "Missing " + engine().string(); }
  std::string missingStartFileText() const {
    return "Missing " + (resources() / "dos" / "QLF.BAT").string();
  }
  std::filesystem::path driveC() const { return supportFolder() / "drive-c"; }
  std::filesystem::path saveFolder() const { return supportFolder() / "save"; }
  std::filesystem::path runtimeFolder() const { return root() / "runtime"; }
  std::filesystem::path configFile() const { return supportFolder() / "dosbox-x.conf"; }
  // The system's programs as this install's launchers see them (services() and the fault probe
  // look for an emulator only here, never along the test's own PATH).
  std::filesystem::path systemPrograms() const { return root() / "system" / "bin"; }
  std::filesystem::path preferencesFile() const {
    return root() / "config" / "Quillfen" / "preferences.ini";
  }
  ScopedEnvironment& environment() { return environment_; }

  // Sets the environment that every LauncherInstall of this process then finds already in place,
  // all in `world` (which must not exist yet). Call it while the process has only one thread.
  static void fixTheWorldForThisProcess(const std::filesystem::path& world);

  // Copies a built launcher to executable(), as an install would put it there.
  void installLauncher(const std::filesystem::path& built) const;
  // Copies the build's compiled catalogues to share/locale, as an install puts them there.
  void installCatalogues() const;
  std::filesystem::path catalogues() const { return root() / appFolder_ / "share" / "locale"; }
  // The launcher's texts from this install's catalogues, in the language that the environment
  // names once setlocale has read it (useLanguage).
  std::shared_ptr<const Translator> translator() const;
  // Saves a size choice as an earlier run would have.
  void savePreference(std::int64_t index);
  // Where the services look for the system's General MIDI SoundFont; none by default, so that
  // the emulator gets its default MIDI device.
  void setSoundFontLocation(std::optional<std::filesystem::path> location) {
    soundFontLocation_ = std::move(location);
  }
  // The Linux services, with the resource folder of this install; the texts come from
  // `translator` (absent: English).
  AppServices services(std::shared_ptr<MainQueue> queue,
                       std::shared_ptr<const Translator> translator = {}) const;
  // The arguments that DOSBox-X must get for the windowed row of `factor` (1 to 5): OpenGL at the
  // row's size, with the sharp shader.
  std::vector<std::string> windowedArguments(std::int64_t factor) const;
  // Its fullscreen arguments: OpenGL with the sharp shader.
  std::vector<std::string> fullscreenArguments() const;
  // What DOSBox 0.74 gets for a windowed row (the surface output by the row's `scaler`) and for
  // fullscreen (OpenGL, or the surface output with a whole-number `scaler`); no save folder.
  std::vector<std::string> dosboxWindowedArguments(const std::string& scaler) const;
  std::vector<std::string> dosboxFullscreenArguments(const std::string& scaler = "none") const;

 private:
  TempFolder folder_;
  ScopedEnvironment environment_;
  std::string appFolder_;
  std::string dataFolder_;
  std::optional<std::filesystem::path> soundFontLocation_;
};

}  // namespace quillfen::testing
