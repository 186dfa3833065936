#include "app/macos/mac_controls.h"

#include <string>

#include "platform/macos/ns_string.h"

namespace quillfen::macos {

using macos_platform::toNSString;

void MacStatusLine::setText(std::string_view text) {
  [label_ setStringValue:toNSString(text)];
}

void MacSizeChooser::addItem(std::string_view title) {
  [popup_ addItemWithTitle:toNSString(title)];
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
