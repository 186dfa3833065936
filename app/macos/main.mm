#import <AppKit/AppKit.h>

#import "app/macos/QLFApplicationDelegate.h"

int main(int argc, const char* argv[]) {
  (void)argc;
  (void)argv;
  @autoreleasepool {
    NSApplication* application = [NSApplication sharedApplication];
    // main keeps its own reference for the whole run: the application does not own its delegate.
    QLFApplicationDelegate* controller = [[QLFApplicationDelegate alloc] init];
    [application setDelegate:controller];
    [application setActivationPolicy:NSApplicationActivationPolicyRegular];
    [application run];
    (void)controller;
  }
  return 0;
}
