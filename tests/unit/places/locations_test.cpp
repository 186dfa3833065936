#include "core/places/locations.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <vector>

#include "core/base/launcher_error.h"
#include "platform/linux/executable_bundle.h"
#include "platform/linux/path_programs.h"
#include "platform/linux/xdg_folders.h"
#include "tests/support/controller_harness.h"
#include "tests/support/fault_install.h"
#include "tests/support/status_texts.h"
#include "tests/support/test_support.h"

namespace quillfen {
namespace {

namespace fs = std::filesystem;
using linux_platform::ExecutableBundle;
using linux_platform::XdgUserFolders;
using testing::FaultInstall;
using testing::kRunning4x;
using testing::makeExecutable;
using testing::readFile;
using testing::TempFolder;
using testing::writeFile;

// Gives each test a temporary tree of its own: the program under app, the data folder under data,
// the home under home. SetUp creates none of them, so a test makes what it needs and can also
// check what happens when a part is absent.
class LocationsTest : public ::testing::Test {
 protected:
  // Both variables are set because the data folder falls back to a place under HOME once
  // XDG_DATA_HOME is unset. Without HOME here, that test would write into the real home of whoever
  // runs it.
  void SetUp() override {
    environment_.set("HOME", (root() / "home").string());
    environment_.set("XDG_DATA_HOME", (root() / "data").string());
  }
  const fs::path& root() const { return folder_.path(); }
  fs::path resources() const { return root() / "app" / "share" / "quillfen"; }
  // No file is ever written at this path. The resource folder is worked out from the path alone:
  // from app/bin/quillfen up to app, then down to share/quillfen.
  ExecutableBundle bundle() const { return ExecutableBundle(root() / "app" / "bin" / "quillfen"); }
  void makeResources() { fs::create_directories(resources()); }
  // Without the execute bit the file still exists, which is what lets the tests tell "is not
  // executable" from "Missing".
  void putEngine(const fs::path& relative, bool executable) {
    writeFile(resources() / relative, "#!/bin/sh\n");
    if (executable) {
      makeExecutable(resources() / relative);
    }
  }

