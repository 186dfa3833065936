// The launcher window, built in code: frame and style, a root view that fills it, the controls of
// the shared window description, and its rows turned into layout constraints activated together.
#include "app/macos/mac_controls.h"

#include "core/base/message.h"
#include "core/controller/app_delegate.h"
#include "core/controller/window_layout.h"
#include "platform/macos/ns_string.h"

namespace quillfen::macos {

namespace layout = window_layout;

WindowView& MacWindowBuilder::buildWindow(AppDelegate& controller) {
  const auto text = [&controller](const Message& message) {
    return macos_platform::toNSString(message.in(controller.translator()));
  };
  const NSRect content = NSMakeRect(0, 0, layout::kContentWidth, layout::kContentHeight);
  // Titled, closable, miniaturizable; not resizable.
  NSWindow* window =
      [[NSWindow alloc] initWithContentRect:content
                                  styleMask:NSWindowStyleMaskTitled | NSWindowStyleMaskClosable |
                                            NSWindowStyleMaskMiniaturizable
                                    backing:NSBackingStoreBuffered
                                      defer:NO];
  [window setTitle:macos_platform::toNSString(layout::kTitle)];
  [window center];
  [window setReleasedWhenClosed:NO];

  // The root view's frame: the content view's bounds, or the fallback rectangle.
  NSView* contentView = [window contentView];
  const NSRect rootFrame = contentView != nil ? [contentView bounds] : content;
  NSView* root = [[NSView alloc] initWithFrame:rootFrame];
  [root setAutoresizingMask:NSViewWidthSizable | NSViewHeightSizable];
  [window setContentView:root];

  // The status line, made by the shell before the window; it wraps at the width of its row.
  NSTextField* status = status_.label();
  [status setFont:[NSFont systemFontOfSize:layout::kStatusFontSize]];
  [status setPreferredMaxLayoutWidth:layout::kRowWidth];

  NSTextField* sizeLabel = [NSTextField labelWithString:text(layout::sizeLabelText())];
  [sizeLabel setFont:[NSFont systemFontOfSize:layout::kCaptionFontSize
                                       weight:NSFontWeightSemibold]];

  // Target and action first; the controller fills it, and filling and selecting from code sends
  // no action.
  NSPopUpButton* sizePopup = sizePopup_.popup();
  [sizePopup setTarget:target_];
  [sizePopup setAction:@selector(screenSizeChanged)];

  NSButton* playButton = [NSButton buttonWithTitle:text(layout::playButtonText())
                                            target:target_
                                            action:@selector(playGame)];
  NSButton* stopButton = [NSButton buttonWithTitle:text(layout::stopButtonText())
                                            target:target_
                                            action:@selector(stopGame)];
  for (NSButton* button in @[ playButton, stopButton ]) {
    [button setBezelStyle:NSBezelStyleRounded];
  }

  NSTextField* infoLabel = [NSTextField wrappingLabelWithString:text(layout::infoLabelText())];
  [infoLabel setFont:[NSFont systemFontOfSize:layout::kNoteFontSize]];
  [infoLabel setTextColor:[NSColor secondaryLabelColor]];
  [infoLabel setPreferredMaxLayoutWidth:layout::kRowWidth];

  readInTheApplicationsDirection(status);
  readInTheApplicationsDirection(infoLabel);

  const auto control = [&](layout::Control which) -> NSView* {
    switch (which) {
      case layout::Control::status:
        return status;
      case layout::Control::sizeLabel:
        return sizeLabel;
      case layout::Control::sizePopup:
        return sizePopup;
      case layout::Control::playButton:
        return playButton;
      case layout::Control::stopButton:
        return stopButton;
      case layout::Control::infoLabel:
        return infoLabel;
    }
    return infoLabel;
  };

  // The rows, top to bottom, each hanging from the first control of the row above.
  NSMutableArray<NSLayoutConstraint*>* constraints = [NSMutableArray array];
  NSView* above = nil;
  for (const layout::Row& row : layout::kRows) {
    NSView* first = control(row.first);
    NSLayoutYAxisAnchor* top = above != nil ? above.bottomAnchor : root.topAnchor;
    [constraints addObjectsFromArray:@[
      [first.topAnchor constraintEqualToAnchor:top constant:row.gapAbove],
      [first.leadingAnchor constraintEqualToAnchor:root.leadingAnchor constant:layout::kSideMargin],
    ]];
    if (!row.hasSecond) {
      [constraints addObject:[first.trailingAnchor constraintEqualToAnchor:root.trailingAnchor
                                                                  constant:-layout::kSideMargin]];
    }
    NSView* second = row.hasSecond ? control(row.second) : nil;
    if (second != nil) {
      [constraints addObjectsFromArray:@[
        [second.centerYAnchor constraintEqualToAnchor:first.centerYAnchor],
        [second.leadingAnchor constraintEqualToAnchor:first.trailingAnchor constant:row.gapBetween],
      ]];
      if (row.second == layout::Control::sizePopup) {
        [constraints
            addObject:[second.widthAnchor
                          constraintGreaterThanOrEqualToConstant:layout::kSizePopupMinWidth]];
      }
    }
    for (NSView* view in second != nil ? @[ first, second ] : @[ first ]) {
      [view setTranslatesAutoresizingMaskIntoConstraints:NO];
      [root addSubview:view];
    }
    above = first;
  }
  [constraints
      addObject:[above.bottomAnchor constraintLessThanOrEqualToAnchor:root.bottomAnchor
                                                             constant:-layout::kBottomMargin]];
  [NSLayoutConstraint activateConstraints:constraints];

  built_ = std::make_unique<MacWindow>(window, infoLabel);
  return *built_;
}

}  // namespace quillfen::macos
