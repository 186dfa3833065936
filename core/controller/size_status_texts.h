#pragma once

#include <string>

#include "core/base/message.h"
#include "core/sizes/screen_size.h"

namespace quillfen {

// The texts that name a size. Each is a whole sentence for a windowed size and another for
// fullscreen, since languages say the two differently ("in der Größe 2×" but "im Vollbild");
// in English the fullscreen sentences read as the windowed ones with "fullscreen (desktop)".

// The row's caption in the chooser: a windowed size's title as it is (digits and signs), the
// fullscreen row's in the user's language.
std::string chooserTitle(const ScreenSizeOption& row, const Translator& translator);

Message runningText(const ScreenSizeOption& row);
Message applyingText(const ScreenSizeOption& row);
// While running: the size runs, but the choice could not be saved for `reason`.
Message runningUnsavedText(const ScreenSizeOption& row, std::string reason);
// Nothing runs: the size holds for this run, but could not be saved for `reason`.
Message setUnsavedText(const ScreenSizeOption& row, std::string reason);
Message setText(const ScreenSizeOption& row);

}  // namespace quillfen
