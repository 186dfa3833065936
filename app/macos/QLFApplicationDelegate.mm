#import "app/macos/QLFApplicationDelegate.h"

#include <memory>

#include "app/macos/mac_controls.h"
#include "core/app_delegate.h"
#include "platform/macos/mac_services.h"

@implementation QLFApplicationDelegate {
  // The shared controller. It holds the window, the emulator process, the status line and the
  // chooser; its termination handlers refer to it weakly (std::weak_ptr).
  std::shared_ptr<quillfen::AppDelegate> _controller;
  std::unique_ptr<quillfen::macos::MacWindowBuilder> _builder;
}

- (instancetype)init {
  // The status line with the starting message, and the empty pop-up list (not pull-down).
  NSTextField* status = [NSTextField labelWithString:@"Starting Quillfen\u2026"];
  NSPopUpButton* sizePopup = [[NSPopUpButton alloc] initWithFrame:NSZeroRect pullsDown:NO];
  self = [super init];
  if (self != nil) {
    auto statusLine = std::make_unique<quillfen::macos::MacStatusLine>(status);
    auto chooser = std::make_unique<quillfen::macos::MacSizeChooser>(sizePopup);
    _builder = std::make_unique<quillfen::macos::MacWindowBuilder>(self, *statusLine, *chooser);
    _controller = quillfen::AppDelegate::create(quillfen::macos_platform::macServices(),
                                                std::move(statusLine), std::move(chooser));
  }
  return self;
}

- (void)applicationDidFinishLaunching:(NSNotification*)notification {
  (void)notification;
  [NSApp setActivationPolicy:NSApplicationActivationPolicyRegular];
  // Builds the window, keeps it, shows it in front, then starts the emulator.
  _controller->applicationDidFinishLaunching(*_builder);
}

- (BOOL)applicationShouldTerminateAfterLastWindowClosed:(NSApplication*)sender {
  (void)sender;
  return _controller->applicationShouldTerminateAfterLastWindowClosed() ? YES : NO;
}

// AppKit ends the process with exit() after this, so the controller is never destroyed: the
// emulators that were asked to end are waited for here (each is killed at the end of its grace
// period). Quitting from the menu or at logout also ends the running one first.
- (void)applicationWillTerminate:(NSNotification*)notification {
  (void)notification;
  _controller->stopGame();
  _controller->finishStopping();
}

- (void)screenSizeChanged {
  _controller->screenSizeChanged();
}

- (void)playGame {
  _controller->playGame();
}

- (void)stopGame {
  _controller->stopGame();
}

@end
