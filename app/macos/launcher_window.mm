#include "app/macos/launcher_window.h"

#include "core/controller/window_layout.h"
#include "platform/macos/ns_string.h"

namespace quillfen::macos {

namespace layout = window_layout;
using macos_platform::toNSString;

MacWindow::MacWindow(MacStatusLine& status, MacSizeChooser& sizePopup,
                     const Translator& translator) {
  const auto text = [&translator](const Message& message) {
    return toNSString(message.in(translator));
  };
  const NSRect content = NSMakeRect(0, 0, layout::kContentWidth, layout::kContentHeight);
  // Titled, closable, miniaturizable; not resizable.
  window_ =
      [[NSWindow alloc] initWithContentRect:content
                                  styleMask:NSWindowStyleMaskTitled | NSWindowStyleMaskClosable |
                                            NSWindowStyleMaskMiniaturizable
                                    backing:NSBackingStoreBuffered
                                      defer:NO];
  [window_ setTitle:toNSString(layout::kTitle)];
  [window_ center];
  [window_ setReleasedWhenClosed:NO];

  // The root view's frame: the content view's bounds, or the fallback rectangle.
  NSView* contentView = [window_ contentView];
  const NSRect rootFrame = contentView != nil ? [contentView bounds] : content;
  NSView* root = [[NSView alloc] initWithFrame:rootFrame];
  [root setAutoresizingMask:NSViewWidthSizable | NSViewHeightSizable];
  [window_ setContentView:root];

  // The status line, made by the shell before the window; it wraps at the width of its row.
  NSTextField* statusLabel = status.label();
  [statusLabel setFont:[NSFont systemFontOfSize:layout::kStatusFontSize]];
  [statusLabel setPreferredMaxLayoutWidth:layout::kRowWidth];
  readInTheApplicationsDirection(statusLabel);

  NSTextField* sizeLabel = [NSTextField labelWithString:text(layout::sizeLabelText())];
  [sizeLabel setFont:[NSFont systemFontOfSize:layout::kCaptionFontSize
                                       weight:NSFontWeightSemibold]];
  // Still empty: the controller fills it.
  NSPopUpButton* chooser = sizePopup.popup();

  playButton_ = [NSButton buttonWithTitle:text(layout::playButtonText()) target:nil action:NULL];
  stopButton_ = [NSButton buttonWithTitle:text(layout::stopButtonText()) target:nil action:NULL];
  [playButton_ setBezelStyle:NSBezelStyleRounded];
  [stopButton_ setBezelStyle:NSBezelStyleRounded];

  infoLabel_ = [NSTextField wrappingLabelWithString:text(layout::infoLabelText())];
  [infoLabel_ setFont:[NSFont systemFontOfSize:layout::kNoteFontSize]];
  [infoLabel_ setTextColor:[NSColor secondaryLabelColor]];
  [infoLabel_ setPreferredMaxLayoutWidth:layout::kRowWidth];
  readInTheApplicationsDirection(infoLabel_);

  // Top to bottom and leading to trailing, the order that the keyboard and VoiceOver follow.
  for (NSView* view in @[ statusLabel, sizeLabel, chooser, playButton_, stopButton_, infoLabel_ ]) {
    [view setTranslatesAutoresizingMaskIntoConstraints:NO];
    [root addSubview:view];
  }
  [NSLayoutConstraint activateConstraints:@[
    // The status line, stretched between the margins.
    [statusLabel.topAnchor constraintEqualToAnchor:root.topAnchor constant:layout::kTopMargin],
    [statusLabel.leadingAnchor constraintEqualToAnchor:root.leadingAnchor
                                              constant:layout::kSideMargin],
    [statusLabel.trailingAnchor constraintEqualToAnchor:root.trailingAnchor
                                               constant:-layout::kSideMargin],
    // The caption, and the chooser beside it, centred on it.
    [sizeLabel.topAnchor constraintEqualToAnchor:statusLabel.bottomAnchor
                                        constant:layout::kStatusToCaption],
    [sizeLabel.leadingAnchor constraintEqualToAnchor:root.leadingAnchor
                                            constant:layout::kSideMargin],
    [chooser.centerYAnchor constraintEqualToAnchor:sizeLabel.centerYAnchor],
    [chooser.leadingAnchor constraintEqualToAnchor:sizeLabel.trailingAnchor
                                          constant:layout::kCaptionToChooser],
    [chooser.widthAnchor constraintGreaterThanOrEqualToConstant:layout::kSizePopupMinWidth],
    // Play, below the caption (not the chooser), and Stop beside it, centred on it.
    [playButton_.topAnchor constraintEqualToAnchor:sizeLabel.bottomAnchor
                                          constant:layout::kCaptionToPlay],
    [playButton_.leadingAnchor constraintEqualToAnchor:root.leadingAnchor
                                              constant:layout::kSideMargin],
    [stopButton_.centerYAnchor constraintEqualToAnchor:playButton_.centerYAnchor],
    [stopButton_.leadingAnchor constraintEqualToAnchor:playButton_.trailingAnchor
                                              constant:layout::kPlayToStop],
    // The note, stretched between the margins, and the bottom margin below it at least.
    [infoLabel_.topAnchor constraintEqualToAnchor:playButton_.bottomAnchor
                                         constant:layout::kPlayToNote],
    [infoLabel_.leadingAnchor constraintEqualToAnchor:root.leadingAnchor
                                             constant:layout::kSideMargin],
    [infoLabel_.trailingAnchor constraintEqualToAnchor:root.trailingAnchor
                                              constant:-layout::kSideMargin],
    [infoLabel_.bottomAnchor constraintLessThanOrEqualToAnchor:root.bottomAnchor
                                                      constant:-layout::kBottomMargin],
  ]];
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
                                             constant:layout::kNoteToEngineNote],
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
