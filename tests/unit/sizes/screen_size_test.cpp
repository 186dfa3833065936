#include "core/sizes/screen_size.h"

#include <gtest/gtest.h>

#include <limits>

#include "platform/linux/key_file_preferences.h"
#include "tests/support/test_support.h"

namespace quillfen {
namespace {

using testing::TempFolder;

TEST(SizeOptions, SixRowsByteForByte) {
  const auto& rows = sizeOptions();
  ASSERT_EQ(rows.size(), 6u);
  // Spelled in raw UTF-8 bytes so that a wrong code point cannot hide behind the same escape.
  const ScreenSizeOption expected[] = {
      {"1\xC3\x97 \xE2\x80\x94 640 \xC3\x97 480", "none", false, 1},
      {"2\xC3\x97 \xE2\x80\x94 1280 \xC3\x97 960", "normal2x forced", false, 2},
      {"3\xC3\x97 \xE2\x80\x94 1920 \xC3\x97 1440", "normal3x forced", false, 3},
      {"4\xC3\x97 \xE2\x80\x94 2560 \xC3\x97 1920", "normal4x forced", false, 4},
      {"5\xC3\x97 \xE2\x80\x94 3200 \xC3\x97 2400", "normal5x forced", false, 5},
      {"Fullscreen", "none", true, 0},
  };
  for (std::size_t i = 0; i < 6; ++i) {
    EXPECT_EQ(rows[i], expected[i]) << "row " << i;
  }
  const std::size_t windowedTitleBytes[] = {18, 19, 20, 20, 20};
  for (std::size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(rows[i].title.size(), windowedTitleBytes[i]) << "row " << i;
  }
}

TEST(FirstSize, TheLargestWindowedRowWhoseWindowFitsTheWorkArea) {
  struct Case {
    std::optional<PixelSize> workArea;
    std::int64_t expected;
  };
  const Case cases[] = {
      {std::nullopt, 3},
      {PixelSize{1366, 768}, 0},
      // Every mode of the game alike: 1280 × 960 at 2×, with no menu bar.
      {PixelSize{1920, 1080}, 1},
      // GNOME's work area on such a screen: less its 32-pixel top bar.
      {PixelSize{1920, 1048}, 1},
      {PixelSize{1920, 1200}, 1},
      {PixelSize{2560, 1440}, 1},
      {PixelSize{2560, 1600}, 2},
      {PixelSize{3840, 2160}, 3},
      {PixelSize{7680, 4320}, 4},
      // Nothing fits: the smallest row all the same, never fullscreen.
      {PixelSize{800, 500}, 0},
      {PixelSize{0, 0}, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(firstSizeIndex(c.workArea), c.expected)
        << (c.workArea
                ? std::to_string(c.workArea->width) + "x" + std::to_string(c.workArea->height)
                : "unknown");
  }
}

// DOSBox 0.74's fullscreen scales by a whole number only where a 640 × 480 picture (text mode too)
// then fills the screen's height exactly and fits its width; anywhere else OpenGL scales it.
TEST(FullscreenScaler, AWholeNumberOnlyWhereItFillsTheHeight) {
  struct Case {
    PixelSize screen;
    std::optional<std::string> expected;
  };
  const Case cases[] = {
      {{1280, 960}, "normal2x forced"},
      {{2560, 1440}, "normal3x forced"},
      {{1920, 1440}, "normal3x forced"},
      {{2560, 1920}, "normal4x forced"},
      {{3200, 2400}, "normal5x forced"},
      // Once is no scaling: OpenGL fills such a screen all the same.
      {{640, 480}, std::nullopt},
      // Too narrow for the picture at the height's factor.
      {{1900, 1440}, std::nullopt},
      // The common screens whose height no whole number fills.
      {{1920, 1080}, std::nullopt},
      {{3840, 2160}, std::nullopt},
      {{1366, 768}, std::nullopt},
      {{1920, 1200}, std::nullopt},
      // Beyond the emulator's largest scaler.
      {{3840, 2880}, std::nullopt},
      {{0, 0}, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(fullscreenScaler(c.screen), c.expected) << c.screen.width << "x" << c.screen.height;
  }
}

TEST(FirstSize, ARowFitsExactlyAtItsWindowsSize) {
  for (std::int64_t row = 1; row < 5; ++row) {
    const PixelSize window = emulatorWindowSize(row);
    EXPECT_EQ(firstSizeIndex(window), row);
    EXPECT_EQ(firstSizeIndex(PixelSize{window.width, window.height - 1}), row - 1);
    EXPECT_EQ(firstSizeIndex(PixelSize{window.width - 1, window.height}), row - 1);
  }
  // The measured windows of DOSBox-X (the picture alone, in every mode of the game) fit inside
  // ours with the frame.
  const PixelSize measured[] = {{640, 480}, {1280, 960}, {2560, 1920}};
  const std::int64_t rows[] = {0, 1, 3};
  for (std::size_t i = 0; i < std::size(measured); ++i) {
    EXPECT_GE(emulatorWindowSize(rows[i]).width, measured[i].width) << i;
    EXPECT_GE(emulatorWindowSize(rows[i]).height, measured[i].height) << i;
  }
}

class SavedChoice : public ::testing::Test {
 protected:
  std::filesystem::path file() const { return folder_.path() / "Quillfen" / "preferences.ini"; }
  void store(const std::string& rawValue) {
    testing::writeFile(file(), "[Preferences]\nqlf.game.screenScaleIndex=" + rawValue + "\n");
  }

  TempFolder folder_;
};

TEST_F(SavedChoice, OnlyAStoredRowIndexIsReadAndAnythingElseGivesTheDefaultRow) {
  struct Case {
    std::optional<std::string> stored;
    std::int64_t expected;
  };
  const Case cases[] = {
      {std::nullopt, 3},
      {"0", 0},
      {"5", 5},
      {"2", 2},
      {"6", 3},
      {"-1", 3},
      {std::to_string(std::numeric_limits<std::int64_t>::min()), 3},
      {std::to_string(std::numeric_limits<std::int64_t>::max()), 3},
      {"99999999999999999999999", 3},
      {"abc", 3},
      {"2.5", 3},
      {"", 3},
  };
  for (const auto& c : cases) {
    std::filesystem::remove(file());
    if (c.stored) {
      store(*c.stored);
    }
    linux_platform::KeyFilePreferences preferences(file());
    EXPECT_EQ(savedSizeIndex(preferences), c.expected) << (c.stored ? *c.stored : "(nothing)");
  }
}

TEST_F(SavedChoice, AStoredChoiceWinsOverTheScreenAndOnlyItsAbsenceAsksTheScreen) {
  const PixelSize small{1366, 768};
  linux_platform::KeyFilePreferences preferences(file());
  EXPECT_EQ(savedSizeIndex(preferences, small), 0);
  store("9");
  EXPECT_EQ(savedSizeIndex(preferences, small), 0);
  store("4");
  EXPECT_EQ(savedSizeIndex(preferences, small), 4);
  store("5");
  EXPECT_EQ(savedSizeIndex(preferences, small), 5);
}

TEST_F(SavedChoice, ReadAfreshAtEveryUse) {
  linux_platform::KeyFilePreferences preferences(file());
  EXPECT_EQ(savedSizeIndex(preferences), 3);
  store("1");
  EXPECT_EQ(savedSizeIndex(preferences), 1);
  store("4");
  EXPECT_EQ(savedSizeIndex(preferences), 4);
}

TEST_F(SavedChoice, StoringSavesAtOnceAndOnlyRowIndexes) {
  linux_platform::KeyFilePreferences preferences(file());
  EXPECT_TRUE(testing::storesAndSaves(preferences, 2));
  // Another reader of the same file sees it: it was written, not only held.
  EXPECT_EQ(savedSizeIndex(linux_platform::KeyFilePreferences(file())), 2);

  const std::string before = testing::readFile(file());
  for (std::int64_t outside : {std::int64_t{-1}, std::int64_t{6}, std::int64_t{1000}}) {
    EXPECT_FALSE(storeSizeIndex(preferences, outside).stored);
  }
  EXPECT_EQ(testing::readFile(file()), before);
  EXPECT_EQ(savedSizeIndex(preferences), 2);
}

}  // namespace
}  // namespace quillfen
