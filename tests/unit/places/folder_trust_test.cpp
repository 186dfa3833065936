// Who but the player (and root) may change an entry or what it leads to, and where another user
// could swap a folder on the way to the support folder for a link of theirs.
#include "core/places/folder_trust.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <optional>
#include <string>

#include "core/process/file_descriptor.h"
#include "tests/support/controller_harness.h"
#include "tests/support/fault_install.h"
#include "tests/support/status_texts.h"

namespace quillfen {
namespace {

namespace fs = std::filesystem;
using testing::kRunning4x;
using testing::kUnprivilegedId;
using testing::setAcl;

// The tests run as root, which is also "the player" here (but in OneRuleForAPlayerWhoIsNotRoot).
// Root's own group, which nobody else is in.
constexpr gid_t kPrivateGroup = 0;
// nogroup, the primary group of nobody, sync and _apt.
constexpr gid_t kGroupWithOthers = 65534;
// One that /etc/group does not know: it may hold anyone.
constexpr gid_t kUnknownGroup = 54321;
// A user who is neither the player nor root, in the case where the player is nobody.
constexpr uid_t kThirdUser = 65533;

std::string describe(OthersMay answer) {
  switch (answer) {
    case OthersMay::nothing:
      return "nothing";
    case OthersMay::addEntries:
      return "addEntries";
    case OthersMay::change:
      return "change";
  }
  return "?";
}

// Makes an entry at a path.
using Make = std::function<void(const fs::path&)>;

void ownAndOpen(const fs::path& at, mode_t mode, uid_t owner, gid_t group, const std::string& acl) {
  ASSERT_EQ(::chown(at.c_str(), owner, group), 0) << at;
  // After chown, which clears set-id bits; before setfacl, since chmod sets the mask.
  ASSERT_EQ(::chmod(at.c_str(), mode), 0) << at;
  if (!acl.empty()) {
    ASSERT_TRUE(setAcl(at, acl));
  }
}

Make folder(mode_t mode, uid_t owner = 0, gid_t group = kPrivateGroup, std::string acl = "") {
  return [=](const fs::path& at) {
    fs::create_directory(at);
    ownAndOpen(at, mode, owner, group, acl);
  };
}

Make file(mode_t mode, uid_t owner = 0, gid_t group = kPrivateGroup, std::string acl = "") {
  return [=](const fs::path& at) {
    testing::writeFile(at, "");
    ownAndOpen(at, mode, owner, group, acl);
  };
}

// A link of `owner`'s to what `target` makes beside it (nothing when empty).
Make link(Make target, uid_t owner = 0) {
  return [=](const fs::path& at) {
    const fs::path to = at.string() + "-target";
    if (target) {
      target(to);
    }
    fs::create_symlink(to, at);
    ASSERT_EQ(::lchown(at.c_str(), owner, owner), 0) << at;
  };
}

// The rule, case by case on real entries: who owns it, its mode bits, whether its group has
// anyone else in it, the ACL's named user and group entries and the mask that limits them, the
// sticky bit, and links on the chain to it. An entry that is no link is asked by its path and
// open, alike.
TEST(OneRule, WhatOthersMayDoToAnEntry) {
  if (::geteuid() != 0) {
    GTEST_SKIP() << "skipped: only root can give entries to other users and groups";
  }
  const uid_t other = kUnprivilegedId;
  constexpr auto nothing = OthersMay::nothing;
  constexpr auto addEntries = OthersMay::addEntries;
  constexpr auto change = OthersMay::change;
  const struct {
    const char* name;
    Make make;  // empty: nothing there
    OthersMay expected;
  } cases[] = {
      // Owner
      {"a folder of the player's", folder(0755), nothing},
      {"another user's folder, closed", folder(0700, other), change},
      {"another user's sticky folder", folder(01777, other), change},
      {"another user's file", file(0600, other), change},
      // Mode bits
      {"a folder others may write to", folder(0757), change},
      {"a file others may write to", file(0646), change},
      {"a file others may read", file(0644), nothing},
      // Group members
      {"group write, a private group", folder(0775, 0, kPrivateGroup), nothing},
      {"group write, a group with another member", folder(0775, 0, kGroupWithOthers), change},
      {"group write, a group that cannot be looked up", folder(0775, 0, kUnknownGroup), change},
      {"group read, a group with another member", folder(0755, 0, kGroupWithOthers), nothing},
      // ACL entries, through the mask
      {"an ACL: another user may write", folder(0755, 0, kPrivateGroup, "u:65534:rwx"), change},
      {"an ACL: another user may read", folder(0755, 0, kPrivateGroup, "u:65534:r-x"), nothing},
      {"an ACL: another user's write, which the mask takes away",
       folder(0755, 0, kPrivateGroup, "u:65534:rwx,m::r-x"), nothing},
      {"an ACL: root may write", folder(0755, 0, kPrivateGroup, "u:0:rwx"), nothing},
      {"an ACL: a group with another member may write",
       folder(0755, 0, kPrivateGroup, "g:65534:rwx"), change},
      {"an ACL: a private group may write", folder(0755, 0, kPrivateGroup, "g:0:rwx"), nothing},
      {"an ACL: a group's write, which the mask takes away",
       folder(0755, 0, kPrivateGroup, "g:65534:rwx,m::r-x"), nothing},
      // The mode's group bits show the mask (rwx), not what the owning group has (r-x).
      {"an ACL: the mask lets write through, the group has only read",
       folder(0755, 0, kGroupWithOthers, "u:0:rwx"), nothing},
      {"an ACL: the owning group, with another member, may write",
       folder(0755, 0, kGroupWithOthers, "g::rwx,u:0:r-x"), change},
      {"an ACL on a file: another user may write", file(0600, 0, kPrivateGroup, "u:65534:rw-"),
       change},
      // Sticky bit
      {"a sticky folder others may write to", folder(01777), addEntries},
      {"a sticky folder an ACL lets another user write to",
       folder(01755, 0, kPrivateGroup, "u:65534:rwx"), addEntries},
      {"a sticky folder nobody else may write to", folder(01755), nothing},
      {"a sticky folder, group write, a private group", folder(01775), nothing},
      {"a sticky file others may write to", file(01666), change},
      // Links: each on the chain, and where it ends
      {"a link of the player's to a closed folder", link(folder(0755)), nothing},
      {"a link of the player's to a folder others may write to", link(folder(0757)), change},
      {"a link of the player's to a folder an ACL opens",
       link(folder(0755, 0, kPrivateGroup, "u:65534:rwx")), change},
      {"a link of the player's to a sticky folder", link(folder(01777)), addEntries},
      {"another user's link to a closed folder", link(folder(0755), other), change},
      {"a link of the player's to another user's link", link(link(folder(0755), other)), change},
      {"a link that leads nowhere", link(Make()), change},
      {"nothing there", Make(), change},
  };
  testing::TempFolder base;
  int number = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path entry = base.path() / std::to_string(++number);
    if (c.make) {
      c.make(entry);
    }
    EXPECT_EQ(describe(whatOthersMay(entry)), describe(c.expected));
    struct stat status {};
    if (::lstat(entry.c_str(), &status) == 0 && !S_ISLNK(status.st_mode)) {
      const FileDescriptor open(::open(entry.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
      ASSERT_TRUE(open.valid());
      EXPECT_EQ(describe(whatOthersMay(open.get())), describe(c.expected)) << "asked when open";
    }
  }
}

// Whether others may list or enter a folder, on the same terms.
TEST(OneRule, WhetherOthersMayLookIntoAFolder) {
  if (::geteuid() != 0) {
    GTEST_SKIP() << "skipped: only root can give folders to other users and groups";
  }
  const struct {
    const char* name;
    Make make;
    bool look;
  } cases[] = {
      {"a private folder", folder(0700), false},
      {"group read, a private group", folder(0750, 0, kPrivateGroup), false},
      {"group read, a group with another member", folder(0750, 0, kGroupWithOthers), true},
      {"others may enter", folder(0701), true},
      {"an ACL: another user may list", folder(0700, 0, kPrivateGroup, "u:65534:r--"), true},
      {"an ACL: another user's read, which the mask takes away",
       folder(0700, 0, kPrivateGroup, "u:65534:r-x,m::---"), false},
      {"another user's private folder", folder(0700, kUnprivilegedId), true},
      {"a link of the player's to a private folder", link(folder(0700)), false},
  };
  testing::TempFolder base;
  int number = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path entry = base.path() / std::to_string(++number);
    c.make(entry);
    EXPECT_EQ(othersMayLookInto(entry), c.look);
  }
}

// This process as another user (its effective uid) for the life of the object.
class ActingAs {
 public:
  explicit ActingAs(uid_t user) { ok_ = ::setresuid(static_cast<uid_t>(-1), user, 0) == 0; }
  ActingAs(const ActingAs&) = delete;
  ActingAs& operator=(const ActingAs&) = delete;
  ~ActingAs() {
    if (ok_) {
      static_cast<void>(::setresuid(static_cast<uid_t>(-1), 0, 0));
    }
  }
  bool ok() const { return ok_; }

