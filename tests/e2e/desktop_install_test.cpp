// The install as a Linux user gets it: cmake --install into temporary prefixes, validated with the
// desktop's own tools, then started from there.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <set>
#include <thread>

#include "core/process/argument_vector.h"
#include "core/process/posix_io.h"
#include "tests/e2e/launcher_process.h"
#include "tests/e2e/x11_windows.h"
#include "tests/support/launcher_install.h"

namespace quillfen {
namespace {

namespace fs = std::filesystem;
using testing::readFile;
using testing::waitFor;

// Runs a command without a shell; answers its exit status.
int run(const std::vector<std::string>& command) {
  const ArgumentVector argv(command);
  const pid_t child = ::fork();
  if (child == 0) {
    ::execv(argv.data()[0], argv.data());
    ::_exit(127);
  }
  const int status = reapChild(child);
  return status >= 0 && WIFEXITED(status) ? WEXITSTATUS(status) : 128;
}

std::set<std::string> installManifest() {
  std::set<std::string> entries;
  std::istringstream lines(readFile(fs::path(QLF_BUILD_DIR) / "install_manifest.txt"));
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty()) {
      entries.insert(line);
    }
  }
  return entries;
}

// Every file and link below `prefix` (folders aside).
std::set<std::string> filesBelow(const fs::path& prefix) {
  std::set<std::string> files;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(prefix, ec);
       !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    if (it->is_symlink(ec) || !it->is_directory(ec)) {
      files.insert(it->path().string());
    }
  }
  return files;
}

class DesktopInstall : public ::testing::Test {
 protected:
  fs::path prefix() const { return install_.root() / "prefix" / "usr"; }
  void installInto(const fs::path& where) {
    ASSERT_EQ(run({QLF_CMAKE, "--install", QLF_BUILD_DIR, "--prefix", where.string()}), 0);
  }
  fs::path share() const { return prefix() / "share"; }

  testing::LauncherInstall install_;
};

TEST_F(DesktopInstall, InstallsARelocatableTreeWithValidDesktopFiles) {
  installInto(prefix());
  EXPECT_EQ(::access((prefix() / "bin" / "quillfen").c_str(), X_OK), 0);
  EXPECT_TRUE(fs::is_regular_file(share() / "quillfen" / "dos" / "QLF.BAT"));
  const fs::path desktop = share() / "applications" / "org.quillfen.Launcher.desktop";
  const fs::path icon =
      share() / "icons" / "hicolor" / "scalable" / "apps" / "org.quillfen.Launcher.svg";
  const fs::path metainfo = share() / "metainfo" / "org.quillfen.Launcher.metainfo.xml";
  ASSERT_TRUE(fs::is_regular_file(desktop));
  ASSERT_TRUE(fs::is_regular_file(icon));
  ASSERT_TRUE(fs::is_regular_file(metainfo));
  EXPECT_NE(readFile(icon).find("<svg"), std::string::npos);
  EXPECT_NE(readFile(metainfo).find("<metadata_license>CC0-1.0</metadata_license>"),
            std::string::npos);
  EXPECT_NE(readFile(metainfo).find("<project_license>GPL-2.0-or-later</project_license>"),
            std::string::npos);
  EXPECT_EQ(run({QLF_DESKTOP_FILE_VALIDATE, desktop.string()}), 0);
  EXPECT_EQ(run({QLF_APPSTREAMCLI, "validate", "--no-net", metainfo.string()}), 0);
  // Each language's catalogue, and its names and descriptions in the menu entry and metadata.
  for (const char* language : {"de", "fr", "he"}) {
    SCOPED_TRACE(language);
    EXPECT_TRUE(fs::is_regular_file(share() / "locale" / language / "LC_MESSAGES" / "quillfen.mo"));
    EXPECT_NE(readFile(desktop).find("\nComment[" + std::string(language) + "]="),
              std::string::npos);
    EXPECT_NE(readFile(metainfo).find("<summary xml:lang=\"" + std::string(language) + "\">"),
              std::string::npos);
  }
  EXPECT_NE(readFile(desktop).find("\nGenericName[de]=Starter f\u00fcr DOS-Spiele\n"),
            std::string::npos);
  // The game's name is not translated.
  EXPECT_EQ(readFile(desktop).find("\nName["), std::string::npos);
}

// The bundled engine travels inside the tree: the program in libexec/quillfen/, and the place the
// launcher looks first a relative link to it, so that a moved tree keeps it. Without one, the
// install holds no engine at all (the launcher then looks on PATH when it starts).
TEST_F(DesktopInstall, CarriesTheBundledEngineInsideItsOwnTree) {
  installInto(prefix());
  const fs::path link = share() / "quillfen" / "Engine" / "dosbox-x";
  const fs::path program = prefix() / "libexec" / "quillfen" / "dosbox-x";
  const std::string bundled = QLF_BUNDLED_ENGINE_FILE;
  if (bundled.empty()) {
    EXPECT_FALSE(fs::exists(fs::symlink_status(link)));
    EXPECT_FALSE(fs::exists(program));
    EXPECT_FALSE(fs::exists(share() / "quillfen" / "dosbox-x"));
    return;
  }
  ASSERT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(fs::read_symlink(link), fs::path("../../../libexec/quillfen/dosbox-x"));
  ASSERT_TRUE(fs::is_regular_file(program));
  EXPECT_EQ(::access(program.c_str(), X_OK), 0);
  EXPECT_EQ(fs::file_size(program), fs::file_size(bundled));
  EXPECT_TRUE(installManifest().contains(link.string()));

  fs::rename(install_.root() / "prefix", install_.root() / "elsewhere");
  const fs::path moved = install_.root() / "elsewhere" / "usr";
  EXPECT_EQ(fs::canonical(moved / "share" / "quillfen" / "Engine" / "dosbox-x"),
            fs::canonical(moved / "libexec" / "quillfen" / "dosbox-x"));
  EXPECT_EQ(::access((moved / "share" / "quillfen" / "Engine" / "dosbox-x").c_str(), X_OK), 0);
}

