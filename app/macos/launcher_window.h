#pragma once

#import <AppKit/AppKit.h>

#include "app/macos/mac_controls.h"
#include "core/base/message.h"
#include "core/controller/shell_interfaces.h"

namespace quillfen::macos {

// The launcher window, built in code from the shared measures: the status line, the caption and
// the chooser beside it, Play and Stop beside it, and the note, one below the other, placed by
// layout constraints. The status line and the chooser are the shell's; the window holds the
// other controls. The shell connects the controls to the controller's actions.
class MacWindow final : public WindowView {
 public:
  // Its texts come from `translator`. Not shown yet.
  MacWindow(MacStatusLine& status, MacSizeChooser& sizePopup, const Translator& translator);
  MacWindow(const MacWindow&) = delete;
  MacWindow& operator=(const MacWindow&) = delete;

  // makeKeyAndOrderFront:, then the application to the front.
  void show() override;
  // The visible frame of the window's screen (the main screen before it is on one), in points.
  std::optional<PixelSize> workArea() override;
  // A wrapping label below the note, made at the first note; hidden while there is none.
  void showEngineNote(std::string_view text) override;

  NSButton* playButton() const { return playButton_; }
  NSButton* stopButton() const { return stopButton_; }

 private:
  NSWindow* window_;
  NSButton* playButton_;
  NSButton* stopButton_;
  NSTextField* infoLabel_;
  NSTextField* engineLabel_ = nil;
};

}  // namespace quillfen::macos
