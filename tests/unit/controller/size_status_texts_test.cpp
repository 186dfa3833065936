// The status texts that name a size, byte for byte, windowed and fullscreen.
#include "core/controller/size_status_texts.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/status_texts.h"

namespace quillfen {
namespace {

using testing::statusTitle;

// The tests' name for each size is the one that the running text puts in its place: a windowed
// row's title, "fullscreen (desktop)" for fullscreen, by the flag rather than by the row.
TEST(SizeStatusTexts, EachSizeIsNamedByItsTitleAndFullscreenByItsDesktopMode) {
  const auto& rows = sizeOptions();
  EXPECT_EQ(statusTitle(rows[5]), "fullscreen (desktop)");
  for (std::size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(statusTitle(rows[i]), rows[i].title);
  }
  EXPECT_EQ(statusTitle(rows[0]), "1\xC3\x97 \xE2\x80\x94 640 \xC3\x97 480");
  EXPECT_EQ((statusTitle(ScreenSizeOption{"Anything", "normal2x forced", true})),
            "fullscreen (desktop)");
  for (const auto& row : rows) {
    EXPECT_EQ(runningText(row).in(untranslated()),
              "Running at " + statusTitle(row) + " \xE2\x80\x94 play in the game window.")
        << row.title;
  }
}

// A size that holds but could not be saved: the whole sentence with the reason in it, for a
// window and for fullscreen, while the game runs and while it does not.
TEST(SizeStatusTexts, AnUnsavedSizeIsToldWithItsReasonInAWholeSentence) {
  const std::string reason =
      "Cannot write /home/ann/.config/Quillfen/preferences.ini: Permission denied";
  const auto& window = sizeOptions()[1];
  const auto& fullscreen = sizeOptions()[5];
  struct Case {
    const char* name;
    Message text;
    std::string expected;
  };
  const Case cases[] = {
      {"a window, running", runningUnsavedText(window, reason),
       "Running at 2\xC3\x97 \xE2\x80\x94 1280 \xC3\x97 960 \xE2\x80\x94 play in the game window. "
       "The size could not be saved: Cannot write /home/ann/.config/Quillfen/preferences.ini: "
       "Permission denied."},
      {"fullscreen, running", runningUnsavedText(fullscreen, reason),
       "Running at fullscreen (desktop) \xE2\x80\x94 play in the game window. The size could not "
       "be saved: Cannot write /home/ann/.config/Quillfen/preferences.ini: Permission denied."},
      {"a window, not running", setUnsavedText(window, reason),
       "Screen size set to 2\xC3\x97 \xE2\x80\x94 1280 \xC3\x97 960 for this run; it could not be "
       "saved: Cannot write /home/ann/.config/Quillfen/preferences.ini: Permission denied. Click "
       "Play when ready."},
      {"fullscreen, not running", setUnsavedText(fullscreen, reason),
       "Screen size set to fullscreen (desktop) for this run; it could not be saved: Cannot write "
       "/home/ann/.config/Quillfen/preferences.ini: Permission denied. Click Play when ready."},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.text.in(untranslated()), c.expected) << c.name;
  }
}

}  // namespace
}  // namespace quillfen
