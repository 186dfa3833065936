#include "app/macos/mac_controls.h"

#include <string>

#include "platform/macos/ns_string.h"

namespace quillfen::macos {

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

}  // namespace quillfen::macos
