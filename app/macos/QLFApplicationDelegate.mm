#import "app/macos/QLFApplicationDelegate.h"

#include <memory>

#include "app/macos/mac_shell.h"

@implementation QLFApplicationDelegate {
  // The window and its controls, and the shared controller, which holds the emulator process and
  // talks to them; its termination handlers refer to it weakly (std::weak_ptr).
  std::unique_ptr<quillfen::macos::MacShell> _shell;
}

- (instancetype)init {
  self = [super init];
  if (self != nil) {
    // The controller gives the status line its starting message; the chooser is empty.
    _shell = std::make_unique<quillfen::macos::MacShell>();
  }
  return self;
}

- (void)applicationDidFinishLaunching:(NSNotification*)notification {
  (void)notification;
  [NSApp setActivationPolicy:NSApplicationActivationPolicyRegular];
  // The window, with its controls' actions sent here, and on to the controller; the chooser's
  // first, before the controller fills it (filling and selecting from code send no action).
  quillfen::macos::MacWindow& window = _shell->buildWindow();
  NSPopUpButton* chooser = _shell->sizeChooser().popup();
  [chooser setTarget:self];
  [chooser setAction:@selector(screenSizeChanged)];
  [window.playButton() setTarget:self];
  [window.playButton() setAction:@selector(playGame)];
  [window.stopButton() setTarget:self];
  [window.stopButton() setAction:@selector(stopGame)];
  // Fills the chooser, keeps the window, shows it in front, then starts the emulator.
  _shell->controller().applicationDidFinishLaunching(window);
}

- (BOOL)applicationShouldTerminateAfterLastWindowClosed:(NSApplication*)sender {
  (void)sender;
  return _shell->controller().applicationShouldTerminateAfterLastWindowClosed() ? YES : NO;
}

// AppKit ends the process with exit() after this, so the controller is never destroyed: the
// emulators that were asked to end are waited for here (each is killed at the end of its grace
// period). Quitting from the menu or at logout also ends the running one first.
- (void)applicationWillTerminate:(NSNotification*)notification {
  (void)notification;
  _shell->controller().stopGame();
  _shell->controller().finishStopping();
}

- (void)screenSizeChanged {
  _shell->controller().screenSizeChanged();
}

- (void)playGame {
  _shell->controller().playGame();
}

- (void)stopGame {
  _shell->controller().stopGame();
}

@end
