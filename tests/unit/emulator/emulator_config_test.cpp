/*
 * Checks the emulator's configuration twice over: as text, byte for byte, and as a file on disk.
 * The text tests fill kTemplate through expectedText and compare it whole with what
 * emulatorConfigText returns for a size row and the paths from pathsIn. The WriteConfTest cases
 * call writeConf on a real folder tree under a temporary folder and work out the expected paths
 * with the same pathsIn. They also list the support folder, so a leftover file fails them. A
 * change to the layout has to be made in kTemplate, in its line count and in the line indexes of
 * the fullscreen scaler test together.
 */
#include "core/emulator/emulator_config.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <cstring>

#include "core/base/launcher_error.h"
#include "platform/linux/executable_bundle.h"
#include "platform/linux/xdg_folders.h"
#include "tests/support/test_support.h"

namespace quillfen {
namespace {

namespace fs = std::filesystem;
using testing::readFile;
using testing::TempFolder;
using testing::writeFile;

// The whole file, as the emulator must get it; the seven values are filled in per case.
constexpr std::string_view kTemplate =
    "[sdl]\n"
    "fullscreen=@FULLSCREEN@\n"
    "fulldouble=false\n"
    "fullresolution=desktop\n"
    "output=surface\n"
    "windowresolution=original\n"
    "windowposition=@POSITION@\n"
    "showbasic=false\n"
    "autolock=false\n"
    "sensitivity=100\n"
    "showmenu=true\n"
    "dpi aware=false\n"
    "mapperfile=@MAPPER@\n"
    "\n"
    "[render]\n"
    "aspect=true\n"
    "doublescan=false\n"
    "scaler=@SCALER@\n"
    "autofit=true\n"
    "char9=false\n"
    "\n"
    "[cpu]\n"
    "core=auto\n"
    "cputype=auto\n"
    "cycles=max\n"
    "\n"
    "[mixer]\n"
    "nosound=false\n"
    "rate=44100\n"
    "\n"
    "[midi]\n"
    "mpu401=intelligent\n"
    "mididevice=@MIDIDEVICE@\n"
    "midiconfig=@MIDICONFIG@\n"
    "\n"
    "[sblaster]\n"
    "sbtype=sb16\n"
    "sbbase=220\n"
    "irq=7\n"
    "dma=1\n"
    "hdma=5\n"
    "sbmixer=true\n"
    "oplmode=auto\n"
    "oplemu=default\n"
    "oplrate=44100\n"
    "\n"
    "[dos]\n"
    "xms=true\n"
    "ems=true\n"
    "umb=true\n"
    "log console=false\n"
    "\n"
    "[dosbox]\n"
    "title=Quillfen\n"
    "fastbioslogo=true\n"
    "startbanner=false\n"
    "quit warning=false\n"
    "saveremark=false\n"
    "captures=@CAPTURES@\n"
    "\n"
    "[autoexec]\n"
    "@echo off\n"
    "mount c \"@GAME@\" >NUL\n"
    "mount -t overlay c \"@OVERLAY@\" >NUL\n"
    "c:\n"
    "QLF.BAT";

// Paths as a support folder and an install would give them.
ConfigPaths pathsIn(const fs::path& support, const fs::path& game) {
  // The sound font is left unset, so the expected MIDI lines are "mididevice=default" and an empty
  // "midiconfig=".
  return {support / "mapper-qlf.map", support / "captures", {game, support / "drive-c"}};
}

// Builds the expected file from the template. The default position "-" gives "windowposition=-",
// the line for a window that the launcher does not place.
std::string expectedText(std::string_view fullscreen, std::string_view scaler,
                         const ConfigPaths& paths, std::string_view position = "-") {
  std::string text(kTemplate);
  const std::pair<std::string_view, std::string_view> values[] = {
      {"@FULLSCREEN@", fullscreen},
      {"@POSITION@", position},
      {"@MAPPER@", paths.mapperFile.native()},
      {"@SCALER@", scaler},
      {"@MIDIDEVICE@", paths.soundFont ? "synth" : "default"},
      {"@MIDICONFIG@", paths.soundFont ? paths.soundFont->native() : ""},
      {"@CAPTURES@", paths.capturesFolder.native()},
      {"@GAME@", paths.driveC.game.native()},
      {"@OVERLAY@", paths.driveC.overlay.native()}};
  for (const auto& [placeholder, value] : values) {
    // Replaces the first occurrence only, so each placeholder may stand once in the template. If
    // one is missing, find gives npos and replace throws std::out_of_range, which fails the test
    // instead of passing over the gap.
    text.replace(text.find(placeholder), placeholder.size(), value);
  }
  return text;
}

// Splits at line feeds and keeps empty lines, which the layout test needs: "a\n\nb" gives "a", ""
// and "b". An empty text gives one empty line, and a text that ends in a line feed gives an empty
// last one.
std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> result;
  std::string::size_type start = 0;
  for (;;) {
    const auto end = text.find('\n', start);
    // For the last line end is npos, so the count is far too large; substr cuts it to what is left
    // of the text.
    result.push_back(text.substr(start, end - start));
    if (end == std::string::npos) {
      return result;
    }
    start = end + 1;
  }
}

// Tests the template rather than the launcher: a slip in the hand-written text would otherwise
// show only as a long mismatch in the tests that compare with it.
TEST(EmulatorConfigText, TemplateHasTheFixedLayout) {
  const auto all = lines(std::string(kTemplate));
  // The last line, QLF.BAT, has no line feed after it; with one, the count would be 67.
  EXPECT_EQ(all.size(), 66u);
  std::vector<std::string> sections;
  for (std::size_t i = 0; i < all.size(); ++i) {
    if (!all[i].empty() && all[i].front() == '[') {
      sections.push_back(all[i]);
      // The first section stands at index 0, and i - 1 would wrap round to a huge index there.
      if (i > 0) {
        EXPECT_EQ(all[i - 1], "") << "before " << all[i];
      }
    } else if (all[i].empty()) {
      // Has to be an ASSERT: for an empty last line the next check would read past the end of the
      // vector.
      ASSERT_LT(i + 1, all.size());
      EXPECT_EQ(all[i + 1].front(), '[') << "empty line " << i + 1 << " not before a section";
    }
  }
  // The order is checked too, with [autoexec] last, so that the mounts and the start of the game
  // end the file.
  EXPECT_EQ(sections, (std::vector<std::string>{"[sdl]", "[render]", "[cpu]", "[mixer]", "[midi]",
                                                "[sblaster]", "[dos]", "[dosbox]", "[autoexec]"}));
}

TEST(EmulatorConfigText, ByteForByteForWindowedDefaultAndFullscreenRows) {
  const auto paths = pathsIn("/home/ann/.local/share/Application Support/Quillfen",
                             "/opt/Quill Fen/share/quillfen/dos");
  struct Case {
    std::size_t row;
    std::string_view fullscreen;
    std::string_view scaler;
  };
  // Row 0 is the window without scaling, rows 1 and 3 have a forced scaler, and row 5 is
  // fullscreen with none.
  for (const Case& c : {Case{0, "false", "none"}, Case{1, "false", "normal2x forced"},
                        Case{3, "false", "normal4x forced"}, Case{5, "true", "none"}}) {
    const auto text = emulatorConfigText(sizeOptions()[c.row], paths);
    // Stops the test here, since the next line takes the value that a refused configuration does
    // not have.
    ASSERT_TRUE(text) << c.row;
    EXPECT_EQ(text.value(), expectedText(c.fullscreen, c.scaler, paths)) << "row " << c.row;
  }
}

// A path is put in as it is, even one that looks like a slot of the file: braces are letters.
TEST(EmulatorConfigText, BracesInAPathAreKeptAsTheyAre) {
  // The support path brings "{overlay}" into the mapper line, above the mount lines. Filling the
  // slots one after another by searching the text already filled could take it for a slot; the
  // lone "{" and the doubled "}" try unpaired braces.
  const auto paths = pathsIn("/home/{overlay}/.local/share/Quillfen{", "/opt/{game}}/dos");
  const auto text = emulatorConfigText(sizeOptions()[3], paths);
  ASSERT_TRUE(text);
  EXPECT_EQ(text.value(), expectedText("false", "normal4x forced", paths));
  EXPECT_NE(text.value().find("mount c \"/opt/{game}}/dos\" >NUL\n"), std::string::npos);
}

// Where the launcher knows the screen, it places a windowed row's window itself; a fullscreen
// one, or one on an unknown screen or at a place the emulator cannot take, is left to DOSBox-X.
TEST(EmulatorConfigText, TheWindowPositionOfWindowedRowsWhereItIsKnown) {
  const auto paths = pathsIn("/s", "/g");
  struct Case {
    std::size_t row;
    std::optional<PixelPoint> position;
    std::string_view line;
  };
  // A position of 0,0 is a real place and must not be taken for an unknown one. One negative
  // coordinate, on either axis, is enough for "-", and a fullscreen row gets "-" even with a
  // usable position.
  for (const Case& c : {Case{1, PixelPoint{312, 19}, "312,19"}, Case{0, PixelPoint{0, 0}, "0,0"},
                        Case{3, std::nullopt, "-"}, Case{5, PixelPoint{312, 19}, "-"},
                        Case{1, PixelPoint{-1, 19}, "-"}, Case{1, PixelPoint{312, -2}, "-"}}) {
    const auto& option = sizeOptions()[c.row];
    const auto text = emulatorConfigText(option, paths, c.position);
    ASSERT_TRUE(text) << c.row;
    EXPECT_EQ(text.value(), expectedText(option.fullscreen ? "true" : "false",
                                         option.fullscreen ? "none" : option.scaler, paths, c.line))
        << "row " << c.row << ", " << c.line;
  }
}

// Fullscreen scales by OpenGL with scaler none, or by the whole-number scaler of its start.
TEST(EmulatorConfigText, FullscreenGetsNoneOrItsWholeNumberScaler) {
  for (const std::string scaler : {"none", "normal3x forced"}) {
    // The option is made by hand, since a whole-number scaler for fullscreen is chosen at the
    // start and is not what row 5 of sizeOptions() holds.
    const auto text = emulatorConfigText({"Fullscreen", scaler, true}, pathsIn("/s", "/g"));
    ASSERT_TRUE(text);
    EXPECT_EQ(lines(text.value())[17], "scaler=" + scaler);
    EXPECT_EQ(lines(text.value())[1], "fullscreen=true");
  }
}

// A line feed or carriage return in a path would end its line and turn the rest into settings or
// commands of its own. A double quote matters only in the two mount commands, where it would close
// the quoted path early.
TEST(EmulatorConfigText, PathsThatWouldBreakTheFileAreRefused) {
  struct Case {
    const char* name;
    ConfigPaths paths;
    bool accepted;
  };
  const ConfigPaths plain = pathsIn("/s", "/g/dos");
  // Copies the accepted paths and changes only what the case names, so a refusal can come from
  // that change alone.
  const auto with = [&plain](auto change) {
    ConfigPaths paths = plain;
    change(paths);
    return paths;
  };
  const Case cases[] = {
      {"spaces and non-ASCII letters", pathsIn("/home/Zoë Å/Quillfen", "/srv/Ünïcode games/dos"),
       true},
      {"a quote in the unquoted host paths", with([](ConfigPaths& p) {
         // These two values stand unquoted in the file, so a quote in them is an ordinary letter
         // and the file is still made.
         p.mapperFile = "/home/a\"b/m.map";
         p.capturesFolder = "/home/a\"b/captures";
       }),
       true},
      {"line feed in the game path", with([](ConfigPaths& p) { p.driveC.game = "/g\nc:\n/dos"; }),
       false},
      {"carriage return in the game path", with([](ConfigPaths& p) { p.driveC.game = "/g\r/dos"; }),
       false},
      {"line feed in the overlay path",
       with([](ConfigPaths& p) { p.driveC.overlay = "/s\nformat c:"; }), false},
      {"line feed in the mapper path",
       with([](ConfigPaths& p) { p.mapperFile = "/x\n[autoexec]\n/m.map"; }), false},
      {"carriage return in the mapper path", with([](ConfigPaths& p) { p.mapperFile = "/x\r/m"; }),
       false},
      {"line feed in the captures path",
       with([](ConfigPaths& p) { p.capturesFolder = "/x\n[autoexec]\n/c"; }), false},
      {"double quote in the game path",
       with([](ConfigPaths& p) { p.driveC.game = "/g\" /other/dos"; }), false},
      {"double quote in the overlay path",
       with([](ConfigPaths& p) { p.driveC.overlay = "/s\" /elsewhere"; }), false},
  };
  for (const auto& c : cases) {
    const auto text = emulatorConfigText(sizeOptions()[3], c.paths);
    EXPECT_EQ(text.has_value(), c.accepted) << c.name;
    // The separate check has to give the same answer as the making of the text, so a caller that
    // asks it first is not refused later for the same paths.
    EXPECT_EQ(checkConfigPaths(c.paths).has_value(), c.accepted) << c.name;
    if (c.accepted) {
      EXPECT_EQ(text.value(), expectedText("false", "normal4x forced", c.paths)) << c.name;
    } else {
      EXPECT_EQ(text.error().code, LauncherErrorCode::unsupportedPath) << c.name;
      // The description names no path of the user's system.
      EXPECT_EQ(text.error().description().find('/'), std::string::npos) << c.name;
    }
  }
}

// Gives writeConf an install and a user's data folder, both with blanks in their names, under one
// temporary folder.
class WriteConfTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Both variables point into the temporary folder, so the support folder is looked for there
    // and not in the home of whoever runs the tests.
    environment_.set("HOME", (root() / "home").string());
    environment_.set("XDG_DATA_HOME", (root() / "my data").string());
    // Without this file writeConf stops with missingStartFile before it writes anything.
    writeFile(gameFolder() / "QLF.BAT", "@echo off\r\n");
  }
  const fs::path& root() const { return folder_.path(); }
  fs::path gameFolder() const { return root() / "Quill Fen" / "share" / "quillfen" / "dos"; }
  fs::path supportFolder() const { return root() / "my data" / "Quillfen"; }
  fs::path configFile() const { return supportFolder() / "dosbox-x.conf"; }
  // The program file itself is never made; its path is enough to find the game folder. From "Quill
  // Fen/bin/quillfen" the launcher gets to "Quill Fen/share/quillfen/dos".
  Result<fs::path> write(std::size_t row) const {
    return writeConf(sizeOptions()[row],
                     linux_platform::ExecutableBundle(root() / "Quill Fen" / "bin" / "quillfen"),
                     linux_platform::XdgUserFolders());
  }
  std::string expectedFor(std::string_view fullscreen, std::string_view scaler) const {
    return expectedText(fullscreen, scaler, pathsIn(supportFolder(), gameFolder()));
  }
  std::vector<std::string> supportEntries() const { return testing::entryNames(supportFolder()); }

  TempFolder folder_;
  testing::ScopedEnvironment environment_;
};

