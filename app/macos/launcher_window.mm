// The launcher window, built in code: frame and style, a root view that fills it, the six
// controls, and the sixteen layout constraints activated together.
#include "app/macos/mac_controls.h"

#include "core/app_delegate.h"
#include "core/message.h"
#include "platform/macos/ns_string.h"

namespace quillfen::macos {

std::unique_ptr<WindowView> MacWindowBuilder::buildWindow(AppDelegate& controller) {
  const auto text = [&controller](const Message& message) {
    return macos_platform::toNSString(message.in(controller.translator()));
  };
  // 1. Titled, closable, miniaturizable; not resizable.
  NSWindow* window =
      [[NSWindow alloc] initWithContentRect:NSMakeRect(0, 0, 480, 220)
                                  styleMask:NSWindowStyleMaskTitled | NSWindowStyleMaskClosable |
                                            NSWindowStyleMaskMiniaturizable
                                    backing:NSBackingStoreBuffered
                                      defer:NO];
  // 2.–4.
  [window setTitle:@"Quillfen"];
  [window center];
  [window setReleasedWhenClosed:NO];

  // 5. The root view's frame: the content view's bounds, or the fallback rectangle.
  NSView* contentView = [window contentView];
  const NSRect rootFrame = contentView != nil ? [contentView bounds] : NSMakeRect(0, 0, 480, 220);

  // 6.
  NSView* root = [[NSView alloc] initWithFrame:rootFrame];
  [root setAutoresizingMask:NSViewWidthSizable | NSViewHeightSizable];
  [window setContentView:root];

  // 7. The status line, made by the delegate's initialiser.
  NSTextField* status = status_.label();
  [status setFont:[NSFont systemFontOfSize:13]];
  readInTheApplicationsDirection(status);
  [status setTranslatesAutoresizingMaskIntoConstraints:NO];
  [root addSubview:status];

  // 8.
  NSTextField* sizeLabel = [NSTextField labelWithString:text(Message("Screen size"))];
  [sizeLabel setFont:[NSFont systemFontOfSize:13 weight:NSFontWeightSemibold]];
  [sizeLabel setTranslatesAutoresizingMaskIntoConstraints:NO];
  [root addSubview:sizeLabel];

  // 9. Target and action first; filling and selecting from code sends no action.
  NSPopUpButton* sizePopup = sizePopup_.popup();
  [sizePopup setTranslatesAutoresizingMaskIntoConstraints:NO];
  [sizePopup setTarget:target_];
  [sizePopup setAction:@selector(screenSizeChanged)];
  fillSizeChooser(controller);  // addItemWithTitle: per row, then selectItemAtIndex:
  [root addSubview:sizePopup];

  // 10.–11.
  NSButton* playButton = [NSButton buttonWithTitle:text(Message("Play"))
                                            target:target_
                                            action:@selector(playGame)];
  NSButton* stopButton = [NSButton buttonWithTitle:text(Message("Stop DOSBox"))
                                            target:target_
                                            action:@selector(stopGame)];
  // 12.
  for (NSButton* button in @[ playButton, stopButton ]) {
    [button setBezelStyle:NSBezelStyleRounded];
    [button setTranslatesAutoresizingMaskIntoConstraints:NO];
    [root addSubview:button];
  }

  // 13.
  NSTextField* infoLabel = [NSTextField
      wrappingLabelWithString:text(Message("Size uses a forced scaler so the game pixels enlarge "
                                           "with the window. Changing size restarts DOSBox."))];
  [infoLabel setFont:[NSFont systemFontOfSize:11]];
  [infoLabel setTextColor:[NSColor secondaryLabelColor]];
  readInTheApplicationsDirection(infoLabel);
  [infoLabel setTranslatesAutoresizingMaskIntoConstraints:NO];
  [root addSubview:infoLabel];

  // 14. The sixteen constraints, in the order of the layout table, activated in one call.
  [NSLayoutConstraint activateConstraints:@[
    [status.topAnchor constraintEqualToAnchor:root.topAnchor constant:20],
    [status.leadingAnchor constraintEqualToAnchor:root.leadingAnchor constant:20],
    [status.trailingAnchor constraintEqualToAnchor:root.trailingAnchor constant:-20],
    [sizeLabel.topAnchor constraintEqualToAnchor:status.bottomAnchor constant:16],
    [sizeLabel.leadingAnchor constraintEqualToAnchor:root.leadingAnchor constant:20],
    [sizePopup.centerYAnchor constraintEqualToAnchor:sizeLabel.centerYAnchor],
    [sizePopup.leadingAnchor constraintEqualToAnchor:sizeLabel.trailingAnchor constant:10],
    [sizePopup.widthAnchor constraintGreaterThanOrEqualToConstant:200],
    [playButton.topAnchor constraintEqualToAnchor:sizeLabel.bottomAnchor constant:18],
    [playButton.leadingAnchor constraintEqualToAnchor:root.leadingAnchor constant:20],
    [stopButton.centerYAnchor constraintEqualToAnchor:playButton.centerYAnchor],
    [stopButton.leadingAnchor constraintEqualToAnchor:playButton.trailingAnchor constant:10],
    [infoLabel.topAnchor constraintEqualToAnchor:playButton.bottomAnchor constant:14],
    [infoLabel.leadingAnchor constraintEqualToAnchor:root.leadingAnchor constant:20],
    [infoLabel.trailingAnchor constraintEqualToAnchor:root.trailingAnchor constant:-20],
    [infoLabel.bottomAnchor constraintLessThanOrEqualToAnchor:root.bottomAnchor constant:-16],
  ]];

  return std::make_unique<MacWindow>(window, infoLabel);
}

}  // namespace quillfen::macos
