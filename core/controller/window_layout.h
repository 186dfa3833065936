#pragma once

#include "core/base/message.h"
#include "core/base/product.h"

// The launcher window's measures, texts and fonts, which every shell builds it from, so that
// the two windows match. From top to bottom, in the order in which each shell adds them (which
// the keyboard and screen readers follow): the status line; the caption "Screen size" and the
// chooser beside it; Play and Stop beside it; the note; and, when there is one, a line about the
// emulator. Lengths are in points (AppKit) or pixels at the default text size (GTK).
namespace quillfen::window_layout {

inline constexpr const char* kTitle = product::kName;
inline constexpr int kContentWidth = 480;
inline constexpr int kContentHeight = 220;

// Above the status line, on both sides of every row, and the least below the last one.
inline constexpr int kTopMargin = 20;
inline constexpr int kSideMargin = 20;
inline constexpr int kBottomMargin = 16;
// What is left between the side margins for the status line and the note, whatever their texts:
// both are stretched to it and wrap there.
inline constexpr int kRowWidth = kContentWidth - 2 * kSideMargin;

// From the bottom of the status line to the top of the caption.
inline constexpr int kStatusToCaption = 16;
// From the caption's trailing edge to the chooser, which is centred vertically on the caption.
inline constexpr int kCaptionToChooser = 10;
// The chooser is at least this wide, the titles of all its rows fitting in it.
inline constexpr int kSizePopupMinWidth = 200;
// From the bottom of the caption (not of the chooser, which may stand out of it) to the top of
// Play.
inline constexpr int kCaptionToPlay = 18;
// From Play's trailing edge to Stop, which is centred vertically on Play.
inline constexpr int kPlayToStop = 10;
// From the bottom of Play to the top of the note.
inline constexpr int kPlayToNote = 14;
// From the bottom of the note to the top of the line about the emulator.
inline constexpr int kNoteToEngineNote = 8;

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
