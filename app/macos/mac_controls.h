#pragma once

#import <AppKit/AppKit.h>

#include "core/controller/shell_interfaces.h"

namespace quillfen::macos {

// Every paragraph of `control` reads in the application's direction (the user's language's):
// AppKit's natural direction takes it from the text's first letter, which lays out a Hebrew
// sentence that begins with "DOSBox" or "Quillfen" left to right.
void readInTheApplicationsDirection(NSControl* control);

// The status line: a wrapping NSTextField label, so that a long text (a failure with a long path)
// takes more lines. Made empty; the controller gives it its first text.
class MacStatusLine final : public StatusLine {
 public:
  MacStatusLine();
  void setText(std::string_view text) override;
  NSTextField* label() const { return label_; }

 private:
  NSTextField* label_;
};

// The size chooser: an NSPopUpButton, a pop-up list (not pull-down), empty when made. Selecting
// from code sends no action, as AppKit does.
class MacSizeChooser final : public SizeChooser {
 public:
  MacSizeChooser();
  void addItem(std::string_view title) override;
  void selectItem(std::int64_t index) override;
  std::int64_t selectedIndex() const override;
  NSPopUpButton* popup() const { return popup_; }

 private:
  NSPopUpButton* popup_;
};

}  // namespace quillfen::macos