TEST_F(WriteConfTest, WritesTheWholeFileIntoTheSupportFolder) {
  const auto written = write(3);
  ASSERT_TRUE(written);
  EXPECT_EQ(written.value(), configFile());
  EXPECT_EQ(readFile(configFile()), expectedFor("false", "normal4x forced"));
  // The exact list shows both the three folders made along with the file and that no temporary
  // file stays behind.
  EXPECT_EQ(supportEntries(),
            (std::vector<std::string>{"captures", "dosbox-x.conf", "drive-c", "save"}));
}

TEST_F(WriteConfTest, ASecondWriteReplacesTheFirstWhole) {
  // Far longer than any configuration here, so writing over it without cutting it would leave a
  // tail of '#'. The text for row 5 is also shorter than the one for row 1, which tries the same
  // between two real files.
  writeFile(configFile(), std::string(10000, '#'));
  ASSERT_TRUE(write(1));
  ASSERT_TRUE(write(5));
  EXPECT_EQ(readFile(configFile()), expectedFor("true", "none"));
  EXPECT_EQ(supportEntries(),
            (std::vector<std::string>{"captures", "dosbox-x.conf", "drive-c", "save"}));
}

TEST_F(WriteConfTest, AMissingStartFileIsReportedBeforeAnyFolderIsMade) {
  fs::remove(gameFolder() / "QLF.BAT");
  const auto written = write(3);
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error().code, LauncherErrorCode::missingStartFile);
  EXPECT_EQ(written.error().description(), "Missing " + (gameFolder() / "QLF.BAT").string());
  // Looks at the parent of the support folder, so it also catches a start that made only the outer
  // folder.
  EXPECT_FALSE(fs::exists(root() / "my data"));
}

