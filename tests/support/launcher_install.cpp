/*
 * Builds a launcher install on disk and points the environment at it, so that launcher code run by
 * a test finds its folders, engine and preferences there. The constructor lays out the folders and
 * variables, the install methods add built files on request, and services() wraps the same paths
 * for a controller. The argument lists at the end spell out by hand what each emulator should
 * receive, apart from the code that builds the real ones.
 */
#include "tests/support/launcher_install.h"

#include <gtest/gtest.h>

#include "platform/linux/executable_bundle.h"
#include "platform/linux/gettext_translator.h"
#include "platform/linux/key_file_preferences.h"
#include "platform/linux/path_programs.h"
#include "platform/linux/xdg_folders.h"

namespace quillfen::testing {

namespace fs = std::filesystem;

const std::vector<InstallPlace>& unusualInstallPlaces() {
  // The Latin name is split before its "d" because a hex escape takes in every hex digit after it,
  // so "\xB3d" would be read as one escape too large for a char. The 400-byte entry is 200
  // letters, a slash and 199 letters, which makes two nested folders, each within the usual
  // 255-byte limit for a single name.
  static const std::vector<InstallPlace> places{
      {"ASCII", "app", "data"},
      {"blanks", "Quill Fen games", "data home"},
      // DOSBox re-reads mount paths in the DOS code page.
      {"Latin letters",
       "pr\xC3\xA9 fix \xC3\xBCn\xC3\xAF \xC5\x81\xC3\xB3"
       "d\xC5\xBA",
       "h\xC3\xB6me/.local/share"},
      {"Cyrillic letters", "\xD0\xB8\xD0\xB3\xD1\x80\xD1\x8B",
       "\xD0\x90\xD0\xBD\xD0\xBD\xD0\xB0/.local/share"},
      {"CJK letters", "\xE6\xB8\xB8\xE6\x88\x8F \xE3\x82\xB2\xE3\x83\xBC\xE3\x83\xA0",
       "\xE5\xAE\xB6/.local/share"},
      // It expands "%" in its [autoexec] lines, turns "\\" into "/", and crashes on long paths.
      {"a download's name", "Quillfen%20v1.2", "data"},
      {"a variable's name", "%PATH%", "data"},
      {"a backslash", "back\\slash", "data"},
      {"a 400-byte install", std::string(200, 'a') + "/" + std::string(199, 'b'), "data"},
      {"a % in the data folder", "app", "pct%1x/share"},
      // It reads control bytes in a mount path wrong.
      {"a tab in the install", "ta\tb", "data"},
      {"0x1F in the data folder", "app",
       "da\x1F"
       "ta/share"},
      {"a bell in the data folder", "app",
       "da\x07"
       "ta/share"},
  };
  return places;
}

namespace {

// The folder that QLF_TEST_WORLD names, else a fresh one.
TempFolder worldFolder() {
  // An empty value counts as unset, so it leads to a fresh folder and not to an empty path.
  if (const char* world = std::getenv("QLF_TEST_WORLD"); world != nullptr && *world != '\0') {
    return TempFolder(fs::path(world));
  }
  return TempFolder();
}

}  // namespace

LauncherInstall::LauncherInstall(std::string appFolderName, std::string dataFolderName)
    : folder_(worldFolder()),
      appFolder_(std::move(appFolderName)),
      dataFolder_(std::move(dataFolderName)) {
  environment_.set("HOME", (root() / "home").string());
  // This makes one level only, so root() must exist by now; folder_ is the first member and is set
  // up before the body runs.
  fs::create_directory(runtimeFolder());
  // The XDG rules want the runtime folder open to its owner alone, whatever the umask left.
  fs::permissions(runtimeFolder(), fs::perms::owner_all);
  environment_.set("XDG_RUNTIME_DIR", runtimeFolder().string());
  environment_.set("XDG_DATA_HOME", dataFolder().string());
  environment_.set("XDG_CONFIG_HOME", (root() / "config").string());
  environment_.set("XDG_STATE_HOME", (root() / "state").string());
  environment_.set("QLF_STANDIN_DIR", records().string());
  environment_.unset("QLF_STANDIN_MODE");
  // The system's own emulators (Debian's DOSBox in /usr/bin) stay out of the test's world: its
  // launchers look for programs only here, where a test puts one when it needs one.
  fs::create_directories(systemPrograms());
  environment_.set("QLF_TEST_SYSTEM_PROGRAMS", systemPrograms().string());
  writeFile(resources() / "dos" / "QLF.BAT", "@echo off\r\n");
  fs::create_directories(resources() / "Engine");
  // The link needs its parent folder, made just above, and throws if it already exists. Two
  // installs with the same app folder name therefore cannot stand in one shared world at once.
  fs::create_symlink(standInEmulator(), engine());
}

void LauncherInstall::fixTheWorldForThisProcess(const fs::path& world) {
  ::setenv("QLF_TEST_WORLD", world.c_str(), 1);
  // Built after the variable is set, so worldFolder() picks `world` for it, and its variables are
  // kept beyond its own end. The app folder's name is in none of them, but the data folder's is in
  // XDG_DATA_HOME, so only later installs with the default data folder set the same values again.
  LauncherInstall first;
  first.environment().keep();
}

LauncherInstall::~LauncherInstall() {
  killStandIns(records());
  waitFor([] { return zombieChildren().empty(); });
}

void LauncherInstall::installLauncher(const fs::path& built) const {
  fs::create_directories(executable().parent_path());
  // Throws if the executable is already there, so call this once per install.
  fs::copy_file(built, executable());
  // Its GTK shell, which it loads from lib/<package>/ beside its own folder.
  const fs::path library = built.parent_path().parent_path() / "lib" / "quillfen";
  // For a launcher built as out/bin/quillfen this is out/lib/quillfen. A build without that folder
  // is installed with the executable alone.
  if (fs::is_directory(library)) {
    fs::create_directories(libraryFolder());
    fs::copy(library, libraryFolder(), fs::copy_options::recursive);
  }
}

void LauncherInstall::installCatalogues() const {
  fs::create_directories(catalogues());
  fs::copy(QLF_STAGED_CATALOGUES, catalogues(), fs::copy_options::recursive);
}

std::shared_ptr<const Translator> LauncherInstall::translator() const {
  return std::make_shared<linux_platform::GettextTranslator>(linux_platform::kTextDomain,
                                                             catalogues());
}

void LauncherInstall::savePreference(std::int64_t index) {
  linux_platform::KeyFilePreferences preferences;
  preferences.setInteger(index, kScreenScaleIndexKey);
  const auto saved = preferences.synchronize();
  // A failed save marks the test as failed but does not end it.
  EXPECT_TRUE(saved) << (saved ? "" : saved.error().description());
}

AppServices LauncherInstall::services(std::shared_ptr<MainQueue> queue,
                                      std::shared_ptr<const Translator> translator) const {
  // The descendants and gamepads are not named here and keep their defaults until a caller fills
  // them in. The SoundFont location is copied now, so setSoundFontLocation() has no effect on
  // services already handed out.
  return AppServices{
      .preferences = std::make_unique<linux_platform::KeyFilePreferences>(),
      .bundle = std::make_unique<linux_platform::ExecutableBundle>(executable()),
      .userFolders = std::make_unique<linux_platform::XdgUserFolders>(),
      .mainQueue = std::move(queue),
      .translator = std::move(translator),
      .installedPrograms =
          std::make_unique<linux_platform::PathPrograms>(systemPrograms().string()),
      .soundFontLocation = soundFontLocation_,
  };
}

std::vector<std::string> LauncherInstall::windowedArguments(std::int64_t factor) const {
  // The base is 640x480, so factor 2 gives 1280x960 and factor 5 gives 3200x2400.
  const std::string size = std::to_string(640 * factor) + "x" + std::to_string(480 * factor);
  // Each setting after "-set" is a single argument with a blank inside it, not two.
  return {"-conf", configFile().string(),  "-noconsole", "-nopromptfolder",
          "-set",  "sdl fullscreen=false", "-set",       "sdl windowresolution=" + size,
          "-set",  "sdl showmenu=false",   "-set",       "render scaler=none",
          "-set",  "sdl output=opengl",    "-set",       "render glshader=sharp",
          "-set",  "render aspect=true",   "-savedir",   saveFolder().string()};
}

std::vector<std::string> LauncherInstall::fullscreenArguments() const {
  return {"-conf",    configFile().string(), "-noconsole", "-nopromptfolder",
          "-set",     "sdl fullscreen=true", "-set",       "sdl fullresolution=desktop",
          "-set",     "sdl output=opengl",   "-set",       "render glshader=sharp",
          "-savedir", saveFolder().string()};
}

std::vector<std::string> LauncherInstall::dosboxWindowedArguments(const std::string& scaler) const {
  // With the scaler "normal2x" the setting reads "render scaler=normal2x".
  return {"-conf", configFile().string(),     "-noconsole", "-nopromptfolder",
          "-set",  "sdl fullscreen=false",    "-set",       "sdl output=surface",
          "-set",  "render scaler=" + scaler, "-set",       "render aspect=true"};
}

std::vector<std::string> LauncherInstall::dosboxFullscreenArguments(
    const std::string& scaler) const {
  // "none" stands for the OpenGL output, which takes the shader and gets no scaler or aspect
  // setting. Another name selects the surface output and is passed on unchecked.
  if (scaler != "none") {
    return {"-conf", configFile().string(), "-noconsole", "-nopromptfolder",
            "-set",  "sdl fullscreen=true", "-set",       "sdl fullresolution=desktop",
            "-set",  "sdl output=surface",  "-set",       "render scaler=" + scaler,
            "-set",  "render aspect=true"};
  }
  return {"-conf", configFile().string(), "-noconsole", "-nopromptfolder",
          "-set",  "sdl fullscreen=true", "-set",       "sdl fullresolution=desktop",
          "-set",  "sdl output=opengl",   "-set",       "render glshader=sharp"};
}

}  // namespace quillfen::testing
