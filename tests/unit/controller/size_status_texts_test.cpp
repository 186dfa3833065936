// The status texts that name a size, byte for byte, windowed and fullscreen.
#include "core/controller/size_status_texts.h"

#include <gtest/gtest.h>

#include <string>

namespace quillfen {
namespace {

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
