#pragma once

#import <AppKit/AppKit.h>

// The object that AppKit talks to: the application's delegate and the target of the window's
// actions. It owns the shared controller, quillfen::AppDelegate, and forwards every message to it.
@interface QLFApplicationDelegate : NSObject <NSApplicationDelegate>

- (instancetype)init;

- (void)applicationDidFinishLaunching:(NSNotification*)notification;
- (BOOL)applicationShouldTerminateAfterLastWindowClosed:(NSApplication*)sender;

// The three actions carry no sender.
- (void)screenSizeChanged;
- (void)playGame;
- (void)stopGame;

@end