TEST_F(DesktopInstall, ASecondInstallAndAnUninstallLeaveNothingStale) {
  installInto(prefix());
  const auto first = installManifest();
  installInto(prefix());
  const auto second = installManifest();
  EXPECT_EQ(first, second);
  EXPECT_EQ(filesBelow(prefix()), second);
  // Uninstall: remove what the manifest lists.
  for (const auto& entry : second) {
    fs::remove(entry);
  }
  EXPECT_TRUE(filesBelow(prefix()).empty());
}

class InstalledLauncher : public DesktopInstall {
 protected:
  void SetUp() override {
    installInto(prefix());
    // Moved after the install: it must find its resources relative to itself.
    fs::rename(install_.root() / "prefix", install_.root() / "moved");
    const fs::path engine = moved() / "share" / "quillfen" / "Engine" / "dosbox-x";
    fs::create_directories(engine.parent_path());
    fs::remove(engine);
    fs::create_symlink(testing::standInEmulator(), engine);
  }
  fs::path moved() const { return install_.root() / "moved" / "usr"; }
  fs::path configFile() const { return install_.configFile(); }
  std::unique_ptr<testing::LauncherProcess> start() {
    return std::make_unique<testing::LauncherProcess>(moved() / "bin" / "quillfen",
                                                      std::vector<std::string>{}, errors());
  }
  fs::path errors() const { return install_.root() / "stderr.txt"; }
};

TEST_F(InstalledLauncher, WritesTheConfigurationForTheSavedRow) {
  install_.savePreference(5);
  auto launcher = start();
  ASSERT_TRUE(waitFor([&] { return !testing::standInRuns(install_.records()).empty(); }))
      << launcher->description();
  const auto run = testing::standInRuns(install_.records()).front();
  // The tests' 1280 × 1024 screen takes the picture at 2×, with a border.
  EXPECT_EQ(run.arguments(), install_.fullscreenArguments("normal2x forced"));
  EXPECT_EQ(run.config(), readFile(configFile()));
  EXPECT_NE(readFile(configFile())
                .find("mount c \"" + (moved() / "share" / "quillfen" / "dos").string() + "\""),
            std::string::npos);
  testing::closeWindowAndExpectExit(*launcher);
}

// Moved with its tree, the launcher still finds its catalogues beside itself.
TEST_F(InstalledLauncher, SpeaksTheUsersLanguageFromItsOwnTree) {
  install_.environment().set("LANG", "C.UTF-8");
  install_.environment().unset("LC_ALL");
  install_.environment().unset("LC_MESSAGES");
  install_.environment().set("LANGUAGE", "de");
  testing::LauncherProcess launcher(moved() / "bin" / "quillfen", {"--bogus"}, errors());
  ASSERT_TRUE(waitFor([&] { return launcher.exitStatus().has_value(); })) << launcher.description();
  EXPECT_EQ(launcher.exitStatus(), 2) << launcher.description();
  EXPECT_EQ(readFile(errors()).rfind("quillfen: unbekannte Option \u201e--bogus\u201c\n", 0), 0u)
      << launcher.description();
}

TEST_F(InstalledLauncher, ASecondStartBringsTheFirstWindowForward) {
  auto first = start();
  ASSERT_TRUE(waitFor([&] { return testing::standInRuns(install_.records()).size() == 1; }))
      << first->description();
  ASSERT_TRUE(waitFor([] { return testing::mappedWindowsTitled("Quillfen") == 1; }))
      << first->description();

  testing::LauncherProcess second(moved() / "bin" / "quillfen", {}, install_.root() / "second.txt");
  ASSERT_TRUE(waitFor([&] { return second.exitStatus().has_value(); }))
      << "the second start should hand over and end; " << second.description();
  EXPECT_EQ(second.exitStatus(), 0) << second.description();
  // The second start ends once the first has answered its activation, so an emulator or window
  // that either made would already be there; 300 ms more lets a stand-in's records appear, and a
  // slow machine can only let a fault slip through here, never fail a sound launcher.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(testing::standInRuns(install_.records()).size(), 1u);
  EXPECT_EQ(testing::mappedWindowsTitled("Quillfen"), 1);
  EXPECT_FALSE(first->exitStatus().has_value()) << first->description();
  testing::closeWindowAndExpectExit(*first);
}

}  // namespace
}  // namespace quillfen