 private:
  bool ok_ = false;
};

// Root is trusted apart from the player: its folders, its named ACL entry, its own group.
TEST(OneRule, ForAPlayerWhoIsNotRootRootIsTrustedAndNobodyElse) {
  if (::geteuid() != 0) {
    GTEST_SKIP() << "skipped: only root can act as another user";
  }
  const uid_t player = kUnprivilegedId;
  const struct {
    const char* name;
    Make make;
    OthersMay expected;
  } cases[] = {
      {"root's folder", folder(0755, 0, 0), OthersMay::nothing},
      {"root's folder, root's group may write", folder(0775, 0, 0), OthersMay::nothing},
      {"the player's folder, an ACL lets root write", folder(0755, player, player, "u:0:rwx"),
       OthersMay::nothing},
      {"the player's folder, an ACL lets a third user write",
       folder(0755, player, player, "u:65533:rwx"), OthersMay::change},
      {"a third user's folder", folder(0755, kThirdUser, kThirdUser), OthersMay::change},
      {"the player's folder, group write, a group with another member",
       folder(0775, player, kGroupWithOthers), OthersMay::change},
      {"the player's link to root's folder", link(folder(0755, 0, 0), player), OthersMay::nothing},
  };
  testing::TempFolder base;
  ASSERT_EQ(::chmod(base.path().c_str(), 0755), 0);
  int number = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path entry = base.path() / std::to_string(++number);
    c.make(entry);
    OthersMay answer = OthersMay::change;
    {
      const ActingAs acting(player);
      ASSERT_TRUE(acting.ok());
      answer = whatOthersMay(entry);
    }
    EXPECT_EQ(describe(answer), describe(c.expected));
  }
}

// A support folder on whose way another user could swap a folder for a link of theirs between
// the launcher's check and the emulator's start (the emulator then runs their configuration, and
// later the game's saves go to them): a data folder that others may write to without the sticky
// bit, by its mode bits or only through an ACL, a sticky one of another user's, a folder further
// up (the home folder) that others may write to, by its mode or an ACL. Nothing is started from it
// and nothing is made in it, and the status names the folder. A sticky one of the player's or
// root's, as /tmp is, is fine, and so is one that only a private group may write to, which the
// support folder may be too.
TEST(FolderTrustAtAStart, AFolderOnTheWayThatAnotherUserMayChangeStartsNothing) {
  const uid_t me = ::geteuid();
  struct Case {
    const char* name;
    std::function<fs::path(testing::LauncherInstall&)> arrange;  // the folder named; "" if none
    bool needsRoot = false;
  };
  const auto home = [](testing::LauncherInstall& i) { return i.root() / "home"; };
  const Case cases[] = {
      {"a data folder that others may write to",
       [](testing::LauncherInstall& i) {
         EXPECT_EQ(::chmod(i.dataFolder().c_str(), 0777), 0);
         return i.dataFolder();
       }},
      {"a data folder that an ACL lets another user write to",
       [](testing::LauncherInstall& i) {
         EXPECT_TRUE(setAcl(i.dataFolder(), "u:65534:rwx"));
         return i.dataFolder();
       }},
      {"a data folder that a group with another member may write to",
       [](testing::LauncherInstall& i) {
         EXPECT_EQ(::chown(i.dataFolder().c_str(), 0, kGroupWithOthers), 0);
         EXPECT_EQ(::chmod(i.dataFolder().c_str(), 0775), 0);
         return i.dataFolder();
       },
       true},
      {"a sticky data folder of another user's",
       [](testing::LauncherInstall& i) {
         EXPECT_EQ(::chown(i.dataFolder().c_str(), kUnprivilegedId, kUnprivilegedId), 0);
         EXPECT_EQ(::chmod(i.dataFolder().c_str(), 01777), 0);
         return i.dataFolder();
       },
       true},
      {"a home folder that others may write to",
       [&](testing::LauncherInstall& i) {
         EXPECT_EQ(::chmod(home(i).c_str(), 0777), 0);
         return home(i);
       }},
      {"a home folder that an ACL lets another user write to",
       [&](testing::LauncherInstall& i) {
         EXPECT_TRUE(setAcl(home(i), "u:65534:rwx"));
         return home(i);
       }},
      {"a sticky data folder of the player's",
       [me](testing::LauncherInstall& i) {
         EXPECT_EQ(::chown(i.dataFolder().c_str(), me, me), 0);
         EXPECT_EQ(::chmod(i.dataFolder().c_str(), 01777), 0);
         return fs::path();
       }},
      {"a data folder and a support folder that only a private group may write to",
       [me](testing::LauncherInstall& i) {
         fs::create_directories(i.supportFolder());
         for (const auto& folder : {i.dataFolder(), i.supportFolder()}) {
           EXPECT_EQ(::chown(folder.c_str(), me, kPrivateGroup), 0);
           EXPECT_EQ(::chmod(folder.c_str(), 0775), 0);
         }
         return fs::path();
       },
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.needsRoot && me != 0) {
      continue;  // only root can hand a folder to another user or group
    }
    testing::LauncherInstall install("app", "home/.local/share");
    fs::create_directories(install.dataFolder());
    const fs::path exposed = c.arrange(install);
    testing::ControllerHarness harness(install);
    harness.controller().playGame();
    if (exposed.empty()) {
      EXPECT_EQ(harness.status(), kRunning4x);
      continue;
    }
    EXPECT_EQ(harness.status(), "Launch failed: The support folder " +
                                    install.supportFolder().string() + " is inside " +
                                    exposed.string() +
                                    ", in which another user may rename or replace entries, so "
                                    "DOSBox is not started from it");
    EXPECT_EQ(harness.process(), nullptr);
    EXPECT_EQ(testing::standInRuns(install.records()).size(), 0u);
    EXPECT_EQ(testing::entryNames(install.dataFolder()), std::vector<std::string>{})
        << "made in a folder that was then refused";
  }
}

// The support folder in place of which another user has put a link of theirs, to a folder of the
// player's (XDG_DATA_HOME=/tmp and their /tmp/Quillfen leading to ~/Documents), or the data folder
// as such a link: refused before anything is written where it leads.
TEST(FolderTrustAtAStart, AnotherUsersLinkAsTheSupportOrDataFolderIsRefusedBeforeAnyWrite) {
  if (::geteuid() != 0) {
    GTEST_SKIP() << "skipped: only root can give a link to another user";
  }
  const struct {
    const char* name;
    const char* dataFolder;  // in the shared sticky folder
    const char* theirLink;   // the same, or the support folder in it
    const char* text;        // the status, {support} and {link} filled in
  } cases[] = {
      {"in place of the support folder", "", "Quillfen",
       "Launch failed: The support folder {support} belongs to another user or others may write to "
       "it, so DOSBox is not started from it"},
      {"in place of the data folder", "data", "data",
       "Launch failed: The support folder {support} is inside {link}, in which another user may "
       "rename or replace entries, so DOSBox is not started from it"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing::LauncherInstall install;
    const fs::path shared = install.root() / "tmp";
    fs::create_directories(shared);
    ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
    const fs::path documents = install.root() / "home" / "Documents";
    testing::writeFile(documents / "letter.txt", "mine");
    const fs::path dataFolder = (shared / c.dataFolder).lexically_normal();
    const fs::path link = shared / c.theirLink;
    fs::create_symlink(documents, link);
    ASSERT_EQ(::lchown(link.c_str(), kUnprivilegedId, kUnprivilegedId), 0);
    install.environment().set("XDG_DATA_HOME", dataFolder.string());
    testing::ControllerHarness harness(install);
    harness.controller().playGame();
    std::string text = c.text;
    const fs::path support = dataFolder / "Quillfen";
    text.replace(text.find("{support}"), 9, support.string());
    if (const auto at = text.find("{link}"); at != std::string::npos) {
      text.replace(at, 6, link.string());
    }
    EXPECT_EQ(harness.status(), text);
    EXPECT_EQ(testing::standInRuns(install.records()).size(), 0u);
    EXPECT_EQ(testing::entryNames(documents), std::vector<std::string>{"letter.txt"});
  }
}

// The log folder is refused as the support folder is: under a state folder that an ACL lets
// another user write to, or when it is a link of another user's to a folder of the player's, no
// log is made there and nothing else either; the game starts all the same, without a log.
TEST(FolderTrustAtAStart, ALogFolderThatAnotherUserCouldChangeGetsNothing) {
  const struct {
    const char* name;
    std::function<void(testing::LauncherInstall&, const fs::path& documents)> arrange;
    bool needsRoot;
  } cases[] = {
      {"a state folder that an ACL lets another user write to",
       [](testing::LauncherInstall& i, const fs::path&) {
         fs::create_directories(i.logFolder().parent_path());
         EXPECT_TRUE(setAcl(i.logFolder().parent_path(), "u:65534:rwx"));
       },
       false},
      {"another user's link in place of the log folder",
       [](testing::LauncherInstall& i, const fs::path& documents) {
         fs::create_directories(i.logFolder().parent_path());
         fs::create_symlink(documents, i.logFolder());
         EXPECT_EQ(::lchown(i.logFolder().c_str(), kUnprivilegedId, kUnprivilegedId), 0);
       },
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.needsRoot && ::geteuid() != 0) {
      continue;  // only root can give a link to another user
    }
    testing::LauncherInstall install;
    const fs::path documents = install.root() / "home" / "Documents";
    testing::writeFile(documents / "letter.txt", "mine");
    c.arrange(install, documents);
    const auto before = testing::entryNames(install.logFolder().parent_path());
    testing::ControllerHarness harness(install);
    harness.controller().playGame();
    EXPECT_EQ(harness.status(), kRunning4x);
    EXPECT_EQ(testing::entryNames(install.logFolder().parent_path()), before);
    EXPECT_EQ(testing::entryNames(documents), std::vector<std::string>{"letter.txt"});
  }
}

// A little world inside a closed folder of the test's own: `own` closed, `open` open to all,
// `sticky` open to all but sticky, `group` open to a private group only, `acl` open to another
// user through an ACL, `theirs` (as root) another user's, links to some of them, and a file.
class FolderTrustTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(::chmod(base().c_str(), 0700), 0);
    for (const char* name :
         {"own", "open", "open/inner", "sticky", "sticky/inner", "group", "acl", "acl/inner"}) {
      fs::create_directories(base() / name);
    }
    ASSERT_EQ(::chmod((base() / "own").c_str(), 0700), 0);
    ASSERT_EQ(::chmod((base() / "open").c_str(), 0777), 0);
    ASSERT_EQ(::chmod((base() / "sticky").c_str(), 01777), 0);
    ASSERT_EQ(::chmod((base() / "acl").c_str(), 0755), 0);
    ASSERT_TRUE(setAcl(base() / "acl", "u:65534:rwx"));
    testing::writeFile(base() / "file", "");
    fs::create_symlink(base() / "own", base() / "to-own");
    fs::create_symlink(base() / "open", base() / "to-open");
    fs::create_symlink(base() / "own", base() / "open" / "to-own");
    fs::create_symlink(base() / "own", base() / "sticky" / "to-own");
    fs::create_symlink(base() / "own", base() / "acl" / "to-own");
    fs::create_symlink(base() / "open" / "to-own", base() / "to-open-link");
    if (asRoot()) {
      ASSERT_EQ(::chown((base() / "group").c_str(), 0, kPrivateGroup), 0);
      fs::create_directories(base() / "sticky" / "theirs");
      fs::create_directories(base() / "theirs");
      ASSERT_EQ(::chown((base() / "sticky" / "theirs").c_str(), kUnprivilegedId, kUnprivilegedId),
                0);
      ASSERT_EQ(::chown((base() / "theirs").c_str(), kUnprivilegedId, kUnprivilegedId), 0);
      fs::create_symlink(base() / "own", base() / "their-link");
      ASSERT_EQ(::lchown((base() / "their-link").c_str(), kUnprivilegedId, kUnprivilegedId), 0);
    }
    ASSERT_EQ(::chmod((base() / "group").c_str(), 0775), 0);
  }
  fs::path base() const { return folder_.path(); }
  static bool asRoot() { return ::geteuid() == 0; }

