#include "core/controller/size_status_texts.h"

namespace quillfen {

std::string chooserTitle(const ScreenSizeOption& row, const Translator& translator) {
  // TRANSLATORS: the size chooser's row that runs the game fullscreen, at the desktop's size.
  return row.fullscreen ? Message("Fullscreen").in(translator) : row.title;
}

Message runningText(const ScreenSizeOption& row) {
  if (row.fullscreen) {
    // TRANSLATORS: the game runs fullscreen, at the desktop's own resolution.
    return Message("Running at fullscreen (desktop) \u2014 play in the game window.");
  }
  // TRANSLATORS: {size} is a windowed size's title, such as "2× — 1280 × 960".
  return Message("Running at {size} \u2014 play in the game window.").with("size", row.title);
}

Message applyingText(const ScreenSizeOption& row) {
  if (row.fullscreen) {
    // TRANSLATORS: the game is restarted fullscreen, at the desktop's own resolution.
    return Message("Applying fullscreen (desktop) \u2014 restarting DOSBox\u2026");
  }
  // TRANSLATORS: {size} is a windowed size's title, such as "2× — 1280 × 960".
  return Message("Applying {size} \u2014 restarting DOSBox\u2026").with("size", row.title);
}

Message runningUnsavedText(const ScreenSizeOption& row, std::string reason) {
  if (row.fullscreen) {
    return Message(
               // TRANSLATORS: the game runs fullscreen; {reason} is why the choice could not be
               // saved, such as "Cannot write …/preferences.ini: Permission denied".
               "Running at fullscreen (desktop) \u2014 play in the game window. The size could "
               "not be saved: {reason}.")
        .with("reason", std::move(reason));
  }
  return Message(
             // TRANSLATORS: {size} is a windowed size's title, such as "2× — 1280 × 960";
             // {reason} is why the choice could not be saved, such as "Cannot write
             // …/preferences.ini: Permission denied".
             "Running at {size} \u2014 play in the game window. The size could not be saved: "
             "{reason}.")
      .with("size", row.title)
      .with("reason", std::move(reason));
}

Message setUnsavedText(const ScreenSizeOption& row, std::string reason) {
  if (row.fullscreen) {
    return Message(
               // TRANSLATORS: the choice holds until the launcher quits; {reason} is why it
               // could not be saved, such as "Cannot write …: Permission denied". "Play" is the
               // button that starts the game.
               "Screen size set to fullscreen (desktop) for this run; it could not be saved: "
               "{reason}. Click Play when ready.")
        .with("reason", std::move(reason));
  }
  return Message(
             // TRANSLATORS: the choice holds until the launcher quits. {size} is a windowed
             // size's title, such as "2× — 1280 × 960"; {reason} is why it could not be saved,
             // such as "Cannot write …: Permission denied". "Play" is the button that starts
             // the game.
             "Screen size set to {size} for this run; it could not be saved: {reason}. Click "
             "Play when ready.")
      .with("size", row.title)
      .with("reason", std::move(reason));
}

Message setText(const ScreenSizeOption& row) {
  if (row.fullscreen) {
    // TRANSLATORS: "Play" is the button that starts the game.
    return Message("Screen size set to fullscreen (desktop). Click Play when ready.");
  }
  // TRANSLATORS: {size} is a windowed size's title, such as "2× — 1280 × 960". "Play" is the
  // button that starts the game.
  return Message("Screen size set to {size}. Click Play when ready.").with("size", row.title);
}

}  // namespace quillfen