  // The order matters: members are destroyed in reverse, so the environment goes before the folder
  // that its values point into.
  TempFolder folder_;
  testing::ScopedEnvironment environment_;
};

// There is no resource folder to report until it exists on disk; the path by itself is not enough.
TEST_F(LocationsTest, ResourceFolderIsShareQuillfenBesideTheExecutablesFolder) {
  EXPECT_EQ(bundle().resourceFolder(), std::nullopt);
  makeResources();
  EXPECT_EQ(bundle().resourceFolder(), resources());
  // A relative or dotted executable path still gives a plain absolute folder.
  EXPECT_EQ(ExecutableBundle(root() / "app" / "bin" / "." / "quillfen").resourceFolder(),
            resources());
}

// Two places inside the resources are tried, Engine/dosbox-x and then dosbox-x, and the first that
// may be run wins. No program search is passed in, so an engine installed on the test machine
// cannot change the outcome.
TEST_F(LocationsTest, EngineCandidatesInOrder) {
  struct Case {
    const char* name;
    // Three states: no value means that no file is made, false a file without the execute bit,
    // true one that may be run.
    std::optional<bool> engineFolderExecutable;  // "Engine/dosbox-x": absent, or its x bit
    std::optional<bool> besideExecutable;        // "dosbox-x"
    std::optional<fs::path> expected;            // relative to the resources; none: missingEngine
    // Of two engines that may not be run, the first place is named. The second is named only when
    // it is the one that exists.
    std::string failure;                         // missingEngine's text, after the resources
  };
  // A missing engine names the place where it ships; one that is there but may not be run says so.
  const Case cases[] = {
      {"both executable", true, true, fs::path("Engine/dosbox-x"), ""},
      {"only the second", std::nullopt, true, fs::path("dosbox-x"), ""},
      {"first not executable", false, true, fs::path("dosbox-x"), ""},
      {"neither executable", false, false, std::nullopt, "/Engine/dosbox-x is not executable"},
      {"only the second, not executable", std::nullopt, false, std::nullopt,
       "/dosbox-x is not executable"},
      {"none at all", std::nullopt, std::nullopt, std::nullopt, "/Engine/dosbox-x"},
  };
  for (const auto& c : cases) {
    // Cleared for each case, or an engine from the case before would still be found: "only the
    // second" follows one in which both places are filled.
    fs::remove_all(resources());
    makeResources();
    if (c.engineFolderExecutable) {
      putEngine("Engine/dosbox-x", *c.engineFolderExecutable);
    }
    if (c.besideExecutable) {
      putEngine("dosbox-x", *c.besideExecutable);
    }
    const auto found = dosboxBinary(bundle());
    if (c.expected) {
      ASSERT_TRUE(found) << c.name;
      EXPECT_EQ(found.value(), resources() / *c.expected) << c.name;
    } else {
      ASSERT_FALSE(found) << c.name;
      EXPECT_EQ(found.error().code, LauncherErrorCode::missingEngine) << c.name;
      // The two kinds of text are built differently. With no engine it is "Missing " and then the
      // path ending in /Engine/dosbox-x; with one that may not be run it starts with the path and
      // ends in "is not executable".
      const std::string missing = c.failure.ends_with("executable") ? "" : "Missing ";
      EXPECT_EQ(found.error().description(), missing + resources().string() + c.failure);
    }
  }
}

// An install without an engine of its own plays with the system's: a DOSBox-X along the search
// path before a DOSBox wherever either lies on it, looked for afresh at every start.
TEST_F(LocationsTest, WithoutAnEngineInTheResourcesTheSystemsIsFoundAlongThePath) {
  // The two search folders, in the order in which the cases list them on the path.
  const fs::path first = root() / "usr" / "local" / "bin";
  const fs::path second = root() / "usr" / "bin";
  struct Program {
    fs::path path;
    bool executable;
  };
  struct Case {
    const char* name;
    std::vector<Program> programs;
    std::string searchPath;
    std::optional<fs::path> expected;  // none: missingEngine
  };
  // The program's name decides before its position does. An entry that is not a runnable regular
  // file does not end the search: the DOSBox in the second folder is still found behind a dosbox-x
  // that is a folder or lacks its execute bit.
  const Case cases[] = {
      {"a DOSBox-X later on the path wins over an earlier DOSBox",
       {{first / "dosbox", true}, {second / "dosbox-x", true}},
       first.string() + ":" + second.string(),
       second / "dosbox-x"},
      {"the first of two DOSBox-X",
       {{first / "dosbox-x", true}, {second / "dosbox-x", true}},
       first.string() + ":" + second.string(),
       first / "dosbox-x"},
      {"only a DOSBox",
       {{second / "dosbox", true}},
       first.string() + ":" + second.string(),
       second / "dosbox"},
      {"a DOSBox-X without its x bit",
       {{first / "dosbox-x", false}, {second / "dosbox", true}},
       first.string() + ":" + second.string(),
       second / "dosbox"},
      {"a folder called dosbox-x",
       {{second / "dosbox", true}},
       first.string() + ":" + second.string(),
       second / "dosbox"},
      {"empty and relative entries are passed over",
       {{second / "dosbox-x", true}},
       "::usr/bin:.:" + second.string() + ":",
       second / "dosbox-x"},
      {"nothing on the path", {}, first.string() + ":" + second.string(), std::nullopt},
      {"an empty path", {{second / "dosbox-x", true}}, "", std::nullopt},
  };
  makeResources();
  for (const auto& c : cases) {
    // Both folders are made anew for each case, so that the programs of one case are not found by
    // the next.
    fs::remove_all(root() / "usr");
    fs::create_directories(first);
    fs::create_directories(second);
    // A Program can describe only a file, so the folder is made here, and the case is recognised
    // by its text. Whoever rewords that case must change this comparison too, or the folder is no
    // longer made.
    if (std::string(c.name) == "a folder called dosbox-x") {
      fs::create_directories(first / "dosbox-x");
    }
    for (const auto& program : c.programs) {
      writeFile(program.path, "#!/bin/sh\n");
      if (program.executable) {
        makeExecutable(program.path);
      }
    }
    // From a folder that holds a DOSBox of its own, which must never be taken.
    const fs::path here = fs::current_path();
    // By the usual PATH convention an empty entry means the current folder. Standing in the second
    // folder makes such a reading show: the empty path would then find its dosbox-x instead of
    // nothing, and "." would give a relative result instead of the absolute one expected.
    fs::current_path(second);
    const linux_platform::PathPrograms programs(c.searchPath);
    const auto found = dosboxBinary(bundle(), &programs);
    // Goes back before the checks, because a failed ASSERT leaves the test at once and the process
    // would be left standing in a folder that is about to be deleted.
    fs::current_path(here);
    if (c.expected) {
      ASSERT_TRUE(found) << c.name;
      EXPECT_EQ(found.value(), *c.expected) << c.name;
    } else {
      ASSERT_FALSE(found) << c.name;
      EXPECT_EQ(found.error().code, LauncherErrorCode::missingEngine) << c.name;
    }
  }

  // The install's own engine comes first; without it, what the path holds now is found.
  fs::remove_all(root() / "usr");
  fs::create_directories(second);
  // This one object serves all three lookups below, although the folder is still empty when it is
  // made. The last lookup can succeed only if the folder is searched at the call and not
  // remembered from before.
  const linux_platform::PathPrograms programs(second.string());
  putEngine("dosbox-x", true);
  EXPECT_EQ(dosboxBinary(bundle(), &programs).value(), resources() / "dosbox-x");
  fs::remove(resources() / "dosbox-x");
  // With the install's engine removed and nothing on the path yet, the lookup fails; it does not
  // hold on to the engine found a moment ago.
  EXPECT_FALSE(dosboxBinary(bundle(), &programs));
  writeFile(second / "dosbox-x", "#!/bin/sh\n");
  makeExecutable(second / "dosbox-x");
  EXPECT_EQ(dosboxBinary(bundle(), &programs).value(), second / "dosbox-x");

  // Along PATH as it is at the call, the system's default where it is unset.
  environment_.set("PATH", second.string());
  // Made without an argument, the search uses PATH from the environment instead of a given list.
  EXPECT_EQ(linux_platform::PathPrograms().find("dosbox-x"), second / "dosbox-x");
  environment_.unset("PATH");
  // The exact result matters: on a system that has sh in both /bin and /usr/bin, the default path
  // must list /bin first.
  EXPECT_EQ(linux_platform::PathPrograms().find("sh"), fs::path("/bin/sh"));
}

// Each names the folder where the resources were looked for.
TEST_F(LocationsTest, NoResourceFolderIsMissingResourcesForBoth) {
  // The fixture has not made the resource folder, so both lookups stop there, before they look for
  // an engine or for QLF.BAT.
  const std::string expected = "Missing " + resources().string();
  // The braces copy both errors into a list that lives as long as the loop, so they outlast the
  // temporary results they come from.
  for (const Error& error : {dosboxBinary(bundle()).error(), dosDirectory(bundle()).error()}) {
    EXPECT_EQ(error.code, LauncherErrorCode::missingResources);
    EXPECT_EQ(error.description(), expected);
  }
}

// The dos folder alone is not enough: the start file must be in it, and the error names that file
// and not the folder.
TEST_F(LocationsTest, GameFolderNeedsAnEntryNamedQlfBat) {
  makeResources();
  fs::create_directories(resources() / "dos");
  const auto missing = dosDirectory(bundle());
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().code, LauncherErrorCode::missingStartFile);
  EXPECT_EQ(missing.error().description(), "Missing " + (resources() / "dos" / "QLF.BAT").string());

