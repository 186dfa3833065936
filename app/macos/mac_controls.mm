#include "app/macos/mac_controls.h"

#include <string>

#include "core/controller/window_layout.h"
#include "platform/macos/ns_string.h"

namespace quillfen::macos {

namespace layout = window_layout;
using macos_platform::toNSString;

namespace {

NSWritingDirection applicationsWritingDirection() {
  return [NSApp userInterfaceLayoutDirection] == NSUserInterfaceLayoutDirectionRightToLeft
             ? NSWritingDirectionRightToLeft
             : NSWritingDirectionLeftToRight;
}

}  // namespace

void readInTheApplicationsDirection(NSControl* control) {
  [control setBaseWritingDirection:applicationsWritingDirection()];
}

MacStatusLine::MacStatusLine() : label_([NSTextField wrappingLabelWithString:@""]) {}

MacSizeChooser::MacSizeChooser()
    : popup_([[NSPopUpButton alloc] initWithFrame:NSZeroRect pullsDown:NO]) {}

void MacStatusLine::setText(std::string_view text) {
  [label_ setStringValue:toNSString(text)];
}

void MacSizeChooser::addItem(std::string_view title) {
  NSString* plain = toNSString(title);
  [popup_ addItemWithTitle:plain];
  // The row reads in the application's direction; its title is isolated in it, so that one of
  // digits and signs keeps its own order ("4× — 2560 × 1920", never "1920 × 2560 — ×4" in a
  // right-to-left row) and one of words its letters'.
  NSMutableParagraphStyle* paragraph = [[NSMutableParagraphStyle alloc] init];
  [paragraph setBaseWritingDirection:applicationsWritingDirection()];
  NSString* isolated = [NSString stringWithFormat:@"\u2068%@\u2069", plain];
  [[popup_ lastItem]
      setAttributedTitle:[[NSAttributedString alloc]
                             initWithString:isolated
                                 attributes:@{NSParagraphStyleAttributeName : paragraph}]];
}

void MacSizeChooser::selectItem(std::int64_t index) {
  [popup_ selectItemAtIndex:static_cast<NSInteger>(index)];
}

std::int64_t MacSizeChooser::selectedIndex() const {
  return static_cast<std::int64_t>([popup_ indexOfSelectedItem]);
}

std::optional<PixelSize> MacWindow::workArea() {
  NSScreen* screen = window_.screen != nil ? window_.screen : [NSScreen mainScreen];
  if (screen == nil) {
    return std::nullopt;
  }
  // DOSBox-X sizes its window in points (it is not DPI aware), as the visible frame is given.
  const NSRect visible = screen.visibleFrame;
  return PixelSize{static_cast<std::int64_t>(visible.size.width),
                   static_cast<std::int64_t>(visible.size.height)};
}

void MacWindow::showEngineNote(std::string_view text) {
  if (engineLabel_ == nil) {
    if (text.empty()) {
      return;
    }
    NSView* root = [window_ contentView];
    engineLabel_ = [NSTextField wrappingLabelWithString:@""];
    [engineLabel_ setFont:[NSFont systemFontOfSize:layout::kNoteFontSize]];
    [engineLabel_ setPreferredMaxLayoutWidth:layout::kRowWidth];
    readInTheApplicationsDirection(engineLabel_);
    [engineLabel_ setTranslatesAutoresizingMaskIntoConstraints:NO];
    [root addSubview:engineLabel_];
    [NSLayoutConstraint activateConstraints:@[
      [engineLabel_.topAnchor constraintEqualToAnchor:infoLabel_.bottomAnchor
                                             constant:layout::kEngineNoteGap],
      [engineLabel_.leadingAnchor constraintEqualToAnchor:root.leadingAnchor
                                                 constant:layout::kSideMargin],
      [engineLabel_.trailingAnchor constraintEqualToAnchor:root.trailingAnchor
                                                  constant:-layout::kSideMargin],
      [engineLabel_.bottomAnchor constraintLessThanOrEqualToAnchor:root.bottomAnchor
                                                          constant:-layout::kBottomMargin],
    ]];
  }
  [engineLabel_ setStringValue:toNSString(text)];
  [engineLabel_ setHidden:text.empty()];
}

void MacWindow::show() {
  [window_ makeKeyAndOrderFront:nil];
  // Deprecated from macOS 14 in favour of -activate, which does not exist before it; the
  // minimum system version is 11.
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wdeprecated-declarations"
  [NSApp activateIgnoringOtherApps:YES];
#pragma clang diagnostic pop
}

}  // namespace quillfen::macos
