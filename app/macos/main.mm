#import <AppKit/AppKit.h>

#import "app/macos/QLFApplicationDelegate.h"
#include "core/process/inherited_signals.h"

int main(int argc, const char* argv[]) {
  (void)argc;
  (void)argv;
  quillfen::resetInheritedSignalState();
  @autoreleasepool {
    NSApplication* application = [NSApplication sharedApplication];
    // The application holds its delegate weakly, and ARC may release an ordinary local after its
    // last use: precise lifetime keeps the controller until this scope ends, and -run returns
    // only when the process ends.
    __attribute__((objc_precise_lifetime)) QLFApplicationDelegate* controller =
        [[QLFApplicationDelegate alloc] init];
    [application setDelegate:controller];
    [application setActivationPolicy:NSApplicationActivationPolicyRegular];
    [application run];
  }
  return 0;
}