  // Any kind of entry will do, a folder included.
  fs::create_directories(resources() / "dos" / "QLF.BAT");
  const auto found = dosDirectory(bundle());
  ASSERT_TRUE(found);
  EXPECT_EQ(found.value(), resources() / "dos");
  // The folder comes back without a closing slash.
  EXPECT_NE(found.value().string().back(), '/');
}

// The call must be repeatable: it makes what is absent and leaves what is there.
TEST_F(LocationsTest, SupportFolderIsMadeWithCapturesOnEveryCall) {
  const fs::path expected = root() / "data" / "Quillfen";
  const auto first = supportDir(XdgUserFolders());
  ASSERT_TRUE(first);
  EXPECT_EQ(first.value(), expected);
  EXPECT_TRUE(fs::is_directory(expected / "captures"));

  // Sets up an existing folder that has lost one part. The second call must bring captures back
  // without touching the configuration beside it.
  writeFile(expected / "dosbox-x.conf", "kept");
  fs::remove(expected / "captures");
  const auto second = supportDir(XdgUserFolders());
  ASSERT_TRUE(second);
  EXPECT_EQ(second.value(), expected);
  EXPECT_TRUE(fs::is_directory(expected / "captures"));
  EXPECT_EQ(testing::readFile(expected / "dosbox-x.conf"), "kept");
}

TEST_F(LocationsTest, SupportFolderPathIsPlainWithSpacesAndWithoutTrailingSlash) {
  // The closing slash and the space are both deliberate: the first must not show in the result,
  // the second must come through unchanged.
  environment_.set("XDG_DATA_HOME", (root() / "Application Support").string() + "/");
  const auto folder = supportDir(XdgUserFolders());
  ASSERT_TRUE(folder);
  // Compared as strings, since path comparison treats doubled slashes as one and would not notice
  // them.
  EXPECT_EQ(folder.value().string(), (root() / "Application Support" / "Quillfen").string());

  // Without the variable, the data folder is .local/share under HOME. The fixture made none of
  // those folders, so the parents have to be created as well.
  environment_.unset("XDG_DATA_HOME");
  const auto fallback = supportDir(XdgUserFolders());
  ASSERT_TRUE(fallback);
  EXPECT_EQ(fallback.value(), root() / "home" / ".local" / "share" / "Quillfen");
}

// The file stands exactly where the support folder should be. The call must fail with the system's
// own code and leave the file's contents alone.
TEST_F(LocationsTest, AFileNamedQuillfenGivesTheSystemsErrorAndNoCaptures) {
  writeFile(root() / "data" / "Quillfen", "in the way");
  const auto folder = supportDir(XdgUserFolders());
  ASSERT_FALSE(folder);
  // Either code is right: making a folder over a file reports that it exists, while using the file
  // as a folder reports that it is not one. Which comes first depends on the steps taken.
  EXPECT_TRUE(folder.error().code == std::errc::file_exists ||
              folder.error().code == std::errc::not_a_directory)
      << folder.error().code;
  // The text must carry the system's wording for the very code that is returned, whichever of the
  // two it is.
  EXPECT_NE(folder.error().description().find(strerror(folder.error().code.value())),
            std::string::npos)
      << folder.error().description();
  EXPECT_EQ(testing::readFile(root() / "data" / "Quillfen"), "in the way");
}

TEST_F(LocationsTest, ACapturesFileFailsAfterTheProductFolderIsMade) {
  writeFile(root() / "data" / "Quillfen" / "captures", "in the way");
  const auto folder = supportDir(XdgUserFolders());
  ASSERT_FALSE(folder);
  // The generic category marks a plain errno value, as opposed to one of the launcher's own codes
  // such as foreignSupportFolder.
  EXPECT_EQ(folder.error().code.category(), std::generic_category());
  // The failure does not undo the support folder itself; it stays for the next attempt.
  EXPECT_TRUE(fs::is_directory(root() / "data" / "Quillfen"));
}

// The support folder counts only when it is the player's and nobody else may change it: its
// files, links and locks would be another user's to change. Nothing is made inside it then. A
// link of another user's in its place is refused though it leads to a folder of the player's:
// they chose where the player's files go.
TEST_F(LocationsTest, ASupportFolderOfAnotherUsersOrOpenToOthersIsRefused) {
  struct Case {
    const char* name;
    mode_t mode;
    bool otherOwner;
    bool throughLink;
    gid_t group = 0;       // root's own, which nobody else is in
    const char* acl = "";  // setfacl entries
    bool linkIsTheirs = false;
  };
  const Case cases[] = {
      {"open to everybody", 0777, false, false},
      {"open to a group with another member", 0775, false, false, 65534},
      {"open to another user through an ACL", 0755, false, false, 0, "u:65534:rwx"},
      {"open to a group with another member through an ACL", 0755, false, false, 0, "g:65534:rwx"},
      {"another user's", 0755, true, false},
      {"a link to another user's", 0755, true, true},
      {"another user's link to a folder of the player's", 0755, false, true, 0, "", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const bool needsRoot = c.otherOwner || c.group != 0 || c.linkIsTheirs;
    if (needsRoot && ::geteuid() != 0) {
      continue;  // only root can give a folder or link away
    }
    const fs::path given = root() / "data" / "Quillfen";
    const fs::path real = c.throughLink ? root() / "theirs" : given;
    fs::create_directories(real);
    if (c.throughLink) {
      fs::create_directories(root() / "data");
      fs::create_symlink(real, given);
      if (c.linkIsTheirs) {
        ASSERT_EQ(::lchown(given.c_str(), 65534, 65534), 0);
      }
    }
    if (needsRoot) {
      ASSERT_EQ(::chown(real.c_str(), c.otherOwner ? 65534 : 0, c.otherOwner ? 65534 : c.group), 0);
    }
    ASSERT_EQ(::chmod(real.c_str(), c.mode), 0);
    if (*c.acl != '\0') {
      ASSERT_TRUE(testing::setAcl(real, c.acl));
    }
    const auto folder = supportDir(XdgUserFolders());
    ASSERT_FALSE(folder);
    EXPECT_EQ(folder.error().code, LauncherErrorCode::foreignSupportFolder);
    EXPECT_EQ(folder.error().description(),
              "The support folder " + given.string() +
                  " belongs to another user or others may write to it, so DOSBox is not started "
                  "from it");
    EXPECT_TRUE(testing::entryNames(real).empty());
    fs::remove(given);
    fs::remove_all(real);
  }
}

// Only a private group may write to it (a desktop's umask 002): as closed as the folders above it
// are with the same bits.
TEST_F(LocationsTest, ASupportFolderThatOnlyAPrivateGroupMayWriteToIsUsed) {
  if (::geteuid() != 0) {
    GTEST_SKIP() << "skipped: only root can choose a folder's group freely";
  }
  const fs::path given = root() / "data" / "Quillfen";
  for (const auto& folder : {root() / "data", given}) {
    fs::create_directories(folder);
    ASSERT_EQ(::chown(folder.c_str(), 0, 0), 0);
    ASSERT_EQ(::chmod(folder.c_str(), 0775), 0);
  }
  const auto folder = supportDir(XdgUserFolders());
  ASSERT_TRUE(folder) << folder.error().description();
  EXPECT_EQ(folder.value(), given);
}

// Where the data folder is reached through a link that someone else could turn to another folder
// (another user's link in /tmp, say), that user chose where the player's files go: refused, naming
// the link, before anything is made where it leads. Through the player's own links, the support
// folder is named by the path as given.
TEST_F(LocationsTest, ASupportFolderReachedThroughAnotherUsersLinkIsRefused) {
  const fs::path real = root() / "real data";
  fs::create_directories(real);
  const fs::path shared = root() / "shared";
  fs::create_directories(shared);
  ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
  fs::create_symlink(real, shared / "data");
  environment_.set("XDG_DATA_HOME", (shared / "data").string());
  const auto own = supportDir(XdgUserFolders());
  ASSERT_TRUE(own) << own.error().description();
  EXPECT_EQ(own.value(), shared / "data" / "Quillfen");

  if (::geteuid() != 0) {
    GTEST_SKIP() << "skipped: only root can give a link to another user";
  }
  fs::remove_all(real / "Quillfen");
  ASSERT_EQ(::lchown((shared / "data").c_str(), 65534, 65534), 0);
  const auto theirs = supportDir(XdgUserFolders());
  ASSERT_FALSE(theirs) << theirs.value();
  EXPECT_EQ(theirs.error().code, LauncherErrorCode::exposedSupportFolder);
  EXPECT_EQ(theirs.error().description(),
            "The support folder " + (shared / "data" / "Quillfen").string() + " is inside " +
                (shared / "data").string() +
                ", in which another user may rename or replace entries, so DOSBox is not started "
                "from it");
  EXPECT_TRUE(testing::entryNames(real).empty());
}

// ---- Through a whole start ------------------------------------------------------------

TEST(LocationsAtAStart, FoldersThatCannotBeMadeOrWrittenShowTheSystemsReasonAndLeaveNoPartialFile) {
  // Each case puts one obstacle in the way of a start and names the text and the system errors
  // that may come of it. The start must then run no emulator and leave no stray file.
  struct Case {
    const char* name;
    std::function<void(FaultInstall&)> arrange;
    // The status text: "Launch failed: " + this + ": " + one of the reasons.
    std::function<std::string(FaultInstall&)> what;
    // More than one where the system may report the same obstacle in different ways; a status with
    // any of them passes.
    std::vector<int> reasons;
    // A configuration file already there, which must stay whole.
    bool earlierConfig = false;
  };
  const auto support = [](FaultInstall& i) { return i.supportFolder(); };
  const Case cases[] = {
      {"an ordinary file named Quillfen",
       [](FaultInstall& i) { writeFile(i.supportFolder(), "in the way"); },
       [&](FaultInstall& i) { return "Cannot create folder " + support(i).string(); },
       {EEXIST, ENOTDIR}},
      {"a read-only data folder",
       [](FaultInstall& i) {
         // The data folder has to exist before it is made read-only. The mode binds only a process
         // without root's privileges, so the expected EACCES rests on the probe having none.
         fs::create_directories(i.dataFolder());
         fs::permissions(i.dataFolder(), fs::perms(0555));
       },
       [&](FaultInstall& i) { return "Cannot create folder " + support(i).string(); },
       {EACCES}},
      {"a read-only Quillfen folder",
       [](FaultInstall& i) {
         // The subfolders are made beforehand so that the start has nothing left to create and
         // first fails at writing the configuration.
         fs::create_directories(i.supportFolder() / "captures");
         fs::create_directories(i.supportFolder() / "drive-c");
         fs::create_directories(i.supportFolder() / "save");
         writeFile(i.configFile(), "earlier");
         // Comes last, because nothing more could be put into the folder afterwards.
         fs::permissions(i.supportFolder(), fs::perms(0555));
       },
       [](FaultInstall& i) { return "Cannot write " + i.configFile().string(); },
       {EACCES},
       true},
      {"a file named captures",
       [](FaultInstall& i) {
         writeFile(i.supportFolder() / "captures", "in the way");
         writeFile(i.configFile(), "earlier");
       },
       [&](FaultInstall& i) {
         return "Cannot create folder " + (support(i) / "captures").string();
       },
       {EEXIST, ENOTDIR},
       true},
      {"a file named drive-c",
       [](FaultInstall& i) {
         writeFile(i.supportFolder() / "drive-c", "in the way");
         writeFile(i.configFile(), "earlier");
       },
       [&](FaultInstall& i) { return "Cannot create folder " + (support(i) / "drive-c").string(); },
       {EEXIST, ENOTDIR},
       true},
      {"a symlink loop",
       [](FaultInstall& i) {
         fs::create_directories(i.dataFolder());
         // The link points to itself, so resolving it never reaches a folder and the system gives
         // up with ELOOP.
         fs::create_symlink(i.supportFolder(), i.supportFolder());
       },
       [&](FaultInstall& i) { return "Cannot create folder " + support(i).string(); },
       {ELOOP}},
  };
  for (const auto& c : cases) {
    FaultInstall install;
    c.arrange(install);
    const auto output = install.runProbe({"play"});
    // A start that fails is still an orderly run of the probe: the failure is told in the status,
    // not in the exit code.
    EXPECT_EQ(output.exitStatus, 0) << c.name << "\n" << output.text;
    const std::string status = output.lastStatus();
    bool matched = false;
    for (int reason : c.reasons) {
      // For the read-only data folder this gives "Launch failed: Cannot create folder ", the
      // support folder's path, ": " and the system's text for EACCES.
      matched |= status == "Launch failed: " + c.what(install) + ": " + std::strerror(reason);
    }
    EXPECT_TRUE(matched) << c.name << ": " << status;
    EXPECT_EQ(testing::standInRuns(install.records()).size(), 0u) << c.name;
    if (c.earlierConfig) {
      EXPECT_EQ(readFile(install.configFile()), "earlier") << c.name;
    }
    // No temporary or partial file anywhere in the support folder.
    for (const auto& name : testing::entryNames(install.supportFolder())) {
      // The names that a start may leave here. A temporary file, left over from writing the
      // configuration, would be a name outside this list.
      EXPECT_TRUE(name == "captures" || name == "dosbox-x.conf" || name == "drive-c" ||
                  name == "save")
          << c.name << ": " << name;
    }
    // Gives the write permission back so that the install can be deleted. The data folder comes
    // first, as the support folder lies inside it.
    fs::permissions(install.dataFolder(), fs::perms::owner_all, fs::perm_options::add);
    std::error_code ec;
    // Takes an error code instead of throwing, since in some cases there is no such folder: it was
    // never made, or it is a link to itself.
    fs::permissions(install.supportFolder(), fs::perms::owner_all, fs::perm_options::add, ec);
  }
}

// A support folder that others may write to (a shared XDG_DATA_HOME where another user made it
// first, say) could hand them the configuration, the links and the locks: the launcher says so
// and starts nothing. One that this launcher makes is the player's alone, whatever the umask.
TEST(LocationsAtAStart, ASupportFolderOthersMayWriteToStartsNothingAndOneMadeHereIsClosedToThem) {
  // Open to everybody, to the group alone and to others alone: each write bit must be enough by
  // itself. The trace prints the modes in decimal, so 0775 shows as 509.
  for (const mode_t mode : {0777, 0775, 0757}) {
    SCOPED_TRACE(mode);
    FaultInstall install;
    fs::create_directories(install.supportFolder());
    ASSERT_EQ(::chmod(install.supportFolder().c_str(), mode), 0);
    const auto output = install.runProbe({"play"});
    EXPECT_EQ(output.lastStatus(), "Launch failed: The support folder " +
                                       install.supportFolder().string() +
                                       " belongs to another user or others may write to it, so "
                                       "DOSBox is not started from it")
        << output.text;
    EXPECT_EQ(testing::standInRuns(install.records()).size(), 0u);
    EXPECT_TRUE(testing::entryNames(install.supportFolder()).empty());
  }
  FaultInstall install;
  // The data folder is the player's own, as their home's is; only the support folder is made
  // under the desktop's umask.
  fs::create_directories(install.dataFolder());
  // A umask of 002 would turn a folder made with mode 0777 into 0775, which the loop above shows
  // to be refused. The launcher must therefore ask for a narrower mode itself, or its second start
  // would reject the folder that its first one made.
  const auto output = install.runProbe({"umask=002", "play"});
  const auto statuses = output.statuses();
  // Looked for among all the statuses, so that the check does not depend on what the probe reports
  // after it.
  EXPECT_NE(std::find(statuses.begin(), statuses.end(), kRunning4x), statuses.end()) << output.text;
  struct stat status {};
  ASSERT_EQ(::stat(install.supportFolder().c_str(), &status), 0);
  // The mask drops the file type bits and leaves the permissions: all for the owner, read and
  // search for the rest.
  EXPECT_EQ(status.st_mode & 0777, 0755u);
}

// A dangling drive-c link (to a drive that is not mounted, say) is told as what it is, and left
// as it is: the saves it leads to are not replaced by an empty folder.
TEST(LocationsAtAStart, ADanglingDriveCLinkIsToldAsALinkAndKept) {
  FaultInstall install;
  fs::create_directories(install.supportFolder());
  const fs::path gone = install.root() / "unmounted" / "saves";
  // Neither the target nor its parent folder exists, so the link dangles from the start.
  fs::create_symlink(gone, install.driveC());
  const auto output = install.runProbe({"play"});
  EXPECT_EQ(output.lastStatus(), "Launch failed: " + install.driveC().string() + " is a link to " +
                                     gone.string() +
                                     ", which cannot be reached: " + std::strerror(ENOENT))
      << output.text;
  EXPECT_EQ(testing::standInRuns(install.records()).size(), 0u);
  EXPECT_EQ(fs::read_symlink(install.driveC()), gone);
  // Nothing may be made at the far end either: a folder created through the link would take the
  // saves while the real drive is away.
  EXPECT_FALSE(fs::exists(install.root() / "unmounted"));
}

TEST(LocationsAtAStart, ASupportFolderThatDisappearsBetweenTwoStartsIsMadeAgain) {
  testing::LauncherInstall install;
  testing::ControllerHarness harness(install);
  harness.controller().playGame();
  ASSERT_EQ(harness.status(), kRunning4x);
  harness.controller().stopGame();
  harness.runExitBlock();
  fs::remove_all(install.dataFolder() / "Quillfen");

  harness.controller().playGame();
  EXPECT_EQ(harness.status(), kRunning4x);
  EXPECT_TRUE(fs::is_directory(install.dataFolder() / "Quillfen" / "captures"));
  EXPECT_EQ(harness.runOf(harness.process()).config(), readFile(install.configFile()));
}

TEST(LocationsAtAStart, EngineLayoutsThatStartAndThoseThatFailWithTheirReason) {
  struct Case {
    const char* name;
    std::function<void(testing::LauncherInstall&, const fs::path& elsewhere)> arrange;
    std::function<std::string(testing::LauncherInstall&)> expected;
  };
  const Case cases[] = {
      {"a symlink to the emulator", [](auto&, auto&) {}, [](auto&) { return kRunning4x; }},
      {"a dangling symlink",
       [](auto& i, auto& elsewhere) {
         fs::remove(i.engine());
         fs::create_symlink(elsewhere / "gone", i.engine());
       },
       [](auto& i) { return "Launch failed: " + i.missingEngineText(); }},
      {"a folder",
       [](auto& i, auto&) {
         fs::remove(i.engine());
         fs::create_directories(i.engine());
       },
       [](auto& i) {
         return "Launch failed: Cannot start " + i.engine().string() + ": Permission denied";
       }},
      {"a file without execute permission",
       [](auto& i, auto&) {
         fs::remove(i.engine());
         fs::copy_file(testing::standInEmulator(), i.engine());
         fs::permissions(i.engine(), fs::perms(0644));
       },
       [](auto& i) { return "Launch failed: " + i.engine().string() + " is not executable"; }},
      {"only the second place, as a symlink",
       [](auto& i, auto&) {
         fs::remove_all(i.resources() / "Engine");
         fs::create_symlink(testing::standInEmulator(), i.resources() / "dosbox-x");
       },
       [](auto&) { return kRunning4x; }},
  };
  for (const auto& c : cases) {
    testing::LauncherInstall install;
    c.arrange(install, install.root() / "elsewhere");
    testing::ControllerHarness harness(install);
    harness.controller().playGame();
    EXPECT_EQ(harness.status(), c.expected(install)) << c.name;
    EXPECT_EQ(harness.process() != nullptr, c.expected(install) == kRunning4x) << c.name;
  }
}

}  // namespace
}  // namespace quillfen
