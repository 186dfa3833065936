#pragma once

#import <AppKit/AppKit.h>

#include <memory>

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

// The launcher window, held strongly by its builder.
class MacWindow final : public WindowView {
 public:
  // `infoLabel` is the note that an engine note goes below.
  MacWindow(NSWindow* window, NSTextField* infoLabel) : window_(window), infoLabel_(infoLabel) {}
  // makeKeyAndOrderFront:, then the application to the front.
  void show() override;
  // The visible frame of the window's screen (the main screen before it is on one), in points.
  std::optional<PixelSize> workArea() override;
  // A wrapping label below the note, made at the first note; hidden while there is none.
  void showEngineNote(std::string_view text) override;

 private:
  NSWindow* window_;
  NSTextField* infoLabel_;
  NSTextField* engineLabel_ = nil;
};

// The window build, step by step, from the shared window description; `target` receives the
// three actions. Keeps the window it builds.
class MacWindowBuilder final : public WindowBuilder {
 public:
  MacWindowBuilder(id target, MacStatusLine& status, MacSizeChooser& sizePopup)
      : target_(target), status_(status), sizePopup_(sizePopup) {}
  WindowView& buildWindow(AppDelegate& controller) override;

 private:
  __weak id target_;
  MacStatusLine& status_;
  MacSizeChooser& sizePopup_;
  std::unique_ptr<MacWindow> built_;
};

}  // namespace quillfen::macos
