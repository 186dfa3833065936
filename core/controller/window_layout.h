#pragma once

#include <array>
#include <cstddef>

#include "core/base/message.h"

// The launcher window as every shell builds it: its size, its texts, its fonts, and its controls
// in rows from top to bottom with the gaps between them. Each shell turns this into its toolkit's
// own layout; lengths are in points (AppKit) or pixels at the default text size (GTK).
namespace quillfen::window_layout {

inline constexpr const char* kTitle = "Quillfen";
inline constexpr int kContentWidth = 480;
inline constexpr int kContentHeight = 220;

// Around the rows: above the first, on both sides of every row, and the least below the last.
inline constexpr int kTopMargin = 20;
inline constexpr int kSideMargin = 20;
inline constexpr int kBottomMargin = 16;
// What is left between the side margins for the status line and the note, whatever their texts.
inline constexpr int kRowWidth = kContentWidth - 2 * kSideMargin;

enum class Control { status, sizeLabel, sizePopup, playButton, stopButton, infoLabel };

// A row of one or two controls. The first one is at the leading margin, its top `gapAbove` below
// the bottom of the first control of the row above (the window's top edge for the first row); a
// lone control is stretched to the trailing margin and wraps there. A second control follows
// `gapBetween` after the first, centred vertically on it, and may stand out above and below it.
struct Row {
  Control first;
  int gapAbove;
  bool hasSecond = false;
  Control second = Control::status;
  int gapBetween = 0;
};

// In the order in which the controls are added to the window, which is also the order in which
// the keyboard and screen readers go through them.
inline constexpr std::array<Row, 4> kRows{{
    {Control::status, kTopMargin},
    {Control::sizeLabel, 16, true, Control::sizePopup, 10},
    {Control::playButton, 18, true, Control::stopButton, 10},
    {Control::infoLabel, 14},
}};

// The chooser is at least this wide, the titles of all its rows fitting in it.
inline constexpr int kSizePopupMinWidth = 200;

// A line about the emulator, below the note when there is one: a lone row like the note.
inline constexpr int kEngineNoteGap = 8;

// Font sizes; the caption is semibold, the note secondary (dimmed), the engine note is not.
inline constexpr double kStatusFontSize = 13;
inline constexpr double kCaptionFontSize = 13;
inline constexpr double kNoteFontSize = 11;

inline Message sizeLabelText() {
  // TRANSLATORS: the caption of the chooser of the game window's size (or fullscreen), not the
  // size of the monitor.
  return Message("Screen size");
}
inline Message playButtonText() {
  // TRANSLATORS: the button that starts the game (a verb: "play the game").
  return Message("Play");
}
inline Message stopButtonText() {
  // TRANSLATORS: the button that ends the emulator and with it the game; DOSBox is a name.
  return Message("Stop DOSBox");
}
inline Message infoLabelText() {
  return Message(
      // TRANSLATORS: a scaler is the emulator's way of enlarging the game's pixels; "forced" means
      // it is always used, whatever the game asks for.
      "Size uses a forced scaler so the game pixels enlarge with the window. Changing size "
      "restarts DOSBox.");
}

}  // namespace quillfen::window_layout
