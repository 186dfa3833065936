// The emulator's log on real files: each start's own, the two before it kept under older names,
// and no folder that anybody else could read or change.
#include "core/emulator/emulator_log.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <map>
#include <string>

#include "tests/support/test_support.h"

namespace quillfen {
namespace {

namespace fs = std::filesystem;
using testing::readFile;
using testing::TempFolder;
using testing::writeFile;

// What a folder holds: each entry's name and its contents, "-> target" for a link.
using Contents = std::map<std::string, std::string>;

Contents contentsOf(const fs::path& folder) {
  Contents contents;
  for (const auto& name : testing::entryNames(folder)) {
    const fs::path entry = folder / name;
    contents[name] =
        fs::is_symlink(entry) ? "-> " + fs::read_symlink(entry).string() : readFile(entry);
  }
  return contents;
}

void writeThrough(const EmulatorLog& log, const std::string& text) {
  ASSERT_EQ(::write(log.file.get(), text.data(), text.size()), static_cast<ssize_t>(text.size()));
}

class EmulatorLogTest : public ::testing::Test {
 protected:
  // As the state folder gives it: its parent not made yet.
  fs::path folder() const { return temp_.path() / "state home" / "Quillfen"; }

  TempFolder temp_;
};

// Each start moves the earlier logs one name down; a missing name is no fault, and nothing else
// in the folder is touched.
TEST_F(EmulatorLogTest, EachStartMovesTheEarlierLogsOneNameDown) {
  struct Case {
    const char* name;
    Contents before;
    Contents after;
  };
  const Case cases[] = {
      {"the first start", {}, {{"dosbox.log", ""}}},
      {"one earlier start", {{"dosbox.log", "a"}}, {{"dosbox.log", ""}, {"dosbox.1.log", "a"}}},
      {"three earlier starts: the oldest goes",
       {{"dosbox.log", "a"}, {"dosbox.1.log", "b"}, {"dosbox.2.log", "c"}},
       {{"dosbox.log", ""}, {"dosbox.1.log", "a"}, {"dosbox.2.log", "b"}}},
      {"only the one before last",
       {{"dosbox.1.log", "b"}},
       {{"dosbox.log", ""}, {"dosbox.2.log", "b"}}},
      {"a gap below the oldest, which stays",
       {{"dosbox.log", "a"}, {"dosbox.2.log", "c"}},
       {{"dosbox.log", ""}, {"dosbox.1.log", "a"}, {"dosbox.2.log", "c"}}},
      {"other files beside them",
       {{"dosbox.log", "a"}, {"dosbox.3.log", "d"}, {"notes.txt", "n"}, {"dosbox.log.1", "e"}},
       {{"dosbox.log", ""},
        {"dosbox.1.log", "a"},
        {"dosbox.3.log", "d"},
        {"notes.txt", "n"},
        {"dosbox.log.1", "e"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(folder().parent_path());
    fs::create_directories(folder());
    for (const auto& [name, text] : c.before) {
      writeFile(folder() / name, text);
    }
    fs::permissions(folder(), fs::perms::owner_all);
    const auto log = openEmulatorLog(folder());
    ASSERT_TRUE(log) << log.error().description();
    EXPECT_EQ(contentsOf(folder()), c.after);
    EXPECT_EQ(log.value().path, folder() / "dosbox.log");
  }
}

// Four starts on a folder that is not there yet: it is made the player's alone, each log is
// theirs alone, and what each start writes through its log is kept for the next two.
TEST_F(EmulatorLogTest, FourStartsKeepTheLastThreeForThePlayersEyesOnly) {
  for (int start = 1; start <= 4; ++start) {
    const auto log = openEmulatorLog(folder());
    ASSERT_TRUE(log) << log.error().description();
    EXPECT_EQ(readFile(log.value().path), "") << "start " << start;
    writeThrough(log.value(), "start " + std::to_string(start) + "\n");
    EXPECT_NE(::fcntl(log.value().file.get(), F_GETFD) & FD_CLOEXEC, 0)
        << "an emulator started meanwhile would keep the log open";
    struct stat status {};
    ASSERT_EQ(::stat(log.value().path.c_str(), &status), 0);
    EXPECT_EQ(log.value().device, status.st_dev);
    EXPECT_EQ(log.value().inode, status.st_ino);
  }
  EXPECT_EQ(contentsOf(folder()), (Contents{{"dosbox.log", "start 4\n"},
                                            {"dosbox.1.log", "start 3\n"},
                                            {"dosbox.2.log", "start 2\n"}}));
  EXPECT_EQ(fs::status(folder()).permissions(), fs::perms::owner_all);
  for (const auto& name : testing::entryNames(folder())) {
    EXPECT_EQ(fs::status(folder() / name).permissions(),
              fs::perms::owner_read | fs::perms::owner_write)
        << name;
  }
}

// A link at a log's name moves down as the link it is; what it leads to is never written,
// renamed or removed, also when the link itself drops out of the kept ones.
TEST_F(EmulatorLogTest, ALinkAtALogsNameMovesAsALinkAndWhatItLeadsToStays) {
  const fs::path victim = temp_.path() / "victim";
  const fs::path other = temp_.path() / "other";
  writeFile(victim, "the player's own file");
  writeFile(other, "another of theirs");
  fs::create_directories(folder());
  fs::permissions(folder(), fs::perms::owner_all);
  fs::create_symlink(victim, folder() / "dosbox.log");
  fs::create_symlink(other, folder() / "dosbox.1.log");

  auto log = openEmulatorLog(folder());
  ASSERT_TRUE(log) << log.error().description();
  writeThrough(log.value(), "new\n");
  EXPECT_EQ(contentsOf(folder()), (Contents{{"dosbox.log", "new\n"},
                                            {"dosbox.1.log", "-> " + victim.string()},
                                            {"dosbox.2.log", "-> " + other.string()}}));
  for (int start = 0; start < 2; ++start) {
    log = openEmulatorLog(folder());
    ASSERT_TRUE(log) << log.error().description();
  }
  EXPECT_EQ(contentsOf(folder()),
            (Contents{{"dosbox.log", ""}, {"dosbox.1.log", ""}, {"dosbox.2.log", "new\n"}}));
  EXPECT_EQ(readFile(victim), "the player's own file");
  EXPECT_EQ(readFile(other), "another of theirs");
}

// A folder that cannot be made, or that another user could read, change or swap, is not written
// to: refused with the reason, and nothing in it or beside it is moved or made.
TEST_F(EmulatorLogTest, AFolderThatCannotBeMadeOrOthersCouldChangeIsRefusedAndLeftAsItIs) {
  struct Case {
    const char* name;
    std::function<void()> arrange;
    std::string description;
  };
  const std::string folderText = folder().string();
  const std::string parentText = folder().parent_path().string();
  const std::string refused =
      "The log folder " + folderText + " belongs to another user or others may write to it";
  const auto withMode = [this](fs::perms mode) {
    return [this, mode] {
      writeFile(folder() / "dosbox.log", "a");
      fs::permissions(folder(), mode);
    };
  };
  const Case cases[] = {
      {"a folder a group with another member may write to",
       [&] {
         withMode(fs::perms(0770))();
         // nogroup, the primary group of nobody and others (only root may give a folder to it).
         EXPECT_EQ(::chown(folder().c_str(), ::geteuid(), 65534), 0) << std::strerror(errno);
       },
       refused},
      {"a folder that an ACL lets another user write to",
       [&] {
         withMode(fs::perms(0700))();
         EXPECT_TRUE(testing::setAcl(folder(), "u:65534:rwx"));
       },
       refused},
      {"a private folder in a state folder that an ACL lets another user write to",
       [&] {
         withMode(fs::perms(0700))();
         EXPECT_TRUE(testing::setAcl(folder().parent_path(), "u:65534:rwx"));
       },
       refused},
      {"a folder everybody may write to", withMode(fs::perms(0777)), refused},
      {"a sticky folder everybody may write to", withMode(fs::perms(01777)), refused},
      {"a private folder in one that everybody may write to",
       [&] {
         withMode(fs::perms(0700))();
         fs::permissions(folder().parent_path(), fs::perms(0777));
       },
       refused},
      {"a file where the folder goes",
       [&] {
         fs::remove_all(folder());
         writeFile(folder(), "a");
       },
       "Cannot write " + folderText + ": Not a directory"},
      {"a file where the folder's parent goes",
       [&] {
         fs::remove_all(folder().parent_path());
         writeFile(folder().parent_path(), "a");
       },
       "Cannot create folder " + parentText + ": Not a directory"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(folder().parent_path());
    fs::create_directories(folder());
    c.arrange();
    const auto before = fs::is_directory(folder()) ? contentsOf(folder()) : Contents{};
    const auto log = openEmulatorLog(folder());
    ASSERT_FALSE(log) << log.value().path;
    EXPECT_EQ(log.error().description(), c.description);
    if (fs::is_directory(folder())) {
      EXPECT_EQ(contentsOf(folder()), before);
    } else {
      EXPECT_EQ(readFile(fs::is_regular_file(folder()) ? folder() : folder().parent_path()), "a");
    }
  }
}

// Another user's folder: they could read what the game prints, or swap the log for a link.
TEST_F(EmulatorLogTest, AnotherUsersFolderIsRefusedAndLeftAsItIs) {
  if (::geteuid() != 0) {
    GTEST_SKIP() << "skipped: only root can give a folder to another user";
  }
  fs::create_directories(folder());
  fs::permissions(folder(), fs::perms::owner_all);
  writeFile(folder() / "dosbox.log", "theirs");
  ASSERT_EQ(::chown(folder().c_str(), 65534, 65534), 0) << std::strerror(errno);
  const auto log = openEmulatorLog(folder());
  ASSERT_FALSE(log) << log.value().path;
  EXPECT_EQ(log.error().description(), "The log folder " + folder().string() +
                                           " belongs to another user or others may write to it");
  EXPECT_EQ(contentsOf(folder()), (Contents{{"dosbox.log", "theirs"}}));
}

// The failure text names the log where it is by then: later starts move it to older names, and
// after the oldest it is gone. Only the file itself counts, never a link to it or a copy of it.
TEST_F(EmulatorLogTest, TheLogIsFoundWhereLaterStartsHaveMovedIt) {
  const auto whereNow = [](const EmulatorLog& log) {
    return currentLogPath(log.path, log.device, log.inode);
  };
  const auto first = openEmulatorLog(folder());
  ASSERT_TRUE(first) << first.error().description();
  EXPECT_EQ(whereNow(first.value()), folder() / "dosbox.log");
  for (const char* name : {"dosbox.1.log", "dosbox.2.log"}) {
    ASSERT_TRUE(openEmulatorLog(folder()));
    EXPECT_EQ(whereNow(first.value()), folder() / name);
  }
  const auto latest = openEmulatorLog(folder());
  ASSERT_TRUE(latest) << latest.error().description();
  EXPECT_EQ(whereNow(first.value()), std::nullopt) << "moved out of the kept ones";

  ASSERT_TRUE(openEmulatorLog(folder()));
  fs::remove(folder() / "dosbox.log");
  fs::create_symlink("dosbox.1.log", folder() / "dosbox.log");
  EXPECT_EQ(whereNow(latest.value()), folder() / "dosbox.1.log") << "a link at a newer name";
  fs::copy_file(folder() / "dosbox.1.log", folder() / "copy");
  fs::rename(folder() / "copy", folder() / "dosbox.1.log");
  EXPECT_EQ(whereNow(latest.value()), std::nullopt) << "a copy in its place";
}

}  // namespace
}  // namespace quillfen