  testing::TempFolder folder_;
};

TEST_F(FolderTrustTest, TheFirstFolderOnTheResolvedWayThatAnotherUserMayChangeIsNamed) {
  const struct {
    const char* path;
    std::optional<const char*> named;  // relative to the base; absent for none
    bool needsRoot = false;
  } cases[] = {
      {"own", std::nullopt},
      {"open", "open"},
      {"open/inner", "open"},
      {"sticky/inner", std::nullopt},
      {"sticky/theirs", "sticky/theirs", true},
      {"theirs", "theirs", true},
      {"group", std::nullopt, true},
      {"acl", "acl"},
      {"acl/inner", "acl"},
      {"to-own", std::nullopt},
      // Named by where the link leads, never by the link.
      {"to-open", "open"},
      {"file", "file"},
      {"missing", "missing"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    if (c.needsRoot && !asRoot()) {
      continue;  // only root can hand a folder to another user
    }
    const auto named = folderOthersCanChange(base() / c.path);
    if (c.named) {
      EXPECT_EQ(named, std::optional<fs::path>(base() / *c.named));
    } else {
      EXPECT_EQ(named, std::nullopt) << *named;
    }
  }
}

// The support folder's question: the player's own, and nobody else may change it. A private
// group's write bit is closed here as on the way above it.
TEST_F(FolderTrustTest, OnlyAFolderOfOursThatNobodyElseMayChangeIsOwnAndClosed) {
  const struct {
    const char* path;
    bool closed;
    bool needsRoot = false;
  } cases[] = {
      {"own", true},           {"to-own", true},
      {"group", true, true},   {"open", false},
      {"sticky", false},       {"acl", false},
      {"file", false},         {"missing", false},
      {"theirs", false, true}, {"their-link", false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    if (c.needsRoot && !asRoot()) {
      continue;
    }
    EXPECT_EQ(isOwnClosedFolder(base() / c.path), c.closed);
  }
}

// Only links count, each where it lies: one in a folder whose entries others may change (by its
// mode or an ACL; in a sticky one they cannot), or one of another user's, on the way itself or on
// the way to where a link leads. The link is named.
TEST_F(FolderTrustTest, ALinkThatAnotherUserCouldTurnIsFoundOnTheWayAndBehindLinks) {
  const struct {
    const char* path;
    std::optional<const char*> link;  // relative to the base; absent for none
    bool needsRoot = false;
  } cases[] = {
      {"own", std::nullopt},
      {"open/inner", std::nullopt},
      {"to-own", std::nullopt},
      {"to-own/missing", std::nullopt},
      {"open/to-own", "open/to-own"},
      {"acl/to-own", "acl/to-own"},
      {"sticky/to-own", std::nullopt},
      {"to-open-link", "open/to-own"},
      {"their-link", "their-link", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    if (c.needsRoot && !asRoot()) {
      continue;
    }
    const auto link = linkOthersCanTurn(base() / c.path);
    if (c.link) {
      EXPECT_EQ(link, std::optional<fs::path>(base() / *c.link));
    } else {
      EXPECT_EQ(link, std::nullopt) << *link;
    }
  }
}

// Asked before a folder is made: the parts of its path that are there already.
TEST_F(FolderTrustTest, TheWayToAFolderNotYetMadeIsCheckedWhereItIsThere) {
  const struct {
    const char* path;
    std::optional<const char*> named;
    bool needsRoot = false;
  } cases[] = {
      {"own/new/newer", std::nullopt},
      {"open/new/newer", "open"},
      {"acl/new", "acl"},
      {"sticky/new", std::nullopt},
      {"open/to-own/new", "open/to-own"},
      {"their-link/new", "their-link", true},
      // Making it fails with the system's reason.
      {"file/new", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    if (c.needsRoot && !asRoot()) {
      continue;
    }
    const auto named = exposedWayTo(base() / c.path);
    if (c.named) {
      EXPECT_EQ(named, std::optional<fs::path>(base() / *c.named));
    } else {
      EXPECT_EQ(named, std::nullopt) << *named;
    }
    EXPECT_FALSE(fs::exists(base() / c.path));
  }
}

}  // namespace
}  // namespace quillfen