TEST_F(WriteConfTest, AnUnsupportedPathWritesNoFile) {
  // The double quote is in the install's path, which ends up inside the quotes of the first mount
  // command.
  const fs::path odd = root() / "odd\"name" / "share" / "quillfen" / "dos";
  // An empty start file is enough: it only has to exist, so that the refusal comes from the path.
  writeFile(odd / "QLF.BAT", "");
  writeFile(configFile(), "earlier");
  const auto written = writeConf(
      sizeOptions()[3], linux_platform::ExecutableBundle(odd / ".." / ".." / ".." / "bin" / "q"),
      linux_platform::XdgUserFolders());
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error().code, LauncherErrorCode::unsupportedPath);
  EXPECT_EQ(readFile(configFile()), "earlier");
  // The test made only the configuration file, so the other three entries come from writeConf:
  // unlike a missing start file, a refused path is found after the folders are made.
  EXPECT_EQ(supportEntries(),
            (std::vector<std::string>{"captures", "dosbox-x.conf", "drive-c", "save"}));
}

// As root, permissions stop nothing; a file-size limit makes the write itself fail.
class FileSizeLimit {
 public:
  // Lowers the limit for the whole process while the object lives, so its scope should hold
  // nothing but the write under test.
  explicit FileSizeLimit(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &saved_);
    // By default SIGXFSZ ends the process. Ignored, it lets the write return EFBIG, which the
    // launcher can report.
    previousHandler_ = ::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = saved_;
    // Only the soft limit goes down. The hard one stays, so the destructor can raise the soft
    // limit again even without root's rights.
    limit.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &limit);
  }
  // A copy would put the old limit and handler back a second time, perhaps while the other object
  // still needs its own.
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &saved_);
    ::signal(SIGXFSZ, previousHandler_);
  }

 private:
  rlimit saved_{};
  void (*previousHandler_)(int) = nullptr;
};

TEST_F(WriteConfTest, AFailedWriteLeavesTheEarlierFileAndNoTemporary) {
  ASSERT_TRUE(write(0));
  const std::string earlier = readFile(configFile());
  // Starts as an error so that it can be declared outside the block and assigned inside it.
  Result<fs::path> written = Error{};
  {
    // 100 bytes are fewer than any configuration has, so the write breaks off. The block ends the
    // limit before the checks, whose own output could go to a file.
    FileSizeLimit limit(100);
    written = write(4);
  }
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error().code, std::errc::file_too_large);
  // The message names the configuration file that the user knows, not a temporary one, followed by
  // the system's own reason.
  EXPECT_EQ(written.error().description(),
            "Cannot write " + configFile().string() + ": " + strerror(EFBIG));
  // The earlier text being whole shows that the new one was not written straight over it.
  EXPECT_EQ(readFile(configFile()), earlier);
  EXPECT_EQ(supportEntries(),
            (std::vector<std::string>{"captures", "dosbox-x.conf", "drive-c", "save"}));
}

}  // namespace
}  // namespace quillfen
